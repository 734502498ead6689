// The pagelark program run as a process, with a temporary HOME, XDG folders
// and PATH: without a display through its terminal forms, and with a real X
// server (Xvfb) as a user would see it.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/background.h"
#include "tests/support/program_fixture.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/screen.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::RunProgram;

class Program : public testing::ProgramFixture {
 protected:
  // Two inputs that convert and one that fails. The PostScript sample is renamed to sketch.ps
  // because images are named after the input's stem: as sample.ps it would want sample_001 just
  // like sample.pdf.
  Program() {
    std::filesystem::copy_file(testing::SamplePath("sample.pdf"), dir_ / "in/sample.pdf");
    std::filesystem::copy_file(testing::SamplePath("sample.ps"), dir_ / "in/sketch.ps");
    std::filesystem::copy_file(testing::FixturePath("not-a-pdf.pdf"), dir_ / "in/broken.pdf");
  }
};

TEST_F(Program, WithoutFilesTheSettingsDialogPrintsTheStoredSettings) {
  if (!HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
  // The second list has options but no file, which still opens the dialog instead of starting a
  // conversion.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"-DPI", "300", "-QUIET"}}) {
    const testing::Finished finished = Run(arguments);
    EXPECT_EQ(finished.exit_code, 0);
    // The options given do not reach the dialog: it shows the stored values.
    EXPECT_THAT(finished.standard_error,
                ::testing::HasSubstr("Pagelark の設定 (" + Hive() +
                                     ")\n出力解像度: 200 dpi\n出力形式: JPEG\n"))
        << finished.standard_error;
    // Hexadecimal c8 is 200, the resolution the dialog printed; the 300 from the command line was
    // not stored either.
    EXPECT_THAT(ReadFile(Hive()), ::testing::HasSubstr("\"DPI\"=dword:000000c8"));
    EXPECT_FALSE(Exists(WorkFolder()));
  }
}

// A valid input follows the unknown option, so the missing image shows that the whole command line
// is refused before anything converts.
TEST_F(Program, CommandLineErrorConvertsNothing) {
  if (!HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
  const testing::Finished finished = Run({"-X", dir_ / "in/sample.pdf"});
  EXPECT_EQ(finished.exit_code, 2);
  EXPECT_THAT(finished.standard_error,
              ::testing::HasSubstr("pagelark: 起動エラー: 起動パラメータの書式が間違っています"));
  EXPECT_FALSE(Exists(dir_ / "in/sample_001.jpg"));
  EXPECT_FALSE(Exists(WorkFolder()));

  EXPECT_THAT(finished.standard_error,
              ::testing::HasSubstr("pagelark: 使い方は pagelark --help で表示されます\n"))
      << finished.standard_error;

  // The folder name is 5001 characters with its slash. It is refused while the arguments are read,
  // so it does not matter that a.pdf does not exist.
  const testing::Finished too_long = Run({"-OUTPUT", "/" + std::string(5000, 'x'), "a.pdf"});
  EXPECT_EQ(too_long.exit_code, 2);
  EXPECT_THAT(too_long.standard_error, ::testing::HasSubstr("OUTPUT の値が長すぎます"));
}

// Asked about itself, the program answers on standard output with 0, with
// or without Ghostscript, and touches nothing: no settings, no work folder.
TEST_F(Program, HelpAndVersionAnswerAndTouchNothing) {
  // An empty folder used as the whole PATH hides any Ghostscript installed on the machine.
  testing::MakeDirs(dir_ / "emptybin");
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> said;
  } cases[] = {
      {{"--help"},
       {"使い方: pagelark [オプション] ファイル...\n", "  -OUTPUT フォルダ", "  -JOBS n",
        "-ou は OUTPUT", "  2  コマンドラインの誤り", "設定の保存先: " + Hive() + "\n"}},
      {{"-h"}, {"使い方: pagelark"}},
      {{"-dpi", "300", "--help", dir_ / "in/sample.pdf"}, {"使い方: pagelark"}},
      {{"--version"}, {std::string("Pagelark ") + PAGELARK_VERSION + "\n"}},
  };
  // Nothing is cleaned up between the rounds, so a hive, folder or image left by one of them would
  // also fail those after it. The case with sample.pdf on its command line shows that --help wins
  // over converting.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    for (const std::string& path : std::vector<std::string>{"/usr/bin:/bin", dir_ / "emptybin"}) {
      const testing::Finished finished = Run(c.arguments, path);
      EXPECT_EQ(finished.exit_code, 0) << c.arguments[0] << " " << finished.standard_error;
      for (const std::string& text : c.said) {
        EXPECT_THAT(finished.standard_output, ::testing::HasSubstr(text))
            << text << "\n"
            << finished.standard_output;
      }
      EXPECT_EQ(finished.standard_error, "");
      EXPECT_FALSE(Exists(Hive()));
      EXPECT_FALSE(Exists(dir_ / "run/pagelark"));
      EXPECT_FALSE(Exists(dir_ / "in/sample_001.jpg"));
    }
  }
}

