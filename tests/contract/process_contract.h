// What every form of ProcessService promises the runner, as one suite that
// each form instantiates: the POSIX form on Linux, the Win32 form under
// Wine. The child is our stand-in Ghostscript, told by FAKE_GS_SCRIPT what
// to write and how to end.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/process.h"

namespace pagelark::contract {

struct ProcessForm {
  std::string name;
  std::function<std::unique_ptr<ProcessService>()> make;
  // The stand-in's path, as the form's process start takes it.
  std::string standin;
  // What only some forms have: signals that end a child (POSIX), exit
  // codes past 255 (Windows keeps 32 bits; POSIX 8).
  bool has_signals = false;
  bool wide_exit_codes = false;
};

inline void PrintTo(const ProcessForm& form, std::ostream* out) { *out << form.name; }

inline std::string ProcessFormName(const ::testing::TestParamInfo<ProcessForm>& info) {
  return info.param.name;
}

class ProcessContract : public ::testing::TestWithParam<ProcessForm> {
 protected:
  void SetUp() override { processes_ = GetParam().make(); }
  SpawnRequest StandIn(const std::string& script) const {
    SpawnRequest request;
    request.arguments = {GetParam().standin};
    request.environment = {{"FAKE_GS_SCRIPT", script}};
    return request;
  }

  std::unique_ptr<ProcessService> processes_;
};

}  // namespace pagelark::contract
