// The DialogHost contract on the terminal form.
#include <sstream>

#include "platform/terminal/terminal_window_system.h"
#include "tests/contract/dialog_host_contract.h"

namespace pagelark::contract {
namespace {

// Gives the dialog suite one terminal window system for the whole run; out is declared first, so
// it is destroyed after the windows object that was given it.
WindowSystem& Terminal() {
  static std::ostringstream out;
  static TerminalWindowSystem windows("pagelark", out);
  return windows;
}

INSTANTIATE_TEST_SUITE_P(Forms, DialogHostContract,
                         ::testing::Values(DialogHostForm{"Terminal", Terminal}),
                         DialogHostFormName);

}  // namespace
}  // namespace pagelark::contract
