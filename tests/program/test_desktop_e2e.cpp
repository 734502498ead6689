// The program as a desktop user meets it, on a virtual X server with a real
// window manager (openbox), and where the display is not what it seems: one
// that refuses the client, a Qt platform left in the environment, a display
// that goes away while a batch runs. Scripts never wait, whatever happens.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/dialog_templates.h"
#include "app/progress_window.h"
#include "app/settings_dialog.h"
#include "tests/support/background.h"
#include "tests/support/bar_picture.h"
#include "tests/support/dialog_geometry.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen.h"
#include "tests/support/spawn.h"
#include "tests/support/stalling_display.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::WriteFile;

constexpr const char* kSettingsTitle = "Pagelark の設定";
constexpr const char* kReportTitle = "Pagelark - 変換中にエラーが発生しました";

// The program with our stand-in Ghostscript, run in the background with its
// output in a file, so that a test can watch it and it can never hang one.
class DisplayFixture : public testing::ProgramFixture {
 public:
  std::string Output() { return dir_ / "program.log"; }

 protected:
  DisplayFixture() {
    fake_ = InstallStandIn("fake");
    WriteFile(dir_ / "in/a.pdf", "#!fake-gs\npages 1\n");
    WriteFile(dir_ / "in/warns.pdf", "#!fake-gs\nstderr a warning\\n\npages 1\n");
  }
  Variables With(Variables changes) {
    Variables environment = Environment(fake_ + "/bin");
    environment.insert(environment.end(), changes.begin(), changes.end());
    return environment;
  }
  std::unique_ptr<testing::BackgroundProcess> Start(std::vector<std::string> arguments,
                                                    const Variables& environment) {
    arguments.insert(arguments.begin(), PAGELARK_PROGRAM_PATH);
    return std::make_unique<testing::BackgroundProcess>(arguments, environment, -1, Output());
  }
  void StoreSettings(const std::string& values) {
    testing::MakeDirs(dir_ / "home/.config/pagelark");
    WriteFile(Hive(), "REGEDIT4\n[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n" + values);
  }

  std::string fake_;
};

// ---------------------------------------------------------------------------
// Windows as a desktop frames them.

testing::DisplayOptions WithWindowManager() {
  testing::DisplayOptions options;
  options.window_manager = true;
  return options;
}

