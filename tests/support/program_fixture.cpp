/*
 * Gives each test its own home, runtime and input folders under a temporary directory and runs the
 * program against them. The constructor makes the folders, Run puts the program path before the
 * arguments and passes Environment's changes to RunProgram, and CopySample places input files that
 * a test can then name. ListTree is separate from the fixture and makes a folder's content
 * comparable as a sorted list.
 */
#include "tests/support/program_fixture.h"

#include "tests/support/standin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace pagelark::testing {

ProgramFixture::ProgramFixture() {
  MakeDirs(dir_ / "home");
  MakeDirs(dir_ / "run");
  // The XDG rules want a runtime folder that its owner alone can enter, so the mode is set
  // outright instead of being left to the umask.
  chmod((dir_ / "run").c_str(), 0700);
  MakeDirs(dir_ / "in");
}

ProgramFixture::Variables ProgramFixture::Environment(const std::string& path) {
  return {
      {"HOME", dir_ / "home"},  {"XDG_RUNTIME_DIR", dir_ / "run"}, {"XDG_DATA_DIRS", "/usr/share"},
      {"PATH", path},           {"XDG_CONFIG_HOME!", ""},          {"DISPLAY!", ""},
      {"WAYLAND_DISPLAY!", ""}, {"QT_QPA_PLATFORM!", ""},          {"TMPDIR!", ""}};
}

Finished ProgramFixture::Run(std::vector<std::string> arguments, const std::string& path) {
  // The program path becomes argv[0]; the vector came by value, so the caller's own list is
  // unchanged.
  arguments.insert(arguments.begin(), PAGELARK_PROGRAM_PATH);
  return RunProgram(arguments, Environment(path));
}

bool ProgramFixture::HaveGhostscript() { return access("/usr/bin/gs", X_OK) == 0; }

std::string ProgramFixture::CopySample(const std::string& sample, const std::string& name) {
  std::filesystem::copy_file(SamplePath(sample), dir_ / ("in/" + name),
                             std::filesystem::copy_options::overwrite_existing);
  return dir_ / ("in/" + name);
}

std::string ProgramFixture::InstallStandIn(const std::string& name) {
  return testing::InstallStandIn(dir_ / name);
}

std::vector<std::string> ListTree(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code forms do not throw here: a folder that is missing gives the end iterator at
  // once, and so an empty list.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    names.push_back(std::filesystem::relative(it->path(), folder, error).string());
  }
  // Directory order is unspecified, so comparisons need the sort.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pagelark::testing
