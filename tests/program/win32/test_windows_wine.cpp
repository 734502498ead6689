// pagelark.exe's windows on a virtual display under Wine: the settings
// dialog made from its template, OK storing and Cancel not, the refusal of
// a resolution that is no number, the progress notice and the report. Each
// window is saved as a picture in the build's screenshots folder.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/program/win32/program_wine_fixture.h"
// After windows.h, which it needs.
#include <commctrl.h>

namespace pagelark::testing::win32 {
namespace {

using PagelarkWindows = ProgramUnderWine;

constexpr int kResolutionField = 1000;
constexpr int kFormatList = 1001;
constexpr int kFolderField = 1002;
constexpr int kSpecifiedFolderButton = 1005;
constexpr int kBrowseButton = 1006;
constexpr int kReportField = 1007;
constexpr int kProgressBar = 1008;
constexpr int kCounts = 1009;
constexpr int kStopButton = 1010;

std::wstring ControlText(HWND dialog, int id) {
  wchar_t text[4096] = {};
  GetDlgItemTextW(dialog, id, text, 4096);
  return text;
}

void Click(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Waits for the program's window and gives it time to paint.
HWND Shown(HANDLE process, const std::string& caption, const std::string& child_text = "") {
  HWND window = WaitForWindow(GetProcessId(process), Wide(caption), Wide(child_text));
  if (window != nullptr) Sleep(700);
  return window;
}

TEST_F(PagelarkWindows, SettingsDialogShowsTheStoredValuesAndOkStoresThem) {
  HANDLE process = Start({});
  ASSERT_NE(process, nullptr);
  HWND dialog = Shown(process, "Pagelark の設定");
  ASSERT_NE(dialog, nullptr) << "no settings dialog";
  EXPECT_TRUE(SaveWindowPicture(dialog, Screenshot(L"wine-settings.png")));
  // The first run's values: 200 dpi, JPEG, next to each input.
  EXPECT_EQ(ControlText(dialog, kResolutionField), L"200");
  EXPECT_EQ(SendDlgItemMessageW(dialog, kFormatList, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendDlgItemMessageW(dialog, kFormatList, CB_GETCOUNT, 0, 0), 4);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kFolderField)));
  const std::vector<std::wstring> texts = ChildTexts(dialog);
  for (const char* text : {"出力解像度", "出力形式", "出力先", "元ファイルと同じフォルダに出力する",
                           "キャンセル", "GPL Ghostscript の Web ページを開きます"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), Wide(text)), texts.end()) << text;
  }

  SetDlgItemTextW(dialog, kResolutionField, L"300");
  SendDlgItemMessageW(dialog, kFormatList, CB_SETCURSEL, 3, 0);
  Click(dialog, kSpecifiedFolderButton);
  Sleep(300);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kFolderField)));
  SetDlgItemTextW(dialog, kFolderField, L"C:\\images");
  Click(dialog, IDOK);
  EXPECT_EQ(Finish(process), 0u);
  const std::string settings = QuerySettings();
  EXPECT_NE(settings.find("DPI    REG_DWORD    0x12c"), std::string::npos) << settings;
  EXPECT_NE(settings.find("FORMAT    REG_DWORD    0x4"), std::string::npos) << settings;
  EXPECT_NE(settings.find("OUTPUT    REG_SZ    C:\\images"), std::string::npos) << settings;
}

// The shell's folder browser opens on the specified folder; confirming it
// puts that folder in the field, cancelling changes nothing.
TEST_F(PagelarkWindows, FolderBrowserStartsAtTheSpecifiedFolder) {
  HANDLE process = Start({});
  ASSERT_NE(process, nullptr);
  HWND dialog = Shown(process, "Pagelark の設定");
  ASSERT_NE(dialog, nullptr);
  Click(dialog, kSpecifiedFolderButton);
  SetDlgItemTextW(dialog, kFolderField, L"C:\\windows");
  Click(dialog, kBrowseButton);
  HWND browser = Shown(process, "", "出力先を選択...");
  ASSERT_NE(browser, nullptr) << "no folder browser";
  SaveWindowPicture(browser, Screenshot(L"wine-folder-browser.png"));
  PostMessageW(browser, WM_COMMAND, IDCANCEL, 0);
  Sleep(700);
  EXPECT_EQ(ControlText(dialog, kFolderField), L"C:\\windows");

  // Typed in other letters: what comes back is the shell's own spelling of
  // the folder it was told to select.
  SetDlgItemTextW(dialog, kFolderField, L"c:\\WINDOWS\\SYSTEM32");
  Click(dialog, kBrowseButton);
  browser = Shown(process, "", "出力先を選択...");
  ASSERT_NE(browser, nullptr);
  PostMessageW(browser, WM_COMMAND, IDOK, 0);
  Sleep(700);
  EXPECT_EQ(ControlText(dialog, kFolderField), L"C:\\windows\\system32");

  // Typed with "/": the browser selects the same folder.
  SetDlgItemTextW(dialog, kFolderField, L"c:/WINDOWS/Fonts");
  Click(dialog, kBrowseButton);
  browser = Shown(process, "", "出力先を選択...");
  ASSERT_NE(browser, nullptr);
  PostMessageW(browser, WM_COMMAND, IDOK, 0);
  Sleep(700);
  EXPECT_EQ(ControlText(dialog, kFolderField), L"C:\\windows\\Fonts");
  Click(dialog, IDCANCEL);
  EXPECT_EQ(Finish(process), 0u);
}