TEST_F(Program, EveryFileConvertedIsSuccessAndOneFailureIsThree) {
  if (!HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
  // Both inputs have two pages, so four images are expected, numbered from 001 for each input.
  const testing::Finished clean =
      Run({"-DPI", "20", "-FORMAT", "png", dir_ / "in/sample.pdf", dir_ / "in/sketch.ps"});
  EXPECT_EQ(clean.exit_code, 0) << clean.standard_error;
  // The notice and nothing of Ghostscript's own chatter (banner, page
  // numbers, fonts loaded); not a terminal, so no status line.
  EXPECT_EQ(clean.standard_output, "");
  EXPECT_EQ(clean.standard_error, "Pagelark: 現在変換作業中です...\n");
  for (const char* image :
       {"sample_001.png", "sample_002.png", "sketch_001.png", "sketch_002.png"}) {
    EXPECT_TRUE(Exists(dir_ / (std::string("in/") + image))) << image;
  }
  EXPECT_FALSE(Exists(WorkFolder()));

  // The broken file comes first on purpose: sample.pdf must still be converted after the failure,
  // and the exit code must still report it. Without -FORMAT the images are JPEG, the stored
  // default.
  const testing::Finished failed =
      Run({"-DPI", "20", "-OUTPUT", dir_ / "out", dir_ / "in/broken.pdf", dir_ / "in/sample.pdf"});
  EXPECT_EQ(failed.exit_code, 3);
  EXPECT_TRUE(Exists(dir_ / "out/sample_001.jpg"));
  EXPECT_THAT(
      failed.standard_error,
      ::testing::HasSubstr(dir_ / "in/broken.pdf" + " の変換中にエラーメッセージが出力されました"));
  EXPECT_FALSE(Exists(WorkFolder()));
}

// A log record asked for that cannot be written is said on standard error;
// the exit code is the batch's.
TEST_F(Program, ALogThatCannotBeWrittenIsSaidOnStandardError) {
  if (!HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
  testing::MakeDirs(dir_ / "a folder");
  for (const std::string& log : {dir_ / "a folder", dir_ / "no/such/folder/run.log"}) {
    SCOPED_TRACE(log);
    const testing::Finished finished =
        Run({"-QUIET", "-DPI", "20", "-LOG", log, dir_ / "in/sample.pdf"});
    EXPECT_EQ(finished.exit_code, 0);
    EXPECT_THAT(finished.standard_error,
                ::testing::HasSubstr("pagelark: ログに記録を書き込めませんでした: "));
    EXPECT_THAT(finished.standard_error, ::testing::HasSubstr(log));
  }
  EXPECT_EQ(Run({"-QUIET", "-DPI", "20", "-LOG", dir_ / "run.log", dir_ / "in/sample.pdf"})
                .standard_error,
            "");
}

// Standard error on a terminal shows which input of how many converts, on
// one line rewritten in place, whether or not standard output is that
// terminal too; QUIET shows nothing. (Not a terminal: the other tests see
// the one notice line.)
TEST_F(Program, ATerminalShowsWhichInputOfHowManyConverts) {
  const std::string fake = InstallStandIn("fake");
  for (const char* name : {"first-of-two.pdf", "b.pdf"}) {
    testing::WriteFile(dir_ / (std::string("in/") + name), "#!fake-gs\nsleep 50\npages 1\n");
  }
  struct Case {
    const char* name;
    bool output_on_terminal;
    bool quiet;
    std::string shown;
  } cases[] = {
      {"own terminal", false, false,
       "Pagelark: 現在変換作業中です...\n[1/2] in/first-of-two.pdf\r\x1b[K[2/2] in/b.pdf\n"},
      {"output on the terminal too", true, false,
       "Pagelark: 現在変換作業中です...\n[1/2] in/first-of-two.pdf\r\x1b[K[2/2] in/b.pdf\n"},
      {"quiet", false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    testing::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    std::vector<std::string> arguments = {PAGELARK_PROGRAM_PATH, "in/first-of-two.pdf", "in/b.pdf"};
    if (c.quiet) arguments.push_back("-QUIET");
    // env -C changes to the test folder before it starts the program, so the inputs can be given
    // as relative names. The status line repeats them as given, which keeps the expected text free
    // of the temporary path.
    testing::StartSetup setup({"/usr/bin/env", "-C", dir_.path()}, Environment(fake + "/bin"));
    setup.arguments.insert(setup.arguments.end(), arguments.begin(), arguments.end());
    // Standard input is never the terminal, and standard output is only in the second case, so the
    // status line has to depend on standard error alone. Close-on-exec keeps the extra descriptor
    // out of the child.
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    setup.standard_input = null;
    setup.standard_output = c.output_on_terminal ? terminal.terminal() : null;
    setup.standard_error = terminal.terminal();
    const int pid = testing::StartProcess(setup);
    close(null);
    ASSERT_GT(pid, 0);
    int status = 0;
    // The terminal is read after the process has ended, when all its output is there. WIFEXITED is
    // tested first because the exit status has no meaning for a process killed by a signal.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    // The whole text is compared, so a stray line, a missing final line break or any output under
    // QUIET fails the case.
    EXPECT_EQ(terminal.ReadAll(), c.shown) << c.name;
    EXPECT_TRUE(Exists(dir_ / "in/b_001.jpg")) << c.name;
  }
}

// The pages done of a PDF whose count Ghostscript announced, then the time
// left once there is enough to judge, follow the name on the status line;
// they only rise, and the line ends with the batch done. QUIET shows none.
TEST_F(Program, ATerminalShowsHowFarTheBatchHasGot) {
  const std::string fake = InstallStandIn("fake");
  testing::WriteFile(dir_ / "in/long.pdf", "%PDF-1.4\n#!fake-gs\npage-ms 100\npdf-pages 40\n");
  testing::WriteFile(dir_ / "in/b.pdf", "#!fake-gs\npages 1\n");
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    testing::PseudoTerminal terminal(100);
    ASSERT_TRUE(terminal.ok());
    Variables environment = Environment(fake + "/bin");
    environment.push_back({"LC_ALL", "C.UTF-8"});  // the columns of the Japanese words
    // One run after another: the long PDF's pages in one run, long enough
    // for the time left to be judged.
    testing::StartSetup setup({"/usr/bin/env", "-C", dir_.path(), PAGELARK_PROGRAM_PATH, "-JOBS",
                               "1", "in/long.pdf", "in/b.pdf"},
                              environment);
    if (quiet) setup.arguments.push_back("-QUIET");
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    setup.standard_input = null;
    setup.standard_output = null;
    setup.standard_error = terminal.terminal();
    const int pid = testing::StartProcess(setup);
    close(null);
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string shown = terminal.ReadAll();
    if (quiet) {
      EXPECT_EQ(shown, "");
      continue;
    }
    EXPECT_EQ(shown.rfind("Pagelark: 現在変換作業中です...\n[1/2] in/long.pdf", 0), 0u) << shown;
    const std::string done = "\r\x1b[K[2/2] in/b.pdf  40/40 ページ\n";
    ASSERT_GE(shown.size(), done.size());
    EXPECT_EQ(shown.substr(shown.size() - done.size()), done) << shown;
    // Every rewrite of the line, in order: the pages never go back.
    std::vector<int> pages;
    const std::string line = "\r\x1b[K[1/2] in/long.pdf  ";
    for (std::size_t at = shown.find(line); at != std::string::npos;
         at = shown.find(line, at + 1)) {
      pages.push_back(std::atoi(shown.c_str() + at + line.size()));
      const std::string of_all = "/40 ページ";
      EXPECT_EQ(shown.compare(shown.find('/', at + line.size()), of_all.size(), of_all), 0)
          << shown.substr(at);
    }
    EXPECT_GE(pages.size(), 3u) << shown;
    EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end())) << shown;
    EXPECT_THAT(shown, ::testing::HasSubstr(" ページ  残り")) << "the time left, once judged";
    EXPECT_TRUE(Exists(dir_ / "in/long_040.jpg"));
  }
}

