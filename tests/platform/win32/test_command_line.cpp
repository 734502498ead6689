// Command lines by the C runtime's rules: what CommandLineToArgvW, and the
// child's own runtime, give back is exactly the vector.
#include "platform/win32/command_line.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include "core/runner.h"
#include "platform/win32/win32_process.h"
#include "tests/support/recording_ui.h"
#include "tests/support/win32/wine_support.h"

namespace pagelark::win32 {
namespace {

// Each entry strains one quoting rule: blanks, no text at all, quotes, backslashes before a quote
// or at the end. In code page 932 the character \x8868 is the bytes 0x95 0x5C, so its second byte
// looks like a backslash to code that works on single bytes.
const std::vector<std::wstring> kHostile = {
    L"plain",
    L"two words",
    L"",
    L"\"",
    L"\"quoted\"",
    L"trailing\\",
    L"trailing two\\\\",
    L"C:\\Program Files\\",
    L"back\\\"slash quote",
    L"\\\\server\\share\\a b\\",
    L"tab\there",
    L"%TEMP%",
    L"%%pipe%%",
    L"@list.txt",
    L"-dSAFER",
    L"-",
    L"a\"\"b",
    L"\\\"",
    L"\x5165\x529B \x8868.pdf",
    L"^&|<>()",
};

std::vector<std::wstring> Parsed(const std::wstring& line) {
  int count = 0;
  // The list and its strings are one block, so they are copied before the single LocalFree. The
  // first argument is parsed by the simpler rule for program names, which is why the vectors
  // tested start with a program path.
  wchar_t** list = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> arguments(list, list + count);
  LocalFree(list);
  return arguments;
}

TEST(CommandLine, HostileArgumentsComeBackExactly) {
  std::vector<std::wstring> arguments = {L"C:\\Program Files\\gs\\bin\\gswin32c.exe"};
  arguments.insert(arguments.end(), kHostile.begin(), kHostile.end());
  const std::optional<std::wstring> line = JoinCommandLine(arguments);
  ASSERT_TRUE(line);
  EXPECT_EQ(Parsed(*line), arguments);
  // One at a time too, each with its neighbours.
  for (const std::wstring& argument : kHostile) {
    // The neighbour after it shows damage: if the backslash that ends "trailing two\\" reached a
    // closing quote undoubled, that quote would be escaped and "next" drawn into the same
    // argument.
    const std::vector<std::wstring> three = {L"C:\\gs.exe", argument, L"next"};
    EXPECT_EQ(Parsed(*JoinCommandLine(three)), three) << testing::win32::Utf8(argument);
  }
}

TEST(CommandLine, SimpleArgumentsAreNotQuoted) {
  EXPECT_EQ(QuoteArgument(L"-r300"), L"-r300");
  EXPECT_EQ(QuoteArgument(L"C:\\a\\b"), L"C:\\a\\b");
  EXPECT_EQ(QuoteArgument(L""), L"\"\"");
  // The one backslash is doubled because the closing quote follows it; those in C:\a\b stand
  // before ordinary characters and stay single.
  EXPECT_EQ(QuoteArgument(L"a b\\"), L"\"a b\\\\\"");
  // A program name has no way to escape a quote, so no line can be made at all.
  EXPECT_FALSE(JoinCommandLine({L"C:\\a\"b.exe"}));
}

TEST(CommandLine, TextAfterTheProgramNameIsKeptAsTyped) {
  EXPECT_EQ(TextAfterProgramName(L"\"C:\\My Tools\\pagelark.exe\"  -dpi 300 \"a b.pdf\""),
            L"-dpi 300 \"a b.pdf\"");
  EXPECT_EQ(TextAfterProgramName(L"pagelark.exe\t-quiet x.pdf"), L"-quiet x.pdf");
  EXPECT_EQ(TextAfterProgramName(L"pagelark.exe"), L"");
}

// Through a real child: the stand-in reads its command line as Ghostscript
// for Windows does and records what it got.
TEST(CommandLine, ChildGetsTheVectorBack) {
  testing::win32::WinTempDir dir;
  const std::string record = testing::win32::Utf8(dir / L"args.txt");
  const std::string program =
      testing::win32::Utf8(testing::win32::DosPath(STANDIN_GHOSTSCRIPT_PATH));
  SpawnRequest request;
  request.arguments = {program};
  request.environment = {{"FAKE_GS_SCRIPT", "record " + record}};
  std::string expected = program + "\n";
  for (const std::wstring& argument : kHostile) {
    const std::optional<std::string> narrow =
        GetACP() == 932 || argument.find(L'\x5165') == std::wstring::npos
            ? std::optional<std::string>(testing::win32::ToSystem(testing::win32::Utf8(argument)))
            : std::nullopt;
    if (!narrow) continue;
    request.arguments.push_back(*narrow);
    expected += testing::win32::Utf8(argument) + "\n";
  }
  Win32ProcessService processes;
  testing::RecordingMessageBoxes boxes;
  EXPECT_TRUE(RunAndCapture(request, {processes, boxes}).succeeded());
  const std::string recorded = testing::win32::ReadFile(dir / L"args.txt");
  EXPECT_EQ(recorded.substr(0, expected.size()), expected);
}

}  // namespace
}  // namespace pagelark::win32
