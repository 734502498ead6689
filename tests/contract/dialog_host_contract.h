// What every window system's dialog host promises the dialogs, as one suite
// each form instantiates: the terminal (no display), Qt (offscreen), and
// Win32 under Wine. A dialog's data exchange and its modal run rest on it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/window_system.h"

namespace pagelark::contract {

struct DialogHostForm {
  std::string name;
  // The window system to make hosts on; it outlives the case.
  std::function<WindowSystem&()> windows;
};

inline void PrintTo(const DialogHostForm& form, std::ostream* out) { *out << form.name; }

inline std::string DialogHostFormName(const ::testing::TestParamInfo<DialogHostForm>& info) {
  return info.param.name;
}

class DialogHostContract : public ::testing::TestWithParam<DialogHostForm> {};

}  // namespace pagelark::contract
