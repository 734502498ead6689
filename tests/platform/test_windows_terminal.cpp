// The terminal forms of the windows, for machines without a display.
#include <gtest/gtest.h>

#include <clocale>
#include <sstream>

#include "app/progress_window.h"
#include "app/report_dialog.h"
#include "app/settings_dialog.h"
#include "app/window_batch_display.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/posix_file_system.h"
#include "platform/terminal/status_line.h"
#include "platform/terminal/terminal_window_system.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

// The line is the program's name, the caption and then the text. With nobody to press a button,
// kIdOk is returned without waiting for input.
TEST(TerminalWindows, MessageBoxPrintsCaptionAndTextAndReturnsAtOnce) {
  std::ostringstream out;
  TerminalWindowSystem windows("pagelark", out);
  EXPECT_EQ(
      windows.message_boxes().Show("プロセスの作成に失敗しました", "エラー", MessageIcon::kError),
      kIdOk);
  EXPECT_EQ(out.str(), "pagelark: エラー: プロセスの作成に失敗しました\n");
}

TEST(TerminalWindows, ProgressPrintsOneLineAndReportPrintsTheReport) {
  std::ostringstream out;
  TerminalWindowSystem windows("pagelark", out);
  ProgressWindow progress(windows);
  ASSERT_TRUE(progress.CreateOnDesktop());
  EXPECT_EQ(out.str(), "") << "created hidden";
  progress.ShowWindow(true);
  // Showing the notice again while it is shown prints no second line, and neither hiding nor
  // destroying it prints anything.
  progress.ShowWindow(true);
  progress.ShowWindow(false);
  progress.DestroyWindow();
  EXPECT_EQ(out.str(), "Pagelark: 現在変換作業中です...\n");

  // Emptied so that the next comparison sees the report alone.
  out.str("");
  ReportDialog report(windows);
  report.ReportText = "a.pdf の変換中に警告メッセージが出力されました\r\n----\r\nwarn\r\n====\r\n";
  const std::string before = report.ReportText;
  // The dialog returns at once with kIdCancel. Each "\r\n" is printed as "\n", but ReportText
  // itself keeps its line ends.
  EXPECT_EQ(report.DoModal(), kIdCancel);
  EXPECT_EQ(out.str(),
            "Pagelark - 変換中にエラーが発生しました\n"
            "a.pdf の変換中に警告メッセージが出力されました\n----\nwarn\n====\n");
  EXPECT_EQ(report.ReportText, before);
}

TEST(TerminalWindows, BatchShowsTheNoticeOnceAndThenTheReport) {
  std::ostringstream out;
  TerminalWindowSystem windows("pagelark", out);
  WindowBatchDisplay display(windows);
  display.ShowProgress();
  display.Pump();
  display.Pump();
  display.HideProgress();
  EXPECT_EQ(out.str(), "Pagelark: 現在変換作業中です...\n");
  display.ShowReport("a.pdf の変換中にエラーメッセージが出力されました\r\nbroken\r\n",
                     [] { return true; });
  EXPECT_EQ(out.str(),
            "Pagelark: 現在変換作業中です...\nPagelark - 変換中にエラーが発生しました\n"
            "a.pdf の変換中にエラーメッセージが出力されました\nbroken\n");
}

