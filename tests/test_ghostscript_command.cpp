/*
 * Checks the argument list built for Ghostscript and the quoting used to show it as a shell line.
 * The tests hand BuildGhostscriptCommand options, folders, an input and a current folder, then
 * look at fixed places in the list: index 7 holds the resolution, 10 the output pattern, the last
 * one the input. Path style is a parameter, so Windows and POSIX results are checked in the same
 * run. A refusal comes back as a result that is not ok() and carries a reason.
 */
#include "core/ghostscript_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shell_quote.h"

namespace pagelark {
namespace {

const PathContext kPosixCwd{PathStyle::Posix, "/home/u/cwd"};
const PathContext kWindowsCwd{PathStyle::Windows, "C:\\cwd"};
// The order is installation, work folder, fonts: they end up in the program path, -I and
// -sFONTPATH.
const GhostscriptFolders kPosixFolders{"/usr", "/run/user/1000/pagelark/work", "/usr/share/fonts"};
const GhostscriptFolders kWindowsFolders{"C:\\gs\\gs9.56", "C:\\Temp\\Pagelark",
                                         "C:\\Windows\\Fonts"};

// The cases below show what format selects: 1 bmp, 2 jpg, 3 png, 4 tiff, and 0 jpg as well.
ConversionOptions OptionsWith(std::string output, int format, int dpi = 150) {
  ConversionOptions options;
  options.Output = std::move(output);
  options.Format = format;
  options.Dpi = dpi;
  return options;
}

// Cuts off the 13 characters of -sOutputFile= by length without comparing them;
// TwelvePiecesInOrder is what pins that text to index 10. at() throws if the list is too short.
std::string PatternOf(const GhostscriptCommand& command) {
  return command.arguments.at(10).substr(std::string("-sOutputFile=").size());
}

TEST(GhostscriptCommand, TwelvePiecesInOrder) {
  const auto command =
      BuildGhostscriptCommand(OptionsWith("-", 3, 300), kPosixFolders, "/in/a.pdf", kPosixCwd);
  ASSERT_TRUE(command.ok()) << command.reason();
  EXPECT_EQ(command->arguments, (std::vector<std::string>{
                                    "/usr/bin/gs",
                                    "-dSAFER",
                                    "-dBATCH",
                                    "-dNOPAUSE",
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
            "/usr/bin/gs -dSAFER -dBATCH -dNOPAUSE -I/run/user/1000/pagelark/work "
            "-sFONTPATH=/usr/share/fonts -sDEVICE=png16m -r300 -dGraphicsAlphaBits=4 "
            "-dTextAlphaBits=4 -sOutputFile=/in/a_%03d.png -f/in/a.pdf");
}

TEST(GhostscriptCommand, WindowsProgramAndExamples) {
  const auto command =
      BuildGhostscriptCommand(OptionsWith("-", 3), kWindowsFolders, "C:\\in\\a.pdf", kWindowsCwd);
  ASSERT_TRUE(command.ok());
  EXPECT_EQ(command->arguments[0], "C:\\gs\\gs9.56\\bin\\gswin32c.exe");
  EXPECT_EQ(PatternOf(*command), "C:\\in\\a_%03d.png");
  EXPECT_EQ(command->PageFile(1, PathStyle::Windows), "C:\\in\\a_001.png");
  EXPECT_EQ(command->PageFile(2, PathStyle::Windows), "C:\\in\\a_002.png");
}

// Output pattern per input, output value and path style.
TEST(GhostscriptCommand, OutputPatterns) {
  // An output of "-" means the input's own folder. The name loses its last suffix alone, so
  // a.b.pdf gives a.b and .pdf gives an empty name. The separator is added even after a root,
  // hence //a_%03d.png. Doubling turns the three % of %s%%.pdf into six.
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
  // A leading -, @ or %pipe% could be read as an option, an argument file or a command, so the
  // name is put behind the current folder. Unlike in the output pattern, % is not doubled here.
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
  // No range is enforced: -5 gives -r-5, and the largest 32-bit int passes as it is.
  for (int dpi : {72, -5, 0, 2147483647}) {
    const auto command =
        BuildGhostscriptCommand(OptionsWith("-", 2, dpi), kPosixFolders, "/a.pdf", kPosixCwd);
    EXPECT_EQ(command->arguments[7], "-r" + std::to_string(dpi));
  }
}

TEST(GhostscriptCommand, NamesOverThePathLimitAreRefusedWithTheReason) {
  const std::size_t limit = MaxPathLength(PathStyle::Posix);
  // The input fits, but its first image name does not.
  // "/in/" + name + ".pdf" fits; "/in/" + name + "_001.tiff" is 5 bytes longer.
  const std::string input = "/in/" + std::string(limit - 10, 'a') + ".pdf";
  // The input takes 4 + (limit - 10) + 4 = limit - 2 bytes, its first image 4 + (limit - 10) + 9 =
  // limit + 3.
  const auto no_room =
      BuildGhostscriptCommand(OptionsWith("-", 4), kPosixFolders, input, kPosixCwd);
  ASSERT_FALSE(no_room.ok());
  EXPECT_NE(no_room.reason().find("出力ファイル"), std::string::npos);

  const std::string too_long = "/" + std::string(limit, 'a');
  const auto refused =
      BuildGhostscriptCommand(OptionsWith("/o", 4), kPosixFolders, too_long, kPosixCwd);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.reason().find("入力ファイル"), std::string::npos);

  // The image name comes to 4 + (limit - 13) + 9 = limit, which is allowed. The pattern with %03d
  // is one byte longer, so it is the finished page name that is measured.
  const std::string just_fits = "/in/" + std::string(limit - 13, 'a') + ".pdf";
  EXPECT_TRUE(
      BuildGhostscriptCommand(OptionsWith("-", 4), kPosixFolders, just_fits, kPosixCwd).ok());
}

TEST(ShellQuote, QuotesOnlyWhatAShellWouldChange) {
  // A quote inside the argument closes the quoted part, adds an escaped quote and opens it again:
  // it's becomes 'it'\''s'. The empty argument needs '' or it would vanish from the line, and text
  // outside ASCII is quoted too.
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