TEST_F(Program, NoGhostscriptGivesTheMissingMessageTheDownloadPageAndOne) {
  testing::MakeDirs(dir_ / "emptybin");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{dir_ / "in/sample.pdf"}, std::vector<std::string>{"-X"},
        std::vector<std::string>{}}) {
    const testing::Finished finished = Run(arguments, dir_ / "emptybin");
    EXPECT_EQ(finished.exit_code, 1);
    const std::size_t message = finished.standard_error.find(
        "pagelark: 起動エラー: GPL Ghostscript(32bit/64bit) がインストールされていません。\n"
        "GPL Ghostscript(32bit/64bit) をインストールして下さい。\n"
        "(GPL Ghostscript の Web ページを開きます)\n");
    ASSERT_NE(message, std::string::npos) << finished.standard_error;
    EXPECT_GT(finished.standard_error.find(std::string("pagelark: ") +
                                           PAGELARK_GHOSTSCRIPT_DOWNLOAD_PAGE),
              message)
        << "the page is opened after the message";
    EXPECT_TRUE(Exists(WorkFolder())) << "kept for the next run";
    EXPECT_FALSE(Exists(dir_ / "in/sample_001.jpg"));
  }
}

TEST_F(Program, GhostscriptWhoseFontMapCannotBeReadCountsAsMissing) {
  const std::string fake = InstallStandIn("fake");
  std::filesystem::remove(fake + "/share/ghostscript/9.99/Resource/Init/cidfmap");
  const testing::Finished finished = Run({dir_ / "in/sample.pdf"}, fake + "/bin");
  EXPECT_EQ(finished.exit_code, 1);
  EXPECT_THAT(finished.standard_error, ::testing::HasSubstr("cidfmap"));

  // With a font map it is found on PATH and used.
  testing::WriteFile(fake + "/share/ghostscript/9.99/Resource/Init/cidfmap", "% map\n");
  // The same command with the same PATH now succeeds, so the font map alone made the difference. A
  // single comment line is enough as its content.
  const testing::Finished found = Run({"-QUIET", dir_ / "in/sample.pdf"}, fake + "/bin");
  EXPECT_EQ(found.exit_code, 0) << found.standard_error;
  EXPECT_TRUE(Exists(dir_ / "in/sample_001.jpg"));
}