TEST_F(PagelarkWindows, CancelStoresNothing) {
  HANDLE process = Start({});
  ASSERT_NE(process, nullptr);
  HWND dialog = Shown(process, "Pagelark の設定");
  ASSERT_NE(dialog, nullptr);
  SetDlgItemTextW(dialog, kResolutionField, L"600");
  Click(dialog, IDCANCEL);
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_NE(QuerySettings().find("DPI    REG_DWORD    0xc8"), std::string::npos);
}

TEST_F(PagelarkWindows, ResolutionThatIsNoNumberIsRefusedAndTheDialogStays) {
  HANDLE process = Start({});
  ASSERT_NE(process, nullptr);
  HWND dialog = Shown(process, "Pagelark の設定");
  ASSERT_NE(dialog, nullptr);
  SetDlgItemTextW(dialog, kResolutionField, L"12abc");
  Click(dialog, IDOK);
  // The box's caption is the program's title: the executable's name.
  HWND box = Shown(process, "pagelark", "整数を入力してください。");
  ASSERT_NE(box, nullptr) << "no refusal";
  SaveWindowPicture(box, Screenshot(L"wine-integer-required.png"));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  Sleep(500);
  EXPECT_TRUE(IsWindow(dialog)) << "the dialog closed";
  Click(dialog, IDCANCEL);
  EXPECT_EQ(Finish(process), 0u);
  EXPECT_NE(QuerySettings().find("DPI    REG_DWORD    0xc8"), std::string::npos);
}

TEST_F(PagelarkWindows, ProgressNoticeWhileConvertingThenTheReport) {
  Input(L"slow.pdf", "stderr Warning: one odd thing\\n\nsleep 3000\npages 1");
  HANDLE process = Start({L"slow.pdf"});
  ASSERT_NE(process, nullptr);
  HWND notice = Shown(process, "", "現在変換作業中です...");
  ASSERT_NE(notice, nullptr) << "no progress notice";
  EXPECT_TRUE(SaveWindowPicture(notice, Screenshot(L"wine-progress.png")));
  RECT rect;
  GetWindowRect(notice, &rect);
  // Centred on the 1280 x 1024 screen, as the desktop's halves give it.
  EXPECT_EQ(rect.left, (1280 - (rect.right - rect.left)) / 2);
  EXPECT_EQ(rect.top, (1024 - (rect.bottom - rect.top)) / 2);
  EXPECT_TRUE(GetWindowLongW(notice, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // The stop button is no default button and holds no focus that a key
  // would press it by.
  HWND stop = GetDlgItem(notice, kStopButton);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(ControlText(notice, kStopButton), L"中止");
  EXPECT_EQ(GetWindowLongW(stop, GWL_STYLE) & (BS_TYPEMASK | WS_TABSTOP), BS_PUSHBUTTON);
  GUITHREADINFO thread = {sizeof thread};
  ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(notice, nullptr), &thread));
  EXPECT_NE(thread.hwndFocus, stop);
  // A close request, Enter and Esc change nothing: only the batch removes it.
  PostMessageW(notice, WM_CLOSE, 0, 0);
  PostMessageW(notice, WM_COMMAND, IDOK, 0);
  PostMessageW(notice, WM_COMMAND, IDCANCEL, 0);
  for (UINT key : {VK_RETURN, VK_ESCAPE, VK_SPACE}) {
    HWND focused = thread.hwndFocus != nullptr ? thread.hwndFocus : notice;
    PostMessageW(focused, WM_KEYDOWN, key, 0);
    PostMessageW(focused, WM_KEYUP, key, 0xC0000001);
  }
  Sleep(700);
  EXPECT_TRUE(IsWindowVisible(notice)) << "the notice closed during the batch";
  EXPECT_TRUE(IsWindowEnabled(stop)) << "no key pressed the stop button";

  HWND report = Shown(process, "Pagelark - 変換中にエラーが発生しました");
  ASSERT_NE(report, nullptr) << "no report";
  EXPECT_TRUE(SaveWindowPicture(report, Screenshot(L"wine-report.png")));
  EXPECT_FALSE(IsWindow(notice)) << "the notice outlived the batch";
  const std::string text = Utf8(ControlText(report, kReportField));
  EXPECT_NE(text.find("slow.pdf の変換中に警告メッセージが出力されました\r\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Warning: one odd thing\r\n"), std::string::npos) << text;
  Click(report, IDOK);
  EXPECT_EQ(Finish(process), 0u);
}

// The progress bar's position, read from the control by its own message.
int BarPosition(HWND notice) {
  return static_cast<int>(SendDlgItemMessageW(notice, kProgressBar, PBM_GETPOS, 0, 0));
}