// A batch of two inputs, with progress told, a message in between and a
// report after, as each kind of standard error shows it.
TEST(TerminalWindows, BatchProgressAsEachKindOfStandardErrorShowsIt) {
  struct Case {
    bool terminal;
    std::string shown;
  } cases[] = {
      // A file or a pipe: the one notice line, as ever.
      {false,
       "Pagelark: 現在変換作業中です...\n"
       "pagelark: エラー: プロセスの作成に失敗しました\n"
       "Pagelark - 変換中にエラーが発生しました\nbroken\n"},
      // A terminal: the line is rewritten when what it says changes,
      // clears what a longer name left, steps aside for a message and ends
      // before the report.
      {true,
       "Pagelark: 現在変換作業中です...\n"
       "[1/2] in/a-longer-name.pdf"
       "\r\x1b[K[1/2] in/a-longer-name.pdf  3/40 ページ"
       "\r\x1b[K[2/2] in/b.pdf  3/40 ページ"
       "\r\x1b[Kpagelark: エラー: プロセスの作成に失敗しました\n[2/2] in/b.pdf  3/40 ページ"
       "\r\x1b[K[2/2] in/b.pdf  40/40 ページ  残り約 10 秒"
       "\n"
       "Pagelark - 変換中にエラーが発生しました\nbroken\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    std::ostringstream out;
    TerminalWindowSystem windows("pagelark", out, c.terminal, [] { return 80; });
    WindowBatchDisplay display(windows);
    display.ShowProgress();
    display.StartingInput(0, 2, "in/a-longer-name.pdf");
    display.Progress({.inputs = 2});  // nothing known yet: nothing to add
    display.Pump();
    const BatchProgress pages{.inputs = 2, .pages_done = 3, .pages_known = 40, .per_mille = 37};
    display.Progress(pages);
    display.Progress(pages);
    display.StartingInput(1, 2, "in/b.pdf");
    windows.message_boxes().Show("プロセスの作成に失敗しました", "エラー", MessageIcon::kError);
    display.Progress({.inputs_done = 1,
                      .inputs = 2,
                      .pages_done = 40,
                      .pages_known = 40,
                      .per_mille = 500,
                      .seconds_left = 12});
    EXPECT_FALSE(display.StopRequested()) << "a terminal stops a batch by its signals only";
    display.HideProgress();
    display.ShowReport("broken\r\n", [] { return true; });
    EXPECT_EQ(out.str(), c.shown) << c.terminal;
  }
}

// The status line never wraps (a wrapped line cannot be rewritten) and
// never passes a control character to the terminal.
TEST(TerminalWindows, StatusTextFitsTheTerminalAndShowsNoControlCharacters) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  struct Case {
    std::string name;
    int columns;
    std::string shown;
    std::string progress = "";
  } cases[] = {
      {"in/a.pdf", 0, "[3/20] in/a.pdf"},
      {"in/a.pdf", 80, "[3/20] in/a.pdf"},
      // 19 columns of 20: 7 for "[3/20] ", "..." and the name's last 9.
      {"/home/user/reports/a.pdf", 20, "[3/20] ...rts/a.pdf"},
      // Japanese characters take two columns each and are never split.
      {"/資料/報告書一覧表.pdf", 20, "[3/20] ...覧表.pdf"},
      {"/資料/報告書一覧表.pdf", 21, "[3/20] ...一覧表.pdf"},
      {"in/\x1b]0;title\x07\r\n.pdf", 0, "[3/20] in/?]0;title???.pdf"},
      {"in/\xc2\x9b"
       "2J\x7f.pdf",
       0, "[3/20] in/?2J?.pdf"},
      // The progress after the name, two blanks apart (27 columns of it),
      // the name cut to leave it room: 7 + 3 + 9 + 2 + 27 = 48 of 49.
      {"in/a.pdf", 0, "[3/20] in/a.pdf  120/352 ページ  残り約 1 分",
       "120/352 ページ  残り約 1 分"},
      {"in/a.pdf", 45, "[3/20] in/a.pdf  120/352 ページ  残り約 1 分",
       "120/352 ページ  残り約 1 分"},
      {"/home/user/reports/a.pdf", 49, "[3/20] ...rts/a.pdf  120/352 ページ  残り約 1 分",
       "120/352 ページ  残り約 1 分"},
      // Where the name would keep nothing beside the cut, the progress goes.
      {"/home/user/reports/a.pdf", 30, "[3/20] .../user/reports/a.pdf",
       "120/352 ページ  残り約 1 分"},
      {"in/a.pdf", 44, "[3/20] in/a.pdf", "120/352 ページ  残り約 1 分"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    EXPECT_EQ(StatusText(2, 20, c.name, c.columns, c.progress), c.shown)
        << c.name << " in " << c.columns;
  }
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(TerminalWindows, WebPagesAreNamedAndTheFolderBrowserCancels) {
  std::ostringstream out;
  TerminalWindowSystem windows("pagelark", out);
  // The address is only printed, for the user to open.
  windows.OpenWebPage("https://www.ghostscript.com/");
  EXPECT_EQ(out.str(), "pagelark: https://www.ghostscript.com/\n");
  // Nothing is chosen, not even the starting folder that was passed in.
  EXPECT_EQ(windows.BrowseForFolder("出力先を選択...", "/tmp"), std::nullopt);
}

TEST(TerminalWindows, SettingsDialogPrintsTheStoredSettingsAndWhereTheyAreKept) {
  testing::TempDir dir;
  PosixFileSystem files;
  const std::string hive = dir / "settings.reg";
  // The values are hexadecimal: 0000012c is 300, shown as the resolution in dpi, and format 3 is
  // shown as PNG.
  testing::WriteFile(hive,
                     "REGEDIT4\n[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n"
                     "\"DPI\"=dword:0000012c\n\"FORMAT\"=dword:00000003\n\"OUTPUT\"=\"/img\"\n");
  FileRegistry registry(files, hive, "", {});
  SettingsStore store(registry, PathStyle::Posix);
  std::ostringstream out;
  TerminalWindowSystem windows("pagelark", out);
  SettingsDialog dialog(windows, store, hive, PathStyle::Posix);
  EXPECT_EQ(dialog.DoModal(), kIdCancel);
  EXPECT_EQ(out.str(),
            "Pagelark の設定 (" + hive + ")\n出力解像度: 300 dpi\n出力形式: PNG\n出力先: /img\n");

  // The same store now reads a rewritten file. The resolution and format are missing, so they show
  // as 0 and none and not as the earlier values; "-" as the output means the folder of the source
  // file.
  testing::WriteFile(hive,
                     "REGEDIT4\n[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n"
                     "\"OUTPUT\"=\"-\"\n");
  out.str("");
  SettingsDialog(windows, store, hive, PathStyle::Posix).DoModal();
  EXPECT_EQ(out.str(), "Pagelark の設定 (" + hive +
                           ")\n出力解像度: 0 dpi\n出力形式: (なし)\n出力先: "
                           "元ファイルと同じフォルダに出力する\n");
}

}  // namespace
}  // namespace pagelark
