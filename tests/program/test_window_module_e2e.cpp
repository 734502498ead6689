// Qt comes from a module the program opens only when a window will be
// shown: a run without windows never maps it, and the installed program
// finds its module wherever it is installed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/background.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen.h"
#include "tests/support/spawn.h"

namespace pagelark {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::WriteFile;

constexpr const char* kSettingsTitle = "Pagelark の設定";

class WindowModule : public testing::ProgramFixture {
 protected:
  WindowModule() { fake_ = InstallStandIn("fake"); }
  Variables OnDisplay() {
    Variables environment = Environment(fake_ + "/bin");
    if (!display_.display().empty()) environment.push_back({"DISPLAY", display_.display()});
    return environment;
  }
  // Runs program with arguments in the background and waits for its end.
  int RunToEnd(const std::string& program, std::vector<std::string> arguments,
               const Variables& environment) {
    arguments.insert(arguments.begin(), program);
    testing::BackgroundProcess run(arguments, environment, -1, dir_ / "program.log");
    return run.Wait(30000);
  }

  std::string fake_;
  testing::VirtualDisplay display_;
};

// Whether the program that ran the stand-in had Qt mapped while it ran.
bool MappedQt(const std::string& maps) {
  return maps.find("libQt6Core") != std::string::npos ||
         maps.find("pagelark-qt.so") != std::string::npos;
}

TEST_F(WindowModule, OnlyARunThatShowsWindowsMapsQt) {
  if (display_.display().empty()) GTEST_SKIP() << "needs Xvfb";
  struct Case {
    const char* what;
    bool display;
    std::vector<std::string> options;
    bool maps_qt;
  } cases[] = {
      {"a batch without a display", false, {}, false},
      {"a quiet batch with a display", true, {"-QUIET"}, false},
      {"a batch showing its notice", true, {}, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    const std::string maps = dir_ / ("maps-" + std::to_string(index));
    const std::string input = dir_ / ("in" + std::to_string(index++) + ".pdf");
    WriteFile(input, "#!fake-gs\nparent-maps " + maps + "\npages 1\n");
    std::vector<std::string> arguments = c.options;
    arguments.push_back(input);
    const Variables environment = c.display ? OnDisplay() : Environment(fake_ + "/bin");
    EXPECT_EQ(RunToEnd(PAGELARK_PROGRAM_PATH, arguments, environment), 0)
        << c.what << "\n"
        << ReadFile(dir_ / "program.log");
    const std::string mapped = ReadFile(maps);
    ASSERT_FALSE(mapped.empty()) << c.what;
    EXPECT_EQ(MappedQt(mapped), c.maps_qt) << c.what;
  }
}

// Installed with cmake --install, and the installed tree moved elsewhere as
// a package manager or a user may: the program still finds its windows.
TEST_F(WindowModule, TheInstalledProgramFindsItsWindowsWhereverItIsInstalled) {
  testing::Screen screen(display_.display());
  if (display_.display().empty() || !testing::Screen::HaveTools()) {
    GTEST_SKIP() << "needs Xvfb, xdotool and x11-utils";
  }
  const testing::Finished install = testing::RunProgram(
      {CMAKE_COMMAND_PATH, "--install", PAGELARK_BUILD_DIR, "--prefix", dir_ / "installed"});
  ASSERT_EQ(install.exit_code, 0) << install.standard_output << install.standard_error;
  std::filesystem::rename(dir_ / "installed", dir_ / "moved");

  testing::BackgroundProcess run({dir_ / "moved/bin/pagelark"}, OnDisplay(), -1,
                                 dir_ / "program.log");
  const std::string window = screen.FindWindow(kSettingsTitle);
  ASSERT_FALSE(window.empty()) << ReadFile(dir_ / "program.log");
  screen.Key(window, "Escape");
  EXPECT_EQ(run.Wait(10000), 0) << ReadFile(dir_ / "program.log");

  // The module it opened is the installed one, not the build tree's.
  WriteFile(dir_ / "in.pdf", "#!fake-gs\nparent-maps " + (dir_ / "maps") + "\npages 1\n");
  EXPECT_EQ(RunToEnd(dir_ / "moved/bin/pagelark", {dir_ / "in.pdf"}, OnDisplay()), 0);
  const std::string maps = ReadFile(dir_ / "maps");
  EXPECT_THAT(maps, ::testing::HasSubstr(dir_ / "moved/lib")) << maps;
  EXPECT_THAT(maps, ::testing::Not(::testing::HasSubstr(PAGELARK_BUILD_DIR))) << maps;
}

// The program without its module (copied away on its own): with a display
// it says why it shows no windows and does its work on the terminal.
TEST_F(WindowModule, AProgramWithoutItsModuleGoesOnWithoutWindows) {
  if (display_.display().empty()) GTEST_SKIP() << "needs Xvfb";
  testing::MakeDirs(dir_ / "alone");
  std::filesystem::copy_file(PAGELARK_PROGRAM_PATH, dir_ / "alone/pagelark");
  WriteFile(dir_ / "warns.pdf", "#!fake-gs\nstderr a warning\\n\npages 1\n");
  EXPECT_EQ(RunToEnd(dir_ / "alone/pagelark", {dir_ / "warns.pdf"}, OnDisplay()), 0);
  const std::string output = ReadFile(dir_ / "program.log");
  EXPECT_NE(output.find("pagelark: ウィンドウの部品を開けません ("), std::string::npos) << output;
  EXPECT_THAT(output, ::testing::HasSubstr("Pagelark - 変換中にエラーが発生しました\n")) << output;
  EXPECT_THAT(output, ::testing::HasSubstr("a warning")) << output;
  EXPECT_TRUE(Exists(dir_ / "warns_001.jpg"));
}

}  // namespace
}  // namespace pagelark
