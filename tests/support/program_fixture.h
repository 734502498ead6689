// The pagelark program run as a process in a temporary HOME with its own
// XDG folders and PATH, and no display.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace pagelark::testing {

class ProgramFixture : public ::testing::Test {
 public:
  ProgramFixture();

  using Variables = std::vector<std::pair<std::string, std::string>>;
  Variables Environment(const std::string& path = "/usr/bin:/bin");
  Finished Run(std::vector<std::string> arguments, const std::string& path = "/usr/bin:/bin");

  std::string WorkFolder() { return dir_ / "run/pagelark/Pagelark"; }
  std::string Hive() { return dir_ / "home/.config/pagelark/settings.reg"; }
  static bool HaveGhostscript();
  // A copy of the sample file (res/samples) as in/name; its path.
  std::string CopySample(const std::string& sample, const std::string& name);
  // A folder of our stand-in installed as FOLDER/bin/gs, with a font map.
  std::string InstallStandIn(const std::string& name);

  TempDir dir_;
};

// Every file and link under folder, relative to it, sorted.
std::vector<std::string> ListTree(const std::string& folder);

}  // namespace pagelark::testing