TEST_F(Program, ADisplayThatIsNotThereFallsBackToTheTerminal) {
  if (!HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
  // Both variables name servers that do not exist, so the program must notice the failed
  // connection and not merely the absence of a display. The bad option gives it an error to
  // report, which has to arrive on standard error.
  auto environment = Environment("/usr/bin:/bin");
  environment.push_back({"DISPLAY", ":98765"});
  environment.push_back({"WAYLAND_DISPLAY", "no-such-wayland"});
  const testing::Finished finished =
      RunProgram({PAGELARK_PROGRAM_PATH, "-X", dir_ / "in/sample.pdf"}, environment);
  EXPECT_EQ(finished.exit_code, 2);
  EXPECT_THAT(finished.standard_error,
              ::testing::HasSubstr("起動パラメータの書式が間違っています"));
}

TEST_F(Program, InstallPutsEverythingInItsStandardPlace) {
  // The prefix lies inside the test folder, so the install step leaves the system's own folders
  // alone.
  const std::string prefix = dir_ / "prefix";
  const testing::Finished installed =
      RunProgram({CMAKE_COMMAND_PATH, "--install", PAGELARK_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(installed.exit_code, 0) << installed.standard_error;
  for (const char* file : {"bin/pagelark", "share/icons/hicolor/16x16/apps/pagelark.png",
                           "share/icons/hicolor/32x32/apps/pagelark.png",
                           "share/applications/pagelark.desktop", "share/man/man1/pagelark.1"}) {
    EXPECT_TRUE(Exists(prefix + "/" + file)) << file;
  }
  // The line breaks around each key make it match a whole line. %F stands for a list of files,
  // each passed as its own argument, so several dropped files reach one run of the program.
  const std::string desktop = ReadFile(prefix + "/share/applications/pagelark.desktop");
  EXPECT_THAT(desktop, ::testing::HasSubstr("\nExec=pagelark %F\n"));
  EXPECT_THAT(desktop,
              ::testing::HasSubstr("\nMimeType=application/pdf;application/postscript;\n"));
  EXPECT_THAT(desktop, ::testing::HasSubstr("\nIcon=pagelark\n"));
}

// With a real X server: the settings dialog on screen, and files dropped on
// the program the way its desktop entry starts it.
class ProgramOnScreen : public Program {
 protected:
  // The members are already built when SetUp runs, so the display can be asked for its name here;
  // an empty name means there is no server to use. Skipping in SetUp keeps the test body from
  // running.
  void SetUp() override {
    if (!HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
    if (display_.display().empty() || !testing::Screen::HaveTools()) {
      GTEST_SKIP() << "needs Xvfb, xdotool and x11-utils";
    }
  }
  std::vector<std::pair<std::string, std::string>> ScreenEnvironment() {
    auto environment = Environment("/usr/bin:/bin");
    environment.push_back({"DISPLAY", display_.display()});
    return environment;
  }

  // The order of these two matters: members are initialized as declared, and screen_ reads the
  // display's name from display_.
  testing::VirtualDisplay display_;
  testing::Screen screen_{display_.display()};
};

TEST_F(ProgramOnScreen, SettingsDialogOnScreenEndsWithZeroAfterOkAndCancel) {
  struct Case {
    const char* key;
    const char* name;
  } cases[] = {{"Escape", "cancel"}, {"Return", "ok"}};
  testing::MakeDirs(dir_ / "home/.config/pagelark");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    // No FORMAT stored: OK stores 0 for "no format selected", Cancel nothing.
    testing::WriteFile(Hive(),
                       "REGEDIT4\n[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n"
                       "\"DPI\"=dword:00000048\n\"OUTPUT\"=\"-\"\n");
    testing::BackgroundProcess program({PAGELARK_PROGRAM_PATH}, ScreenEnvironment(), -1,
                                       dir_ / "program.log");
    // The key can only be sent once the window exists. An empty result means that it was not
    // found, and the program's log then tells why.
    const std::string window = screen_.FindWindow("Pagelark の設定");
    ASSERT_FALSE(window.empty()) << ReadFile(dir_ / "program.log");
    if (std::string(c.name) == "cancel") {
      EXPECT_FALSE(screen_.Grab("settings-on-xvfb").empty());
    }
    screen_.Key(window, c.key);
    EXPECT_EQ(program.Wait(10000), 0) << c.name << ": " << ReadFile(dir_ / "program.log");
    EXPECT_FALSE(Exists(WorkFolder())) << c.name;
    // Two truth values are compared, so this checks both directions: the zero must be there after
    // OK and must not be there after Cancel.
    EXPECT_EQ(ReadFile(Hive()).find("\"FORMAT\"=dword:00000000") != std::string::npos,
              std::string(c.name) == "ok")
        << c.name;
  }
}

// The stored settings are flushed to the disk before they replace the old
// ones; the font map, which every run writes again, is not worth a flush:
// a batch waits for none.
TEST_F(ProgramOnScreen, OnlySavedSettingsWaitForTheDisk) {
  // A trial run on a harmless command, because strace can be installed and still be forbidden to
  // trace, as in some containers.
  if (RunProgram({"strace", "-o", "/dev/null", "true"}).exit_code != 0) {
    GTEST_SKIP() << "needs strace, allowed to trace";
  }
  // The flushes the program and its children asked for: strace writes a
  // line for each call it traces, and nothing else.
  const auto flushes = [&](const std::string& trace) {
    const std::string calls = ReadFile(trace);
    return std::count(calls.begin(), calls.end(), '\n');
  };
  // The options make one line of output equal one flush: -f follows child processes, -qq and
  // signal=none silence everything that is not a call, and the trace list names the flushing
  // calls. "-o" stands last because each use below appends its own trace file first and then the
  // program to run.
  const std::vector<std::string> traced = {"strace",
                                           "-f",
                                           "-qq",
                                           "-e",
                                           "signal=none",
                                           "-e",
                                           "trace=fsync,fdatasync,sync,syncfs,sync_file_range",
                                           "-o"};
  // Settings stored already: a first run stores the defaults, and flushes.
  testing::MakeDirs(dir_ / "home/.config/pagelark");
  testing::WriteFile(Hive(),
                     "REGEDIT4\n[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n"
                     "\"DPI\"=dword:00000048\n\"OUTPUT\"=\"-\"\n");
  std::vector<std::string> batch = traced;
  batch.insert(batch.end(), {dir_ / "batch.trace", PAGELARK_PROGRAM_PATH, "-QUIET", "-DPI", "20",
                             dir_ / "in/sample.pdf"});
  // The leak checker of a sanitizer build cannot run under a tracer.
  const std::pair<std::string, std::string> untraceable_checks = {"ASAN_OPTIONS", "detect_leaks=0"};
  Variables environment = Environment("/usr/bin:/bin");
  environment.push_back(untraceable_checks);
  const testing::Finished converted = RunProgram(batch, environment);
  ASSERT_EQ(converted.exit_code, 0) << converted.standard_error;
  EXPECT_TRUE(Exists(dir_ / "in/sample_001.jpg"));
  // The trace covers Ghostscript as well as the program, so a flush by either would be counted.
  EXPECT_EQ(flushes(dir_ / "batch.trace"), 0) << ReadFile(dir_ / "batch.trace");

  std::vector<std::string> settings = traced;
  settings.insert(settings.end(), {dir_ / "settings.trace", PAGELARK_PROGRAM_PATH});
  // The dialog needs the X display, and it runs in the background so that the test can press its
  // key while strace is still following it.
  Variables on_screen = ScreenEnvironment();
  on_screen.push_back(untraceable_checks);
  testing::BackgroundProcess program(settings, on_screen, -1, dir_ / "program.log");
  const std::string window = screen_.FindWindow("Pagelark の設定");
  ASSERT_FALSE(window.empty()) << ReadFile(dir_ / "program.log");
  screen_.Key(window, "Return");
  EXPECT_EQ(program.Wait(20000), 0) << ReadFile(dir_ / "program.log");
  EXPECT_TRUE(Exists(Hive()));
  // At least one flush is asked for, not an exact number: what matters is that saving waits for
  // the disk at all.
  EXPECT_GE(flushes(dir_ / "settings.trace"), 1) << ReadFile(dir_ / "settings.trace");
}

// The display is there, but with files given no key is needed: the program must convert and end by
// itself. No options are passed, so the images are JPEG and land next to their inputs.
TEST_F(ProgramOnScreen, TwoDroppedFilesAreConverted) {
  // As the desktop entry's "Exec=pagelark %F" starts it: absolute paths.
  testing::BackgroundProcess program(
      {PAGELARK_PROGRAM_PATH, dir_ / "in/sample.pdf", dir_ / "in/sketch.ps"}, ScreenEnvironment(),
      -1, dir_ / "program.log");
  EXPECT_EQ(program.Wait(60000), 0) << ReadFile(dir_ / "program.log");
  for (const char* image : {"sample_001.jpg", "sample_002.jpg", "sketch_001.jpg"}) {
    EXPECT_TRUE(Exists(dir_ / (std::string("in/") + image))) << image;
  }
}

TEST_F(ProgramOnScreen, CleanJapaneseDocumentsConvertWithoutAWindow) {
  if (access("/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", R_OK) != 0) {
    GTEST_SKIP() << "needs fonts-ipafont";
  }
  // PostScript naming "ＭＳ明朝" and "ＭＳ ゴシック", a PDF naming MS-Mincho:
  // Ghostscript says what it loaded and which folder it scanned, and that
  // is all. A report would open a window nobody closes here.
  std::filesystem::copy_file(testing::FixturePath("fonts/mincho-by-name.ps"),
                             dir_ / "in/mincho.ps");
  std::filesystem::copy_file(testing::FixturePath("fonts/gothic-by-name.ps"),
                             dir_ / "in/gothic.ps");
  std::filesystem::copy_file(testing::FixturePath("japanese-reference.pdf"),
                             dir_ / "in/japanese.pdf");
  testing::BackgroundProcess program(
      {PAGELARK_PROGRAM_PATH, "-LOG", dir_ / "run.log", "-FORMAT", "png", "-DPI", "30",
       dir_ / "in/mincho.ps", dir_ / "in/gothic.ps", dir_ / "in/japanese.pdf"},
      ScreenEnvironment(), -1, dir_ / "program.log");
  EXPECT_EQ(program.Wait(60000), 0) << ReadFile(dir_ / "program.log");
  for (const char* image : {"mincho_001.png", "gothic_001.png", "japanese_001.png"}) {
    EXPECT_TRUE(Exists(dir_ / (std::string("in/") + image))) << image;
  }
  // The log's record is the command line alone.
  const std::string log = ReadFile(dir_ / "run.log");
  EXPECT_EQ(log.find("Loading"), std::string::npos) << log;
  EXPECT_EQ(log.find("Scanning"), std::string::npos) << log;
}

}  // namespace
}  // namespace pagelark
