// pagelark.exe end to end under Wine: every exit code, the images, the log
// record, and the first run's settings in the registry.
#include <gtest/gtest.h>

#include "tests/program/win32/program_wine_fixture.h"

namespace pagelark::testing::win32 {
namespace {

using PagelarkExe = ProgramUnderWine;

TEST_F(PagelarkExe, ConvertsAndLogsExitZero) {
  Input(L"a.pdf", "pages 2");
  const Ran ran = Run({L"-quiet", L"-log", L"run.log", L"-format", L"png", L"a.pdf"});
  EXPECT_EQ(ran.exit_code, 0u) << ran.output;
  EXPECT_TRUE(Exists(In(L"a_001.png")));
  EXPECT_TRUE(Exists(In(L"a_002.png")));
  EXPECT_FALSE(Exists(In(L"a_003.png")));
  // The command line after the program's name as typed, then an empty report.
  EXPECT_EQ(ReadFile(In(L"run.log")), "-quiet -log run.log -format png a.pdf\r\n");
}

TEST_F(PagelarkExe, FirstRunSeedsTheRegistry) {
  Input(L"a.pdf", "pages 1");
  ASSERT_EQ(Run({L"-quiet", L"a.pdf"}).exit_code, 0u);
  const std::string settings = QuerySettings();
  EXPECT_NE(settings.find("DPI    REG_DWORD    0xc8"), std::string::npos) << settings;
  EXPECT_NE(settings.find("FORMAT    REG_DWORD    0x2"), std::string::npos) << settings;
  EXPECT_NE(settings.find("OUTPUT    REG_SZ    -"), std::string::npos) << settings;
  // The stored format (JPEG) applied.
  EXPECT_TRUE(Exists(In(L"a_001.jpg")));
}

TEST_F(PagelarkExe, FailedConversionIsExitThreeAndLogged) {
  Input(L"good.pdf", "pages 1");
  Input(L"bad.pdf", "stderr Error: /undefined in foo\\n\nexit 1");
  const Ran ran = Run({L"-quiet", L"-log", L"C:\\run.log", L"good.pdf", L"bad.pdf", L"none.pdf"});
  EXPECT_EQ(ran.exit_code, 3u) << ran.output;
  const std::string log = FromSystem(ReadFile(L"C:\\run.log"));
  DeleteFileW(L"C:\\run.log");
  EXPECT_EQ(log.rfind("-quiet -log C:\\run.log good.pdf bad.pdf none.pdf\r\n", 0), 0u) << log;
  // A report nobody was shown keeps its single line feeds.
  EXPECT_NE(log.find("\nbad.pdf の変換中にエラーメッセージが出力されました\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("Error: /undefined in foo\n"), std::string::npos);
  EXPECT_NE(log.find("none.pdf の変換中にエラーメッセージが出力されました\n"), std::string::npos);
  EXPECT_NE(log.find("変換対象のファイルが存在しません"), std::string::npos);
}

TEST_F(PagelarkExe, DamagedPageFailsTheBatch) {
  Input(L"a.pdf", "stderr File did not complete the page properly and may be damaged.\\n\npages 1");
  EXPECT_EQ(Run({L"-quiet", L"a.pdf"}).exit_code, 3u);
}

TEST_F(PagelarkExe, JapaneseNamesConvert) {
  if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
  Input(L"\x8868 \x5165\x529B.pdf", "pages 1");  // 表 入力.pdf
  // 出力, made by the batch
  const Ran ran = Run({L"-quiet", L"-format", L"bmp", L"-output", dir_ / L"\x51FA\x529B",
                       L"\x8868 \x5165\x529B.pdf"});
  EXPECT_EQ(ran.exit_code, 0u) << ran.output;
  EXPECT_TRUE(Exists(dir_ / L"\x51FA\x529B\\\x8868 \x5165\x529B_001.bmp"));
}

// "/" for "\\", as Windows, Explorer's paste and scripts write paths: the
// same images beside each input, the same log, the same same-name rule.
std::wstring WithSlashes(std::wstring path) {
  for (wchar_t& c : path) c = c == L'\\' ? L'/' : c;
  return path;
}

TEST_F(PagelarkExe, SlashesAndMixedSeparatorsMeanWhatBackslashesMean) {
  MakeDirs(In(L"sub\\deep"));
  Input(L"sub\\x.pdf", "pages 2");
  Input(L"sub\\deep\\y.pdf", "pages 1");
  Input(L"sub\\z.pdf", "pages 1");
  // Relative, absolute ("C:/..."), and both kinds in one.
  const std::wstring absolute = WithSlashes(In(L"sub\\deep\\y.pdf"));
  const std::wstring mixed = In(L"sub") + L"/z.pdf";
  const Ran ran = Run({L"-quiet", L"-log", WithSlashes(dir_ / L"logs.txt"), L"-format", L"png",
                       L"sub/x.pdf", absolute, mixed});
  EXPECT_EQ(ran.exit_code, 0u) << FromSystem(ran.output);
  for (const wchar_t* image :
       {L"sub\\x_001.png", L"sub\\x_002.png", L"sub\\deep\\y_001.png", L"sub\\z_001.png"}) {
    EXPECT_TRUE(Exists(In(image))) << Utf8(image);
  }
  EXPECT_TRUE(NamesStartingWith(In(L"sub"), L".pagelark-").empty());
  EXPECT_EQ(FromSystem(ReadFile(dir_ / L"logs.txt")),
            "-quiet -log " + Utf8(WithSlashes(dir_ / L"logs.txt")) + " -format png sub/x.pdf " +
                Utf8(absolute) + " " + Utf8(mixed) + "\r\n");

  // -OUTPUT with "/", made when missing, folders and all.
  const std::wstring output = WithSlashes(dir_ / L"out\\png");
  ASSERT_EQ(Run({L"-quiet", L"-format", L"png", L"-output", output + L"/", L"sub/x.pdf"}).exit_code,
            0u);
  EXPECT_TRUE(Exists(dir_ / L"out\\png\\x_001.png"));

  // One file written two ways is one input's images: the second is refused.
  const Ran twice = Run({L"-quiet", L"-log", L"twice.log", L"sub/x.pdf", L"sub\\x.pdf"});
  EXPECT_EQ(twice.exit_code, 3u) << FromSystem(twice.output);
  const std::string log = FromSystem(ReadFile(In(L"twice.log")));
  EXPECT_NE(log.find("sub\\x.pdf の変換中にエラーメッセージが出力されました\n"), std::string::npos)
      << log;
  EXPECT_NE(
      log.find("同じ名前の画像をこのバッチで先に書いた入力があるため、変換しません: sub/x.pdf"),
      std::string::npos)
      << log;
}

// A network share written with "/" where Windows takes one: the images
// beside the input on the share, in an -OUTPUT folder there, and in the
// stored folder written "//localhost/...". (On the command line an
// argument that begins with "/" is an option, as one beginning with "-" is.)
TEST_F(PagelarkExe, NetworkPathsWithSlashes) {
  MakeDirs(dir_ / L"shared");
  const std::wstring share = MapShare(dir_ / L"shared", L"pagelark");
  if (share.empty()) GTEST_SKIP() << "no share could be made";
  WriteFile(share + L"\\x.pdf", "#!fake-gs\npages 1\n");
  const Ran beside = Run({L"-quiet", L"-format", L"png", share + L"/x.pdf"});
  const Ran output =
      Run({L"-quiet", L"-format", L"png", L"-output", share + L"/out/", share + L"/x.pdf"});
  SetStringValue(HKEY_CURRENT_USER, kSettingsKey, L"OUTPUT", WithSlashes(share) + L"/stored");
  const Ran stored = Run({L"-quiet", L"-format", L"png", share + L"\\x.pdf"});
  UnmapShare(L"pagelark");
  EXPECT_EQ(beside.exit_code, 0u) << FromSystem(beside.output);
  EXPECT_EQ(output.exit_code, 0u) << FromSystem(output.output);
  EXPECT_EQ(stored.exit_code, 0u) << FromSystem(stored.output);
  EXPECT_TRUE(Exists(dir_ / L"shared\\x_001.png"));
  EXPECT_TRUE(Exists(dir_ / L"shared\\out\\x_001.png"));
  EXPECT_TRUE(Exists(dir_ / L"shared\\stored\\x_001.png"));
}

TEST_F(PagelarkExe, StoredFolderWithSlashes) {
  Input(L"a.pdf", "pages 1");
  const std::wstring output = WithSlashes(dir_ / L"stored\\img");
  SetStringValue(HKEY_CURRENT_USER, kSettingsKey, L"OUTPUT", output);
  ASSERT_EQ(Run({L"-quiet", L"a.pdf"}).exit_code, 0u);
  EXPECT_TRUE(Exists(dir_ / L"stored\\img\\a_001.jpg"));
}

// Windows shows start-up errors in a box that waits: the test reads it,
// keeps a picture of it and presses OK.
std::vector<std::wstring> DismissBox(HANDLE process, const std::wstring& caption,
                                     const std::wstring& picture) {
  HWND box = WaitForWindow(GetProcessId(process), caption, L"");
  if (box == nullptr) return {};
  if (!picture.empty()) {
    Sleep(300);  // painted
    SaveWindowPicture(box, picture);
  }
  std::vector<std::wstring> texts = ChildTexts(box);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return texts;
}

bool HasText(const std::vector<std::wstring>& texts, const std::string& utf8) {
  for (const std::wstring& text : texts) {
    if (Utf8(text).find(utf8) != std::string::npos) return true;
  }
  return false;
}

TEST_F(PagelarkExe, CommandLineErrorIsExitTwo) {
  Input(L"a.pdf", "pages 1");
  HANDLE process = Start({L"-zoom", L"a.pdf"});
  ASSERT_NE(process, nullptr);
  const std::vector<std::wstring> texts =
      DismissBox(process, Wide("起動エラー"), Screenshot(L"wine-parameter-error.png"));
  EXPECT_TRUE(HasText(texts, "起動パラメータの書式が間違っています"));
  EXPECT_EQ(Finish(process), 2u);
  EXPECT_FALSE(Exists(In(L"a_001.jpg")));
  // Standard error names --help in the code page, converted once.
  EXPECT_EQ(ReadFile(dir_ / L"output.txt"),
            ToSystem("pagelark: 使い方は pagelark --help で表示されます\r\n"));
}

TEST_F(PagelarkExe, NameOutsideTheCodePageIsRefusedWithItsReason) {
  if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
  Input(L"\xD55C.pdf", "pages 1");  // Hangul: no character of code page 932
  HANDLE process = Start({L"-quiet", L"\xD55C.pdf"});
  ASSERT_NE(process, nullptr);
  const std::vector<std::wstring> texts =
      DismissBox(process, Wide("起動エラー"), Screenshot(L"wine-name-refused.png"));
  EXPECT_TRUE(HasText(texts, "コードページ (932) で表せない文字"))
      << Utf8(texts.empty() ? L"" : texts.back());
  EXPECT_EQ(Finish(process), 2u);
  EXPECT_FALSE(Exists(In(L"\xD55C_001.jpg")));
}

// They answer on standard output and touch nothing: no settings are
// written and Ghostscript is not looked for.
TEST_F(PagelarkExe, HelpAndVersionAnswerOnStandardOutput) {
  DeleteKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Artifex");
  const Ran help = Run({L"--help"});
  EXPECT_EQ(help.exit_code, 0u);
  const std::string usage = FromSystem(help.output);
  EXPECT_EQ(usage.rfind("使い方: pagelark", 0), 0u) << usage;
  EXPECT_NE(usage.find("設定の保存先: HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark"),
            std::string::npos)
      << usage;
  // Windows has no signals to end Ghostscript by.
  EXPECT_NE(usage.find("3  変換に失敗した (Ghostscript のエラーによる終了、"), std::string::npos)
      << usage;
  EXPECT_EQ(usage.find("シグナル"), std::string::npos) << usage;
  const Ran version = Run({L"-quiet", L"--version"});
  EXPECT_EQ(version.exit_code, 0u);
  EXPECT_EQ(version.output.rfind("Pagelark ", 0), 0u) << version.output;
  EXPECT_EQ(QuerySettings().find("DPI"), std::string::npos) << "settings were written";
}

// A GUI program started without standard output (from the shell, a
// shortcut) shows the answer instead of saying nothing.
TEST_F(PagelarkExe, VersionWithoutStandardOutputIsShownInABox) {
  std::wstring line = CommandLineOf({ProgramPath(), L"--version"});
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // and none of them
  PROCESS_INFORMATION started = {};
  ASSERT_TRUE(CreateProcessW(ProgramPath().c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, &startup, &started));
  CloseHandle(started.hThread);
  HWND box = WaitForWindow(started.dwProcessId, L"pagelark", L"");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(HasText(ChildTexts(box), "Pagelark "));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(Finish(started.hProcess), 0u);
}

TEST_F(PagelarkExe, MissingGhostscriptIsExitOne) {
  DeleteKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Artifex");
  Input(L"a.pdf", "pages 1");
  HANDLE process = Start({L"-quiet", L"a.pdf"});
  ASSERT_NE(process, nullptr);
  const std::vector<std::wstring> texts =
      DismissBox(process, Wide("起動エラー"), Screenshot(L"wine-ghostscript-missing.png"));
  EXPECT_TRUE(HasText(texts, "GPL Ghostscript(32bit/64bit) がインストールされていません。"));
  EXPECT_EQ(Finish(process), 1u);
  // Why, on standard error, which the box cannot say.
  const std::string diagnostics = FromSystem(ReadFile(dir_ / L"output.txt"));
  EXPECT_NE(diagnostics.find("Ghostscript が登録されていません "
                             "(HKEY_LOCAL_MACHINE\\SOFTWARE\\Artifex\\GPL Ghostscript)"),
            std::string::npos)
      << diagnostics;
}

TEST_F(PagelarkExe, HighestVersionIsRunAndTheWorkFolderGoes) {
  SetStringValue(HKEY_LOCAL_MACHINE, std::wstring(kGhostscriptKey) + L"\\10.01", L"", dir_ / L"gs");
  SetStringValue(HKEY_LOCAL_MACHINE, std::wstring(kGhostscriptKey) + L"\\9.56", L"",
                 L"C:\\nowhere");
  const std::wstring record = dir_ / L"args.txt";
  Input(L"a.pdf", "record " + Utf8(record) + "\npages 1");
  EXPECT_EQ(Run({L"-quiet", L"-dpi", L"72", L"a.pdf"}).exit_code, 0u);
  const std::string arguments = ReadFile(record);
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  const std::string work = Utf8(temp) + "Pagelark";
  EXPECT_NE(arguments.find(Utf8(dir_ / L"gs\\bin\\gswin32c.exe") + "\n-dSAFER\n-dBATCH\n"),
            std::string::npos)
      << arguments;
  EXPECT_NE(arguments.find("\n-I" + work + "\n"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("\n-r72\n"), std::string::npos);
  // Ghostscript sees no name of the user's: the input is a handle it
  // inherited, the pages plain names in the run's staging folder, which is
  // its current folder and holds its temporary folder.
  EXPECT_NE(arguments.find("\n-sOutputFile=p_%03d.jpg\n"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("\n-f%handle%"), std::string::npos) << arguments;
  EXPECT_EQ(arguments.find(Utf8(In(L"a.pdf"))), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("\nTEMP=tmp\nTMP=tmp\ncwd=" + Utf8(In(L".pagelark-"))),
            std::string::npos)
      << arguments;
  EXPECT_FALSE(Exists(Wide(work))) << "the work folder was left behind";
}

// Instances started together share the work folder and the log: none
// removes the folder under another, and the log's records stay whole.
TEST_F(PagelarkExe, InstancesAtOnceShareTheWorkFolderAndTheLog) {
  constexpr int kInstances = 4;
  std::vector<HANDLE> running;
  for (int i = 0; i < kInstances; ++i) {
    const std::wstring name = L"in" + std::to_wstring(i) + L".pdf";
    // Each looks for the work folder's font map after the one before it has ended.
    Input(name, "stderr Warning: from " + Utf8(name) + "\\n\nsleep " +
                    std::to_string(200 + 400 * i) + "\ncheck-library\npages 1");
    running.push_back(StartProgram({ProgramPath(), L"-quiet", L"-log", L"shared.log", name}, {},
                                   dir_ / (L"output" + std::to_wstring(i) + L".txt"),
                                   dir_ / L"in"));
    ASSERT_NE(running.back(), nullptr);
  }
  for (HANDLE process : running) EXPECT_EQ(Finish(process), 0u);
  const std::string log = ReadFile(In(L"shared.log"));
  for (int i = 0; i < kInstances; ++i) {
    const std::string name = "in" + std::to_string(i) + ".pdf";
    EXPECT_NE(log.find("-quiet -log shared.log " + name + "\r\n" + name), std::string::npos) << log;
    EXPECT_NE(log.find("Warning: from " + name + "\n==="), std::string::npos) << log;
    EXPECT_TRUE(Exists(In(L"in" + std::to_wstring(i) + L"_001.jpg")));
  }
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  EXPECT_FALSE(Exists(std::wstring(temp) + L"Pagelark")) << "the last one out leaves it behind";
}

}  // namespace
}  // namespace pagelark::testing::win32