class Desktop : public DisplayFixture {
 protected:
  void SetUp() override {
    if (display_.display().empty() || !testing::Screen::HaveTools()) {
      GTEST_SKIP() << "needs Xvfb, openbox, xdotool and x11-utils";
    }
    StoreSettings("\"DPI\"=dword:00000048\n\"FORMAT\"=dword:00000002\n\"OUTPUT\"=\"-\"\n");
  }
  Variables OnScreen(Variables more = {}) {
    more.push_back({"DISPLAY", display_.display()});
    return With(more);
  }
  // Clicks a control of the settings dialog where the program lays it out.
  void ClickControl(const std::string& window, int id) {
    const testing::Point centre = testing::ControlCentre(SettingsTemplate(), id);
    screen_.Click(window, centre.x, centre.y);
  }
  // Whether the window shows again within a while of being minimised.
  bool ComesBackAfterMinimising(const std::string& window) {
    screen_.Minimise(window);
    for (int attempt = 0; attempt < 60; ++attempt) {
      if (screen_.IsViewable(window)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  testing::VirtualDisplay display_{WithWindowManager()};
  testing::Screen screen_{display_.display()};
};

// The bug: click the "specified folder" radio button, press Tab and type:
// the text went to the resolution field, and OK refused it; Shift+Tab went
// to the last web button. From the radio button the keys go on to the
// folder field (Tab) and the format list (Shift+Tab), as in the template.
TEST_F(Desktop, KeysGoOnFromAClickedRadioButtonInTemplateOrder) {
  {
    auto program = Start({}, OnScreen());
    const std::string window = screen_.FindWindow(kSettingsTitle);
    ASSERT_FALSE(window.empty()) << ReadFile(Output());
    ClickControl(window, SettingsDialog::kSpecifiedFolderButton);
    screen_.Key(window, "Tab");
    screen_.Type(window, "/typed/folder");
    EXPECT_FALSE(screen_.Grab("settings-tab-from-radio").empty());
    screen_.Key(window, "Return");
    EXPECT_EQ(program->Wait(10000), 0) << ReadFile(Output());
    const std::string hive = ReadFile(Hive());
    EXPECT_THAT(hive, ::testing::HasSubstr("\"OUTPUT\"=\"/typed/folder\"\n")) << hive;
    EXPECT_THAT(hive, ::testing::HasSubstr("\"DPI\"=dword:00000048\n")) << hive;
  }
  {
    auto program = Start({}, OnScreen());
    const std::string window = screen_.FindWindow(kSettingsTitle);
    ASSERT_FALSE(window.empty()) << ReadFile(Output());
    ClickControl(window, SettingsDialog::kSpecifiedFolderButton);
    screen_.Key(window, "shift+Tab");
    screen_.Key(window, "Down");  // in the format list: the next format
    screen_.Key(window, "Return");
    EXPECT_EQ(program->Wait(10000), 0) << ReadFile(Output());
    const std::string hive = ReadFile(Hive());
    EXPECT_THAT(hive, ::testing::HasSubstr("\"FORMAT\"=dword:00000003\n")) << hive;
  }
}

// The settings template has a title bar and nothing else; the report's adds
// a system menu and a close box. Neither has a minimise box: the window
// manager is told so, and a window it minimises anyway comes back (a hidden
// modal dialog would have nothing to bring it back). The report, created
// hidden, is centred on the screen as the Windows toolkit places it.
TEST_F(Desktop, WindowsHaveTheFramesTheirTemplatesGive) {
  {
    auto program = Start({}, OnScreen());
    const std::string window = screen_.FindWindow(kSettingsTitle);
    ASSERT_FALSE(window.empty()) << ReadFile(Output());
    // Motif hints: functions and decorations given; move; border and title.
    EXPECT_EQ(screen_.Property(window, "_MOTIF_WM_HINTS"), "0x3, 0x4, 0xa, 0x0, 0x0");
    EXPECT_TRUE(ComesBackAfterMinimising(window));
    screen_.Key(window, "Escape");
    EXPECT_EQ(program->Wait(10000), 0) << ReadFile(Output());
  }
  {
    auto program = Start({dir_ / "in/warns.pdf"}, OnScreen());
    const std::string window = screen_.FindWindow(kReportTitle);
    ASSERT_FALSE(window.empty()) << ReadFile(Output());
    // Move and close; border, title and system menu.
    EXPECT_EQ(screen_.Property(window, "_MOTIF_WM_HINTS"), "0x3, 0x24, 0x1a, 0x0, 0x0");
    const testing::WindowGeometry report = screen_.Geometry(window);
    EXPECT_NEAR(report.x + report.width / 2, 1024 / 2, 12) << report.x;
    EXPECT_NEAR(report.y + report.height / 2, 768 / 2, 24) << report.y;
    EXPECT_FALSE(screen_.Grab("report-on-openbox").empty());
    EXPECT_TRUE(ComesBackAfterMinimising(window));
    screen_.Key(window, "Return");
    EXPECT_EQ(program->Wait(10000), 0) << ReadFile(Output());
  }
}

// A refused resolution's message stands over the settings dialog, which
// owns it, not in the middle of the screen.
TEST_F(Desktop, MessageBoxStandsOverTheDialogThatOwnsIt) {
  auto program = Start({}, OnScreen());
  const std::string window = screen_.FindWindow(kSettingsTitle);
  ASSERT_FALSE(window.empty()) << ReadFile(Output());
  ClickControl(window, SettingsDialog::kResolutionField);
  screen_.Type(window, "x");
  screen_.Key(window, "Return");
  const std::string box = screen_.FindWindow("^pagelark$");
  ASSERT_FALSE(box.empty()) << ReadFile(Output());
  const testing::WindowGeometry dialog = screen_.Geometry(window);
  const testing::WindowGeometry message = screen_.Geometry(box);
  EXPECT_NEAR(message.x + message.width / 2, dialog.x + dialog.width / 2, 30);
  EXPECT_NEAR(message.y + message.height / 2, dialog.y + dialog.height / 2, 40);
  EXPECT_FALSE(screen_.Grab("message-over-settings").empty());
  screen_.Key(box, "Return");
  screen_.Key(window, "Escape");
  EXPECT_EQ(program->Wait(10000), 0) << ReadFile(Output());
}

// The position of the window in the window manager's stacking order, bottom
// first; -1 when it is not there.
int StackingPosition(const std::string& display, const std::string& window) {
  const testing::Finished stacking =
      testing::RunProgram({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}, {{"DISPLAY", display}});
  const std::string& list = stacking.standard_output;
  int position = 0;
  for (std::size_t at = list.find("0x"); at != std::string::npos; at = list.find("0x", at + 1)) {
    if (std::stoul(list.substr(at), nullptr, 16) == std::stoul(window)) return position;
    ++position;
  }
  return -1;
}

// A box the batch shows (Ghostscript that cannot be started) stands above
// the progress notice, which stays on top of other windows: the notice
// covered it, its OK button too, and the batch waited on it.
TEST_F(Desktop, AMessageBoxDuringTheBatchStandsAboveTheProgressNotice) {
  const std::string broken = InstallStandIn("broken");
  // Found and executable, but its interpreter is nowhere: execve fails.
  WriteFile(broken + "/bin/gs", "#!/nonexistent/interpreter\n");
  auto program = Start({dir_ / "in/a.pdf"},
                       With({{"DISPLAY", display_.display()}, {"PATH", broken + "/bin"}}));
  const std::string box = screen_.FindWindow("^エラー$");
  ASSERT_FALSE(box.empty()) << ReadFile(Output());
  // The notice has no title: the program's other visible window.
  std::string notice;
  std::istringstream windows(testing::RunProgram({"xdotool", "search", "--onlyvisible", "--pid",
                                                  std::to_string(program->pid())},
                                                 {{"DISPLAY", display_.display()}})
                                 .standard_output);
  for (std::string window; windows >> window;) {
    if (window != box) notice = window;
  }
  ASSERT_FALSE(notice.empty()) << ReadFile(Output());
  // Both managed windows, in the window manager's stacking list.
  const int box_position = StackingPosition(display_.display(), box);
  const int notice_position = StackingPosition(display_.display(), notice);
  ASSERT_GE(box_position, 0);
  ASSERT_GE(notice_position, 0);
  EXPECT_GT(box_position, notice_position);
  EXPECT_FALSE(screen_.Grab("message-over-notice").empty());
  screen_.Key(box, "Return");
  // Then the report, whose block says why Ghostscript did not start.
  const std::string report = screen_.FindWindow(kReportTitle);
  ASSERT_FALSE(report.empty()) << ReadFile(Output());
  screen_.Key(report, "Return");
  EXPECT_EQ(program->Wait(10000), 3) << ReadFile(Output());

  // Under -QUIET there is no notice and no report, but the box still opens
  // (Qt starts for it): the batch's error is not one to pass over unseen.
  auto quiet = Start({"-QUIET", dir_ / "in/a.pdf"},
                     With({{"DISPLAY", display_.display()}, {"PATH", broken + "/bin"}}));
  const std::string quiet_box = screen_.FindWindow("^エラー$");
  ASSERT_FALSE(quiet_box.empty()) << ReadFile(Output());
  screen_.Key(quiet_box, "Return");
  EXPECT_EQ(quiet->Wait(10000), 3) << ReadFile(Output());
}

// The program's visible windows other than those named, waiting up to ten
// seconds for one; "" when none shows.
std::string OtherVisibleWindow(const std::string& display, pid_t pid,
                               const std::vector<std::string>& known = {}) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::istringstream windows(
        testing::RunProgram({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)},
                            {{"DISPLAY", display}})
            .standard_output);
    for (std::string window; windows >> window;) {
      if (std::find(known.begin(), known.end(), window) == known.end()) return window;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

// The pages a run has written so far into the staging folders next to the
// inputs, which the batch publishes only once a run is done.
int StagedPages(const std::string& folder) {
  int pages = 0;
  std::error_code error;
  for (auto entry = std::filesystem::recursive_directory_iterator(folder, error);
       !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
    const std::string path = entry->path().string();
    if (path.find("/.pagelark-") != std::string::npos && entry->path().extension() == ".jpg") {
      ++pages;
    }
  }
  return pages;
}

// Waits, up to a minute, until the staging folders hold that many pages.
bool WaitForStagedPages(const std::string& folder, int pages) {
  for (int attempt = 0; attempt < 1200; ++attempt) {
    if (StagedPages(folder) >= pages) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A control of the notice as it shows on the screen.
testing::PictureArea ShownArea(const testing::WindowGeometry& notice, int control_id) {
  const testing::Box box = testing::ControlBox(ProgressTemplate(), control_id);
  return {notice.x + box.x, notice.y + box.y, box.width, box.height};
}

// Early, midway and near the end of a long batch the notice is pictured;
// its bar's filled part grows from one picture to the next, short of full,
// and its counts change. The batch then ends as it would have.
TEST_F(Desktop, TheNoticeShowsTheBatchMovingOn) {
  WriteFile(dir_ / "in/long.pdf", "%PDF-1.4\n#!fake-gs\npage-ms 150\npdf-pages 60\n");
  WriteFile(dir_ / "in/b.ps", "%!PS\n#!fake-gs\npages 1\n");
  auto program =
      Start({"-JOBS", "1", dir_ / "in/a.pdf", dir_ / "in/long.pdf", dir_ / "in/b.ps"}, OnScreen());
  const std::string notice = OtherVisibleWindow(display_.display(), program->pid());
  ASSERT_FALSE(notice.empty()) << ReadFile(Output());
  struct Stage {
    const char* name;
    int pages;
  } stages[] = {{"notice-early", 4}, {"notice-midway", 30}, {"notice-late", 54}};
  std::vector<std::string> pictures;
  std::vector<int> filled;
  testing::PictureArea bar, counts;
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    ASSERT_TRUE(WaitForStagedPages(dir_ / "in", stage.pages)) << ReadFile(Output());
    // The page lines reach the notice within a pump or two.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const testing::WindowGeometry geometry = screen_.Geometry(notice);
    bar = ShownArea(geometry, ProgressWindow::kProgressBar);
    counts = ShownArea(geometry, ProgressWindow::kCounts);
    pictures.push_back(screen_.Grab(stage.name));
    ASSERT_FALSE(pictures.back().empty());
    filled.push_back(testing::FilledLength(pictures.back(), bar));
    ASSERT_GE(filled.back(), 0);
  }
  EXPECT_GT(filled[0], 0) << "a third of an input done, and one whole one";
  EXPECT_LT(filled[0], filled[1]);
  EXPECT_LT(filled[1], filled[2]);
  EXPECT_LT(filled[2], bar.width - 8) << "full only when the batch is done";
  EXPECT_GT(testing::DifferingPixels(pictures[0], pictures[1], counts), 0);
  EXPECT_GT(testing::DifferingPixels(pictures[1], pictures[2], counts), 0);
  EXPECT_EQ(program->Wait(60000), 0) << ReadFile(Output());
  EXPECT_TRUE(Exists(dir_ / "in/long_060.jpg"));
  EXPECT_TRUE(Exists(dir_ / "in/b_001.jpg"));
}

// The notice's one button stops the batch as a request to end it would,
// but the report opens, since the person is there to read it: the run
// under way ends and nothing of it is published, its staging folder goes,
// the inputs ended or not started get their blocks, the finished ones keep
// theirs, the log has them all, and the exit code is 3.
TEST_F(Desktop, TheNoticesButtonStopsTheBatchAndTheReportOpens) {
  WriteFile(dir_ / "in/long.pdf", "%PDF-1.4\n#!fake-gs\npage-ms 200\npdf-pages 100\n");
  WriteFile(dir_ / "in/later.pdf", "#!fake-gs\npages 1\n");
  auto program = Start({"-JOBS", "1", "-LOG", dir_ / "run.log", dir_ / "in/warns.pdf",
                        dir_ / "in/long.pdf", dir_ / "in/later.pdf"},
                       OnScreen());
  const std::string notice = OtherVisibleWindow(display_.display(), program->pid());
  ASSERT_FALSE(notice.empty()) << ReadFile(Output());
  ASSERT_TRUE(WaitForStagedPages(dir_ / "in", 3)) << ReadFile(Output());
  const testing::Point stop =
      testing::ControlCentre(ProgressTemplate(), ProgressWindow::kStopButton);
  screen_.Click(notice, stop.x, stop.y);
  const std::string report = screen_.FindWindow(kReportTitle);
  ASSERT_FALSE(report.empty()) << ReadFile(Output());
  EXPECT_FALSE(screen_.Grab("report-after-stop").empty());
  screen_.Key(report, "Return");
  EXPECT_EQ(program->Wait(20000), 3) << ReadFile(Output());

  const std::string log = ReadFile(dir_ / "run.log");
  const std::string ended = " の変換中にエラーメッセージが出力されました\r\n" +
                            std::string(80, '-') + "\r\n変換を中断しました\r\n";
  EXPECT_THAT(log, ::testing::HasSubstr(dir_ / "in/warns.pdf" +
                                        " の変換中に警告メッセージが出力されました\r\n"))
      << log;
  EXPECT_THAT(log, ::testing::HasSubstr(dir_ / "in/long.pdf" + ended)) << log;
  EXPECT_THAT(log, ::testing::HasSubstr(dir_ / "in/later.pdf" + ended)) << log;
  EXPECT_THAT(testing::ListFolder(dir_ / "in"),
              ::testing::UnorderedElementsAre("a.pdf", "warns.pdf", "warns_001.jpg", "long.pdf",
                                              "later.pdf"))
      << "nothing of the ended runs, and no staging folder";
  EXPECT_FALSE(Exists(WorkFolder()));
}

// Under -QUIET no window shows at all, however long the batch.
TEST_F(Desktop, QuietShowsNothingWhileTheBatchRuns) {
  WriteFile(dir_ / "in/long.pdf", "%PDF-1.4\n#!fake-gs\npage-ms 100\npdf-pages 20\n");
  auto program = Start({"-QUIET", "-JOBS", "1", dir_ / "in/long.pdf"}, OnScreen());
  bool shown = false;
  int exit_code = -1;
  for (int attempt = 0; attempt < 1200 && (exit_code = program->Wait(0)) == -1; ++attempt) {
    shown = shown || !testing::RunProgram({"xdotool", "search", "--onlyvisible", "--pid",
                                           std::to_string(program->pid())},
                                          {{"DISPLAY", display_.display()}})
                          .standard_output.empty();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(shown);
  EXPECT_EQ(exit_code, 0) << ReadFile(Output());
  EXPECT_TRUE(Exists(dir_ / "in/long_020.jpg"));
}

// A request to end the program while the report is up closes it, writes
// the batch's log record, which is complete, and ends the program by the
// signal; the report is said on standard error, as nobody may have read it.
TEST_F(Desktop, ASignalWhileTheReportIsUpWritesTheLogAndEndsByIt) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    std::filesystem::remove(dir_ / "run.log");
    auto program = Start({"-LOG", dir_ / "run.log", dir_ / "in/warns.pdf"}, OnScreen());
    const std::string report = screen_.FindWindow(kReportTitle);
    ASSERT_FALSE(report.empty()) << ReadFile(Output());
    EXPECT_FALSE(Exists(dir_ / "run.log")) << "the log comes after the report";
    program->Signal(signal_number);
    EXPECT_EQ(program->Wait(10000), -1) << ReadFile(Output());
    EXPECT_EQ(program->ended_by_signal(), signal_number);
    EXPECT_EQ(ReadFile(dir_ / "run.log"),
              "-LOG " + dir_ / "run.log" + " " + dir_ / "in/warns.pdf" + "\r\n" +
                  dir_ / "in/warns.pdf の変換中に警告メッセージが出力されました\r\n" +
                  std::string(80, '-') + "\r\na warning\r\n" + std::string(80, '=') + "\r\n");
    EXPECT_THAT(ReadFile(Output()), ::testing::HasSubstr("a warning"));
    EXPECT_FALSE(Exists(WorkFolder()));
  }
}

// Under a Japanese locale Qt's own texts (the folder browser's labels and
// buttons) are Japanese too: the screenshot shows them.
TEST_F(Desktop, FolderBrowserSpeaksJapaneseUnderAJapaneseLocale) {
  auto program = Start({}, OnScreen({{"LANG", "ja_JP.UTF-8"}, {"LC_ALL!", ""}}));
  const std::string window = screen_.FindWindow(kSettingsTitle);
  ASSERT_FALSE(window.empty()) << ReadFile(Output());
  ClickControl(window, SettingsDialog::kBrowseButton);
  const std::string browser = screen_.FindWindow("出力先を選択...");
  ASSERT_FALSE(browser.empty()) << ReadFile(Output());
  EXPECT_FALSE(screen_.Grab("folder-browser-ja").empty());
  screen_.Key(browser, "Escape");
  screen_.Key(window, "Escape");
  EXPECT_EQ(program->Wait(10000), 0) << ReadFile(Output());
}

// ---------------------------------------------------------------------------
// Displays that are not what they seem: the terminal forms take over, the
// exit codes are the terminal's, nothing waits.

// Whether a window of that title shows on the display within ten seconds.
bool WindowShows(const std::string& title, const testing::ProgramFixture::Variables& display) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (testing::RunProgram({"xdotool", "search", "--onlyvisible", "--name", title}, display)
            .exit_code == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Whether the process has a thread of that name: Qt's X connection has a
// reader thread of its own once it is made.
bool HasThread(pid_t pid, const std::string& name) {
  // The process, or a thread of it, may end while it is looked at.
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (auto task = std::filesystem::directory_iterator(tasks, error);
       !error && task != std::filesystem::directory_iterator(); task.increment(error)) {
    if (testing::ReadProcFile(task->path() / "comm") == name + "\n") return true;
  }
  return false;
}

// What the terminal forms say, and that nothing stayed behind.
void ExpectTerminalRun(DisplayFixture& fixture, const std::string& where) {
  const std::string output = ReadFile(fixture.Output());
  EXPECT_THAT(output, ::testing::Not(::testing::HasSubstr("qt.qpa")))
      << where << ": Qt's own complaint\n"
      << output;
  EXPECT_FALSE(Exists(fixture.WorkFolder())) << where;
}

TEST_F(DisplayFixture, ADisplayThatRefusesTheClientFallsBackToTheTerminal) {
  testing::WriteFile(dir_ / "empty.auth", "");
  const testing::Finished cookie = testing::RunProgram(
      {"xauth", "-f", dir_ / "server.auth", "add", ":0", ".", "00112233445566778899aabbccddeeff"});
  ASSERT_EQ(cookie.exit_code, 0) << cookie.standard_error;
  testing::DisplayOptions admit_cookie;
  admit_cookie.authorization_file = dir_ / "server.auth";
  testing::VirtualDisplay display(admit_cookie);
  if (display.display().empty()) GTEST_SKIP() << "needs Xvfb";
  // A client without the cookie (sudo, a stale ssh -X) is refused.
  const Variables refused =
      With({{"DISPLAY", display.display()}, {"XAUTHORITY", dir_ / "empty.auth"}});
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string said;
  } cases[] = {
      {{"-x", dir_ / "in/a.pdf"},
       2,
       "pagelark: 起動エラー: 起動パラメータの書式が間違っています\n"},
      {{dir_ / "in/warns.pdf"}, 0, "Pagelark - 変換中にエラーが発生しました\n"},
      {{}, 0, "Pagelark の設定 ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    auto program = Start(c.arguments, refused);
    EXPECT_EQ(program->Wait(20000), c.exit_code) << ReadFile(Output());
    EXPECT_THAT(ReadFile(Output()), ::testing::HasSubstr(c.said)) << ReadFile(Output());
    ExpectTerminalRun(*this, c.said);
  }
  EXPECT_TRUE(Exists(dir_ / "in/warns_001.jpg"));

  // With the cookie the same display shows the window.
  ASSERT_EQ(testing::RunProgram({"xauth", "-f", dir_ / "client.auth", "add", display.display(), ".",
                                 "00112233445566778899aabbccddeeff"})
                .exit_code,
            0);
  const Variables admitted = {{"DISPLAY", display.display()}, {"XAUTHORITY", dir_ / "client.auth"}};
  auto program = Start({}, With(admitted));
  EXPECT_TRUE(WindowShows(kSettingsTitle, admitted)) << ReadFile(Output());
}

// A bare X server (Xvfb as xvfb-run starts it, no window manager) resets
// itself when its last connection closes, and a client that connects
// meanwhile is refused: Qt then aborts the program, or the program falls
// back to the terminal. The program's own checks (a connection to the
// socket, the probe's Qt start) must hold the display until its Qt does.
// This server ends instead of resetting, so that a gap shows every time.
TEST_F(DisplayFixture, TheProgramsOwnChecksNeverLeaveABareDisplayWithoutAClient) {
  testing::DisplayOptions bare;
  bare.end_with_last_client = true;
  testing::VirtualDisplay display(bare);
  if (display.display().empty()) GTEST_SKIP() << "needs Xvfb";
  const Variables shown = {{"DISPLAY", display.display()}};
  auto program = Start({}, With(shown));
  // The test's own clients would keep the server alive, or end it when they
  // leave: none connects before the program's Qt has.
  bool connected = false;
  for (int attempt = 0; attempt < 400 && !connected && program->Wait(0) == -1; ++attempt) {
    connected = HasThread(program->pid(), "QXcbEventQueue");
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(connected) << ReadFile(Output());
  EXPECT_TRUE(WindowShows(kSettingsTitle, shown)) << ReadFile(Output());
  EXPECT_EQ(program->Wait(0), -1) << "still running\n" << ReadFile(Output());
}

// Wayland users set QT_QPA_PLATFORM for the whole system, and ssh and cron
// sessions inherit it: a platform with nothing to connect to, or one that
// shows nothing, is no display.
TEST_F(DisplayFixture, AQtPlatformLeftInTheEnvironmentIsNoDisplayByItself) {
  // linuxfb without a framebuffer and eglfs without a screen start with no
  // screen at all; vkkhrdisplay shows Vulkan surfaces only; the last is no
  // platform Qt knows.
  for (const char* platform :
       {"wayland", "xcb", "wayland;xcb", "offscreen", "minimal", "offscreen;xcb", "eglfs", "vnc",
        "linuxfb", "linuxfb:fb=/dev/fb9", "vkkhrdisplay", "no-such-platform"}) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-x", dir_ / "in/a.pdf"},
          std::vector<std::string>{dir_ / "in/warns.pdf"}, std::vector<std::string>{}}) {
      auto program = Start(arguments, With({{"QT_QPA_PLATFORM", platform}}));
      const int expected = arguments.size() == 2 ? 2 : 0;
      EXPECT_EQ(program->Wait(20000), expected) << platform << " " << arguments.size() << "\n"
                                                << ReadFile(Output());
      ExpectTerminalRun(*this, platform);
    }
  }
  // The report, the settings and the error went to standard error.
  EXPECT_NE(ReadFile(Output()).find("Pagelark の設定 ("), std::string::npos);
}

// A display that never answers: a socket whose listen queue is full (a
// plain connect waits for ever), and one that answers the connections of
// the program's checks and then holds its own Qt's without a reply. The
// program goes on with the terminal forms, within a few seconds.
TEST_F(DisplayFixture, ADisplayThatNeverAnswersFallsBackToTheTerminal) {
  testing::VirtualDisplay real;
  if (real.display().empty()) GTEST_SKIP() << "needs Xvfb";
  const std::unique_ptr<testing::StallingDisplay> full = testing::StallingDisplay::WithFullQueue();
  // The socket check and the probe's Qt are answered; the third, the
  // program's own Qt, is not.
  const std::unique_ptr<testing::StallingDisplay> stalling =
      testing::StallingDisplay::AnsweringThenStalling(real.display(), 2);
  ASSERT_FALSE(full->display().empty());
  ASSERT_FALSE(stalling->display().empty());
  for (const testing::StallingDisplay* display : {full.get(), stalling.get()}) {
    SCOPED_TRACE(display->display());
    std::filesystem::remove(dir_ / "in/warns_001.jpg");
    auto program = Start({dir_ / "in/warns.pdf"}, With({{"DISPLAY", display->display()}}));
    EXPECT_EQ(program->Wait(20000), 0) << ReadFile(Output());
    EXPECT_THAT(ReadFile(Output()),
                ::testing::HasSubstr("Pagelark - 変換中にエラーが発生しました\n"))
        << "the report on standard error\n"
        << ReadFile(Output());
    EXPECT_TRUE(Exists(dir_ / "in/warns_001.jpg"));
    EXPECT_FALSE(Exists(WorkFolder()));
  }
  EXPECT_EQ(stalling->connections(), 3) << "the program's own Qt did try";
}

// The X server goes away while Ghostscript runs: the batch goes on without
// windows, the report goes to standard error, the log gets its record and
// the work folder goes, and the exit code says how the conversions went.
TEST_F(DisplayFixture, ADisplayThatGoesAwayMidBatchLeavesTheBatchToTheTerminal) {
  testing::VirtualDisplay display;
  if (display.display().empty()) GTEST_SKIP() << "needs Xvfb";
  const std::string started = dir_ / "started";
  WriteFile(dir_ / "in/slow.pdf",
            "#!fake-gs\nrecord " + started + "\nsleep 2500\nstderr a slow warning\\n\npages 1\n");
  auto program = Start({"-LOG", dir_ / "run.log", dir_ / "in/slow.pdf", dir_ / "in/a.pdf"},
                       With({{"DISPLAY", display.display()}}));
  for (int attempt = 0; attempt < 200 && !Exists(started); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(Exists(started)) << ReadFile(Output());
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the notice is up and pumped
  display.Stop();
  EXPECT_EQ(program->Wait(20000), 0) << ReadFile(Output());
  const std::string output = ReadFile(Output());
  EXPECT_THAT(output, ::testing::HasSubstr("pagelark: ディスプレイとの接続が切れました。"))
      << output;
  EXPECT_THAT(output, ::testing::HasSubstr("a slow warning")) << output;
  EXPECT_THAT(ReadFile(dir_ / "run.log"), ::testing::HasSubstr("a slow warning"));
  EXPECT_TRUE(Exists(dir_ / "in/slow_001.jpg"));
  EXPECT_TRUE(Exists(dir_ / "in/a_001.jpg"));
  EXPECT_FALSE(Exists(WorkFolder()));
}

// The X server goes away while a window runs its own loop (the report, the
// settings dialog, a message box): Qt's loop would end the program with 1
// there, without the log record and with the work folder left. The window
// is shown again on the terminal, and the program ends as it would have.
TEST_F(DisplayFixture, ADisplayThatGoesAwayUnderAModalWindowLeavesItToTheTerminal) {
  struct Case {
    const char* title;
    std::vector<std::string> arguments;
    int exit_code;
    const char* said;  // on the terminal afterwards
  } cases[] = {
      {kReportTitle, {"-LOG", dir_ / "run.log", dir_ / "in/warns.pdf"}, 0, "a warning"},
      {kSettingsTitle, {}, 0, "Pagelark の設定 ("},
      {"起動エラー", {"-x", dir_ / "in/a.pdf"}, 2, "起動パラメータの書式が間違っています"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    testing::VirtualDisplay display;
    if (display.display().empty()) GTEST_SKIP() << "needs Xvfb";
    const Variables shown = {{"DISPLAY", display.display()}};
    auto program = Start(c.arguments, With(shown));
    ASSERT_TRUE(WindowShows(c.title, shown)) << c.title << "\n" << ReadFile(Output());
    // Idle by now: the program is waiting in its own loop, not in Qt's
    // processing, where a broken connection still ends it through Qt.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    display.Stop();
    EXPECT_EQ(program->Wait(20000), c.exit_code) << c.title << "\n" << ReadFile(Output());
    const std::string output = ReadFile(Output());
    EXPECT_THAT(output, ::testing::HasSubstr("pagelark: ディスプレイとの接続が切れました。"))
        << c.title << "\n"
        << output;
    EXPECT_THAT(output, ::testing::HasSubstr(c.said)) << c.title << "\n" << output;
    EXPECT_FALSE(Exists(WorkFolder())) << c.title;
  }
  EXPECT_THAT(ReadFile(dir_ / "run.log"), ::testing::HasSubstr("a warning"))
      << "the log record is written after the report";
}

}  // namespace
}  // namespace pagelark
