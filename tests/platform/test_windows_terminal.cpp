// The terminal forms of the windows, for machines without a display.
#include <gtest/gtest.h>

#include <sstream>

#include "app/progress_window.h"
#include "app/report_dialog.h"
#include "app/settings_dialog.h"
#include "app/window_batch_display.h"
#include "platform/posix/file_registry.h"
#include "platform/posix/posix_file_system.h"
#include "platform/terminal/terminal_window_system.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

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
  progress.ShowWindow(true);
  progress.ShowWindow(false);
  progress.DestroyWindow();
  EXPECT_EQ(out.str(), "Pagelark: 現在変換作業中です...\n");

  out.str("");
  ReportDialog report(windows);
  report.ReportText = "a.pdf の変換中に警告メッセージが出力されました\r\n----\r\nwarn\r\n====\r\n";
  const std::string before = report.ReportText;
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
  display.ShowReport("a.pdf の変換中にエラーメッセージが出力されました\r\nbroken\r\n");
  EXPECT_EQ(out.str(),
            "Pagelark: 現在変換作業中です...\nPagelark - 変換中にエラーが発生しました\n"
            "a.pdf の変換中にエラーメッセージが出力されました\nbroken\n");
}

TEST(TerminalWindows, WebPagesAreNamedAndTheFolderBrowserCancels) {
  std::ostringstream out;
  TerminalWindowSystem windows("pagelark", out);
  windows.OpenWebPage("https://www.ghostscript.com/");
  EXPECT_EQ(out.str(), "pagelark: https://www.ghostscript.com/\n");
  EXPECT_EQ(windows.BrowseForFolder("出力先を選択...", "/tmp"), std::nullopt);
}

TEST(TerminalWindows, SettingsDialogPrintsTheStoredSettingsAndWhereTheyAreKept) {
  testing::TempDir dir;
  PosixFileSystem files;
  const std::string hive = dir / "settings.reg";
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