// Waits, up to a minute, until the bar reaches at least position, checking
// on the way that it never goes back and is never full while the notice is
// up; false when it does not get there.
bool WaitForBar(HWND notice, int position, int& last) {
  for (int attempt = 0; attempt < 1200 && IsWindow(notice); ++attempt) {
    const int now = BarPosition(notice);
    EXPECT_GE(now, last) << "the bar went back";
    EXPECT_LT(now, 1000) << "full before the batch is done";
    last = std::max(last, now);
    if (now >= position) return true;
    Sleep(50);
  }
  return false;
}

// Early, midway and near the end of a long batch: the bar (its range the
// program's thousandths) moves on, never back, and the counts with it.
TEST_F(PagelarkWindows, ProgressNoticeShowsTheBatchMovingOn) {
  WriteFile(dir_ / L"in\\long.pdf", "%PDF-1.4\n#!fake-gs\npage-ms 150\npdf-pages 60\n");
  Input(L"b.ps", "pages 1");
  HANDLE process = Start({L"-JOBS", L"1", L"long.pdf", L"b.ps"});
  ASSERT_NE(process, nullptr);
  HWND notice = Shown(process, "", "現在変換作業中です...");
  ASSERT_NE(notice, nullptr) << "no progress notice";
  EXPECT_EQ(SendDlgItemMessageW(notice, kProgressBar, PBM_GETRANGE, FALSE, 0), 1000);
  struct Stage {
    const wchar_t* picture;
    int position;  // long.pdf is half the batch: 60 pages to 500
  } stages[] = {{L"wine-notice-early.png", 30},
                {L"wine-notice-midway.png", 250},
                {L"wine-notice-late.png", 450}};
  std::vector<std::wstring> counts;
  int last = 0;
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.position);
    ASSERT_TRUE(WaitForBar(notice, stage.position, last));
    counts.push_back(ControlText(notice, kCounts));
    Sleep(300);  // painted
    EXPECT_TRUE(SaveWindowPicture(notice, Screenshot(stage.picture)));
  }
  EXPECT_EQ(counts[0].rfind(L"0 / 2 ファイル　", 0), 0u) << Utf8(counts[0]);
  EXPECT_NE(counts[0].find(L" / 60 ページ"), std::wstring::npos) << Utf8(counts[0]);
  EXPECT_NE(counts[0], counts[1]);
  EXPECT_NE(counts[1], counts[2]);
  EXPECT_EQ(Finish(process, 60000), 0u);
  EXPECT_TRUE(Exists(In(L"long_060.jpg")));
}

// The stop button ends the batch as Ctrl+C would, and the report opens: the
// run under way ends, nothing of it is published and its staging folder
// goes, the inputs ended or not started get their blocks, the log has
// every block, and the exit code is 3.
TEST_F(PagelarkWindows, TheNoticesButtonStopsTheBatchAndTheReportOpens) {
  Input(L"warns.pdf", "stderr Warning: one odd thing\\n\npages 1");
  WriteFile(dir_ / L"in\\long.pdf", "%PDF-1.4\n#!fake-gs\npage-ms 200\npdf-pages 100\n");
  Input(L"later.pdf", "pages 1");
  HANDLE process =
      Start({L"-JOBS", L"1", L"-LOG", L"run.log", L"warns.pdf", L"long.pdf", L"later.pdf"});
  ASSERT_NE(process, nullptr);
  HWND notice = Shown(process, "", "現在変換作業中です...");
  ASSERT_NE(notice, nullptr) << "no progress notice";
  int last = 0;
  ASSERT_TRUE(WaitForBar(notice, 340, last)) << "the long run under way";
  Click(notice, kStopButton);
  HWND report = Shown(process, "Pagelark - 変換中にエラーが発生しました");
  ASSERT_NE(report, nullptr) << "no report";
  EXPECT_TRUE(SaveWindowPicture(report, Screenshot(L"wine-report-after-stop.png")));
  const std::string ended = " の変換中にエラーメッセージが出力されました\r\n" +
                            std::string(80, '-') + "\r\n変換を中断しました\r\n";
  const std::string text = Utf8(ControlText(report, kReportField));
  EXPECT_NE(text.find("long.pdf" + ended), std::string::npos) << text;
  Click(report, IDOK);
  EXPECT_EQ(Finish(process), 3u);

  const std::string log = FromSystem(ReadFile(In(L"run.log")));
  EXPECT_NE(log.find("warns.pdf の変換中に警告メッセージが出力されました\r\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("long.pdf" + ended), std::string::npos) << log;
  EXPECT_NE(log.find("later.pdf" + ended), std::string::npos) << log;
  std::vector<std::wstring> names = ListFolder(dir_ / L"in");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"later.pdf", L"long.pdf", L"run.log", L"warns.pdf",
                                              L"warns_001.jpg"}))
      << "nothing of the ended runs, and no staging folder";
}

}  // namespace
}  // namespace pagelark::testing::win32
