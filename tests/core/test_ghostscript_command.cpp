#include "core/ghostscript_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/shell_quote.h"

namespace pagelark {
namespace {

const PathContext kPosixCwd{PathStyle::Posix, "/home/u/cwd"};
const PathContext kWindowsCwd{PathStyle::Windows, "C:\\cwd"};
const GhostscriptFolders kPosixFolders{
    "/usr/bin/gs", "/run/user/1000/pagelark/work", "/usr/share/fonts", "", {}};
const GhostscriptFolders kWindowsFolders{
    "C:\\gs\\gs9.56\\bin\\gswin32c.exe", "C:\\Temp\\Pagelark", "C:\\Windows\\Fonts", "", {}};

ConversionOptions OptionsWith(std::string output, int format, int dpi = 150) {
  ConversionOptions options;
  options.Output = std::move(output);
  options.Format = format;
  options.Dpi = dpi;
  return options;
}

std::string PatternOf(const GhostscriptCommand& command) {
  return command.arguments.at(11).substr(std::string("-sOutputFile=").size());
}

TEST(GhostscriptCommand, ThirteenPiecesInOrder) {
  const auto command =
      BuildGhostscriptCommand(OptionsWith("-", 3, 300), kPosixFolders, "/in/a.pdf", kPosixCwd);
  ASSERT_TRUE(command.ok()) << command.reason();
  EXPECT_EQ(command->arguments, (std::vector<std::string>{
                                    "/usr/bin/gs",
                                    "-dSAFER",
                                    "-dBATCH",
                                    "-dNOPAUSE",
                                    "-sstdout=%stderr",
                                    "-I/run/user/1000/pagelark/work",
                                    "-sFONTPATH=/usr/share/fonts",
                                    "-sDEVICE=png16m",
                                    "-r300",
                                    "-dGraphicsAlphaBits=4",
                                    "-dTextAlphaBits=4",
                                    "-sOutputFile=/in/a_%03d.png",
                                    "-f/in/a.pdf",
                                }));
  EXPECT_EQ(ShellJoin(command->arguments),
            "/usr/bin/gs -dSAFER -dBATCH -dNOPAUSE -sstdout=%stderr -I/run/user/1000/pagelark/work "
            "-sFONTPATH=/usr/share/fonts -sDEVICE=png16m -r300 -dGraphicsAlphaBits=4 "
            "-dTextAlphaBits=4 -sOutputFile=/in/a_%03d.png -f/in/a.pdf");
}

TEST(GhostscriptCommand, WindowsExamples) {
  const auto command =
      BuildGhostscriptCommand(OptionsWith("-", 3), kWindowsFolders, "C:\\in\\a.pdf", kWindowsCwd);
  ASSERT_TRUE(command.ok());
  EXPECT_EQ(PatternOf(*command), "C:\\in\\a_%03d.png");
  EXPECT_EQ(command->PageFile(1, PathStyle::Windows), "C:\\in\\a_001.png");
  EXPECT_EQ(command->PageFile(2, PathStyle::Windows), "C:\\in\\a_002.png");
}

// Output pattern per input, output value and path style.
TEST(GhostscriptCommand, OutputPatterns) {
  struct Case {
    PathContext paths;
    const char* output;
    int format;
    const char* input;
    const char* pattern;
  } cases[] = {
      {kPosixCwd, "-", 2, "/in/a.pdf", "/in/a_%03d.jpg"},
      {kPosixCwd, "/img", 1, "/in/a.pdf", "/img/a_%03d.bmp"},
      {kPosixCwd, "/img", 1, "/other/a.pdf", "/img/a_%03d.bmp"},
      {kPosixCwd, "-", 4, "/in/a.b.pdf", "/in/a.b_%03d.tiff"},
      {kPosixCwd, "-", 0, "/in/.pdf", "/in/_%03d.jpg"},
      {kPosixCwd, "-", 3, "/a.pdf", "//a_%03d.png"},
      // Relative inputs and bare names write next to the input, never in "/".
      {kPosixCwd, "-", 3, "sub/../x/a.pdf", "/home/u/cwd/x/a_%03d.png"},
      {kPosixCwd, "-", 3, "a.pdf", "/home/u/cwd/a_%03d.png"},
      // A stored relative or empty folder is resolved against the current one.
      {kPosixCwd, "img", 3, "/in/a.pdf", "/home/u/cwd/img/a_%03d.png"},
      {kPosixCwd, "", 3, "/in/a.pdf", "/home/u/cwd/a_%03d.png"},
      // Every "%" of the names is doubled; only the page number is a placeholder.
      {kPosixCwd, "/o/100%d x", 3, "/in/%s%%.pdf", "/o/100%%d x/%%s%%%%_%03d.png"},
      {kPosixCwd, "/o/|touch hit", 3, "/in/a.pdf", "/o/|touch hit/a_%03d.png"},
      {kWindowsCwd, "-", 3, "C:\\a.pdf", "C:\\\\a_%03d.png"},
      {kWindowsCwd, "-", 2, "a.pdf", "C:\\cwd\\a_%03d.jpg"},
      {kWindowsCwd, "D:\\img", 4, "C:\\in\\a.b.pdf", "D:\\img\\a.b_%03d.tiff"},
  };
  for (const Case& c : cases) {
    ConversionOptions options = OptionsWith(c.output, c.format);
    const auto command = BuildGhostscriptCommand(
        options, c.paths.style == PathStyle::Posix ? kPosixFolders : kWindowsFolders, c.input,
        c.paths);
    ASSERT_TRUE(command.ok()) << c.input;
    EXPECT_EQ(PatternOf(*command), c.pattern) << c.input << " output " << c.output;
  }
}

TEST(GhostscriptCommand, InputIsAlwaysAnAbsoluteFileBehindF) {
  struct Case {
    const char* input;
    const char* argument;
  } cases[] = {
      {"/in/a.pdf", "-f/in/a.pdf"},
      {"-x.pdf", "-f/home/u/cwd/-x.pdf"},
      {"@args.pdf", "-f/home/u/cwd/@args.pdf"},
      {"%pipe%touch hit", "-f/home/u/cwd/%pipe%touch hit"},
      {"./a.pdf", "-f/home/u/cwd/a.pdf"},
  };
  for (const Case& c : cases) {
    const auto command =
        BuildGhostscriptCommand(OptionsWith("-", 2), kPosixFolders, c.input, kPosixCwd);
    ASSERT_TRUE(command.ok());
    EXPECT_EQ(command->arguments.back(), c.argument);
  }
}

TEST(GhostscriptCommand, DpiIsInsertedUnchanged) {
  for (int dpi : {72, -5, 0, 2147483647}) {
    const auto command =
        BuildGhostscriptCommand(OptionsWith("-", 2, dpi), kPosixFolders, "/a.pdf", kPosixCwd);
    EXPECT_EQ(command->arguments[8], "-r" + std::to_string(dpi));
  }
}

TEST(GhostscriptCommand, NamesOverThePathLimitsAreRefusedWithTheReason) {
  const std::size_t limit = MaxPathLength(PathStyle::Posix);
  std::string deep = "/in";
  for (int i = 0; i < 20; ++i) deep += "/" + std::string(200, 'd');  // 4023 bytes
  auto build = [&](const std::string& input) {
    return BuildGhostscriptCommand(OptionsWith("-", 4), kPosixFolders, input, kPosixCwd);
  };
  struct Case {
    std::string input;
    const char* refused;  // a piece of the reason; nullptr when it is built
  } cases[] = {
      // The input fits; its first image's path, 5 bytes longer, does not.
      {deep + "/" + std::string(65, 'a') + ".pdf", "出力ファイルのパス"},
      {deep + "/" + std::string(62, 'a') + ".pdf", nullptr},
      {deep + "/" + std::string(68, 'a') + ".pdf", "入力ファイルのパス"},
      // One name of more than 255 bytes: no such file can exist.
      {"/in/" + std::string(252, 'a') + ".pdf", "入力ファイルの名前"},
      // "_001.tiff" makes the image's name 5 bytes longer than the input's.
      {"/in/" + std::string(251, 'a') + ".pdf", "出力ファイル名"},
      {"/in/" + std::string(247, 'a') + ".pdf", "出力ファイル名"},
      {"/in/" + std::string(246, 'a') + ".pdf", nullptr},
  };
  for (const Case& c : cases) {
    const auto command = build(c.input);
    EXPECT_EQ(command.ok(), c.refused == nullptr) << c.input.size();
    if (c.refused != nullptr) {
      EXPECT_NE(command.reason().find(c.refused), std::string::npos) << command.reason();
    }
  }
  EXPECT_EQ(build(deep + "/" + std::string(62, 'a') + ".pdf")->PageFile(1, PathStyle::Posix).size(),
            limit);
}

// Ghostscript drops bytes that are not UTF-8 from its arguments, so such a
// name would make it write or read somewhere else.
TEST(GhostscriptCommand, NamesThatAreNotUtf8AreRefused) {
  struct Case {
    const char* output;
    const char* input;
    const char* refused;
  } cases[] = {
      {"-", "/in/\xff.pdf", "入力ファイル"},
      {"/o/..\xff", "/in/a.pdf", "出力先"},
      {"-", "/in/\xff/a.pdf", "入力ファイル"},
      {"/o/画像", "/in/日本語.pdf", nullptr},
  };
  for (const Case& c : cases) {
    const auto command =
        BuildGhostscriptCommand(OptionsWith(c.output, 2), kPosixFolders, c.input, kPosixCwd);
    EXPECT_EQ(command.ok(), c.refused == nullptr) << c.input;
    if (c.refused != nullptr) {
      EXPECT_NE(command.reason().find(c.refused), std::string::npos);
    }
  }
}

TEST(ShellQuote, QuotesOnlyWhatAShellWouldChange) {
  struct Case {
    const char* argument;
    const char* quoted;
  } cases[] = {
      {"a.pdf", "a.pdf"},   {"-DPI", "-DPI"},   {"/x/y_%03d.png", "/x/y_%03d.png"},
      {"", "''"},           {"a b", "'a b'"},   {"it's", "'it'\\''s'"},
      {"$HOME", "'$HOME'"}, {"a\"b", "'a\"b'"}, {"line\nbreak", "'line\nbreak'"},
      {"*.pdf", "'*.pdf'"}, {"~/x", "'~/x'"},   {"日本.pdf", "'日本.pdf'"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShellQuote(c.argument), c.quoted) << c.argument;
}

}  // namespace
}  // namespace pagelark
