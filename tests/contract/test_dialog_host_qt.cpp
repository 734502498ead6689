// The DialogHost contract on the Qt form, offscreen.
#include "platform/qt/qt_window_system.h"
#include "tests/contract/dialog_host_contract.h"

namespace pagelark::contract {
namespace {

WindowSystem& Qt() {
  static QtWindowSystem* windows = [] {
    auto* made = new QtWindowSystem("pagelark");
    made->EnsureApplication();
    return made;
  }();
  return *windows;
}

INSTANTIATE_TEST_SUITE_P(Forms, DialogHostContract, ::testing::Values(DialogHostForm{"Qt", Qt}),
                         DialogHostFormName);

}  // namespace
}  // namespace pagelark::contract
