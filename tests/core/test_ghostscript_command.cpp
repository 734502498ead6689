#include "core/ghostscript_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/shell_quote.h"

namespace pagelark {
namespace {

const PathContext kPosixCwd{PathStyle::Posix, "/home/u/cwd"};
const PathContext kWindowsCwd{PathStyle::Windows, "C:\\cwd"};
// In order: the program, the folder passed with -I, the font folder, and the names of the
// environment variables that are to point at the scratch folder.
const GhostscriptFolders kPosixFolders{
    "/usr/bin/gs", "/run/user/1000/pagelark/work", "/usr/share/fonts", {"TMPDIR"}};
const GhostscriptFolders kWindowsFolders{"C:\\gs\\gs9.56\\bin\\gswin32c.exe",
                                         "C:\\Temp\\Pagelark",
                                         "C:\\Windows\\Fonts",
                                         {"TEMP", "TMP"}};
// The path the child opens, kept different from the user's input path so that a test can tell
// which of the two ended up in the arguments.
constexpr const char* kChildInput = "/dev/fd/3";

// Sets the fields without the parser, so Output can be relative or empty and Dpi can be 0, which a
// parse would have changed.
ConversionOptions OptionsWith(std::string output, int format, int dpi = 150) {
  ConversionOptions options;
  options.Output = std::move(output);
  options.Format = format;
  options.Dpi = dpi;
  return options;
}

TEST(GhostscriptCommand, ThirteenPiecesInOrderAndNoNameOfTheUsers) {
  // The pipe sign and the blank in the input name must show up in PageFile only, not in any
  // argument.
  const auto command = BuildGhostscriptCommand(OptionsWith("-", 3, 300), kPosixFolders,
                                               "/in/|a b.pdf", kChildInput, kPosixCwd);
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
                                    "-sOutputFile=p_%03d.png",
                                    "-f/dev/fd/3",
                                }));
  // No argument here needs quotes, as "%", "=" and "/" are left bare, so the joined text is the
  // plain list with blanks between.
  EXPECT_EQ(ShellJoin(command->arguments),
            "/usr/bin/gs -dSAFER -dBATCH -dNOPAUSE -sstdout=%stderr -I/run/user/1000/pagelark/work "
            "-sFONTPATH=/usr/share/fonts -sDEVICE=png16m -r300 -dGraphicsAlphaBits=4 "
            "-dTextAlphaBits=4 -sOutputFile=p_%03d.png -f/dev/fd/3");
  // Ghostscript's scratch files go to the staging folder's own "tmp".
  EXPECT_EQ(command->environment,
            (std::vector<std::pair<std::string, std::string>>{{"TMPDIR", "tmp"}}));
  // These names must match what Ghostscript makes of "p_%03d.png" in -sOutputFile; otherwise the
  // finished pages would be looked for under names that do not exist.
  EXPECT_EQ(command->StagedPage(1), "p_001.png");
  EXPECT_EQ(command->StagedPage(12), "p_012.png");
  EXPECT_EQ(command->PageFile(1, PathStyle::Posix), "/in/|a b_001.png");
}

TEST(GhostscriptCommand, WindowsExamples) {
  const auto command = BuildGhostscriptCommand(OptionsWith("-", 3), kWindowsFolders,
                                               "C:\\in\\a.pdf", "C:\\in\\a.pdf", kWindowsCwd);
  ASSERT_TRUE(command.ok());
  EXPECT_EQ(command->arguments.back(), "-fC:\\in\\a.pdf");
  EXPECT_EQ(command->PageFile(1, PathStyle::Windows), "C:\\in\\a_001.png");
  EXPECT_EQ(command->PageFile(2, PathStyle::Windows), "C:\\in\\a_002.png");
  // Each variable named in the folders gets its own entry with the same value.
  EXPECT_EQ(command->environment,
            (std::vector<std::pair<std::string, std::string>>{{"TEMP", "tmp"}, {"TMP", "tmp"}}));
}

// Where the first page lands, per input, output value and path style.
TEST(GhostscriptCommand, ImageNames) {
  // The path is the folder, a separator, the input's name without its last extension, "_001" and
  // the format's extension. "a.b.pdf" thus keeps "a.b", and ".pdf" leaves an empty name, giving
  // "/in/_001.jpg". The separator is added even after a root, hence "//a_001.png". When an output
  // folder is given, the input's own folder plays no part in the result.
  struct Case {
    PathContext paths;
    const char* output;
    int format;
    const char* input;
    const char* first_page;
  } cases[] = {
      {kPosixCwd, "-", 2, "/in/a.pdf", "/in/a_001.jpg"},
      {kPosixCwd, "/img", 1, "/in/a.pdf", "/img/a_001.bmp"},
      {kPosixCwd, "/img", 1, "/other/a.pdf", "/img/a_001.bmp"},
      {kPosixCwd, "-", 4, "/in/a.b.pdf", "/in/a.b_001.tiff"},
      {kPosixCwd, "-", 0, "/in/.pdf", "/in/_001.jpg"},
      {kPosixCwd, "-", 3, "/a.pdf", "//a_001.png"},
      // Relative inputs and bare names write next to the input, never in
      // "/"; ".." is the kernel's to resolve (through a link it is not the
      // folder the text names).
      {kPosixCwd, "-", 3, "sub/../x/a.pdf", "/home/u/cwd/sub/../x/a_001.png"},
      {kPosixCwd, "-", 3, "a.pdf", "/home/u/cwd/a_001.png"},
      // A stored relative or empty folder is resolved against the current one.
      {kPosixCwd, "img", 3, "/in/a.pdf", "/home/u/cwd/img/a_001.png"},
      {kPosixCwd, "", 3, "/in/a.pdf", "/home/u/cwd/a_001.png"},
      // The names are file names only: "%" and "|" are bytes like others.
      {kPosixCwd, "/o/100%d x", 3, "/in/%s%%.pdf", "/o/100%d x/%s%%_001.png"},
      {kPosixCwd, "/o/|touch hit", 3, "/in/a.pdf", "/o/|touch hit/a_001.png"},
      {kWindowsCwd, "-", 3, "C:\\a.pdf", "C:\\\\a_001.png"},
      {kWindowsCwd, "-", 2, "a.pdf", "C:\\cwd\\a_001.jpg"},
      {kWindowsCwd, "D:\\img", 4, "C:\\in\\a.b.pdf", "D:\\img\\a.b_001.tiff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    ConversionOptions options = OptionsWith(c.output, c.format);
    const auto command = BuildGhostscriptCommand(
        options, c.paths.style == PathStyle::Posix ? kPosixFolders : kWindowsFolders, c.input,
        kChildInput, c.paths);
    ASSERT_TRUE(command.ok()) << c.input;
    EXPECT_EQ(command->PageFile(1, c.paths.style), c.first_page)
        << c.input << " output " << c.output;
    // Argument 11 is the output pattern. It is the same in every row except for the extension,
    // which already includes its dot.
    EXPECT_EQ(command->arguments.at(11), "-sOutputFile=p_%03d" + command->extension);
  }
}

TEST(GhostscriptCommand, InputIsWhatTheChildReadsBehindF) {
  // Ghostscript would read some of these names as something other than a file: a leading "-" as an
  // option, "@" as a file of arguments and "%pipe%" as a command to run. The argument therefore
  // has to hold the child's path and nothing of the name.
  for (const char* input : {"/in/a.pdf", "-x.pdf", "@args.pdf", "%pipe%touch hit", "caf\xe9.pdf"}) {
    const auto command =
        BuildGhostscriptCommand(OptionsWith("-", 2), kPosixFolders, input, kChildInput, kPosixCwd);
    ASSERT_TRUE(command.ok()) << input;
    EXPECT_EQ(command->arguments.back(), "-f/dev/fd/3") << input;
  }
}

TEST(GhostscriptCommand, DpiIsInsertedUnchanged) {
  // The builder passes on whatever number it is given; replacing 0 with the default belongs to the
  // parser.
  for (int dpi : {72, -5, 0, 2147483647}) {
    const auto command = BuildGhostscriptCommand(OptionsWith("-", 2, dpi), kPosixFolders, "/a.pdf",
                                                 kChildInput, kPosixCwd);
    EXPECT_EQ(command->arguments[8], "-r" + std::to_string(dpi));
  }
}

TEST(GhostscriptCommand, NamesOverThePathLimitsAreRefusedWithTheReason) {
  const std::size_t limit = MaxPathLength(PathStyle::Posix);
  std::string deep = "/in";
  for (int i = 0; i < 20; ++i) deep += "/" + std::string(200, 'd');  // 4023 bytes
  // Format 4 has the longest extension, and "-" puts the image beside its input, so both paths
  // share the same folder length.
  auto build = [&](const std::string& input) {
    return BuildGhostscriptCommand(OptionsWith("-", 4), kPosixFolders, input, kChildInput,
                                   kPosixCwd);
  };
  // The path limit here is 4095 bytes. With 65 letters the input has 4023 + 1 + 65 + 4 = 4093
  // bytes and fits, but its image has 4098. With 68 letters the input itself has 4096, and the
  // reason names the input although the image would be too long as well. For single names the
  // limit is 255: 246 letters and "_001.tiff" make exactly 255, and 247 make 256.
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
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    const auto command = build(c.input);
    EXPECT_EQ(command.ok(), c.refused == nullptr) << c.input.size();
    if (c.refused != nullptr) {
      // The text shows which check refused the name; ok() alone would also pass when the wrong
      // limit was hit.
      EXPECT_THAT(command.reason(), ::testing::HasSubstr(c.refused)) << command.reason();
    }
  }
  // 4023 + 1 + 62 + 9 = 4095, so the longest accepted path fills the limit to the last byte.
  EXPECT_EQ(build(deep + "/" + std::string(62, 'a') + ".pdf")->PageFile(1, PathStyle::Posix).size(),
            limit);
}

// A verbatim Windows path keeps "/" in its last name, which in the output
// folder would be a separator: such an image name is refused, never written
// somewhere else.
TEST(GhostscriptCommand, AnImageNameWithASeparatorInItIsRefused) {
  for (const char* output : {"-", "D:\\img"}) {
    SCOPED_TRACE(output);
    const auto command =
        BuildGhostscriptCommand(OptionsWith(output, 2), kWindowsFolders, "\\\\?\\C:\\in\\a/b.pdf",
                                kChildInput, kWindowsCwd);
    ASSERT_FALSE(command.ok());
    EXPECT_THAT(command.reason(), ::testing::HasSubstr("区切りの文字"));
  }
  EXPECT_TRUE(BuildGhostscriptCommand(OptionsWith("-", 2), kWindowsFolders, "\\\\?\\C:\\in\\ab.pdf",
                                      kChildInput, kWindowsCwd)
                  .ok());
  // In Shift_JIS the second byte of "表" is the backslash's: part of the
  // character, not a separator.
  SetWindowsPathCodePage(CodePage::kShiftJis);
  const auto japanese = BuildGhostscriptCommand(OptionsWith("D:\\img", 2), kWindowsFolders,
                                                "C:\\in\\\x95\x5C.pdf", kChildInput, kWindowsCwd);
  SetWindowsPathCodePage(CodePage::kSingleByte);
  ASSERT_TRUE(japanese.ok()) << japanese.reason();
  EXPECT_EQ(japanese->base_name, "\x95\x5C");
}

// Ghostscript never sees these names, so bytes that are not UTF-8 are
// names like others.
TEST(GhostscriptCommand, NamesThatAreNotUtf8AreNamesLikeOthers) {
  // The bytes must come through unchanged. "..\xff" is an ordinary folder name that only begins
  // with two dots, so it must not be resolved as the parent folder.
  struct Case {
    const char* output;
    const char* input;
    const char* first_page;
  } cases[] = {
      {"-", "/in/\xff.pdf", "/in/\xff_001.jpg"},
      {"/o/..\xff", "/in/a.pdf", "/o/..\xff/a_001.jpg"},
      {"-", "/in/\x82\xa0/a.pdf", "/in/\x82\xa0/a_001.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    const auto command = BuildGhostscriptCommand(OptionsWith(c.output, 2), kPosixFolders, c.input,
                                                 kChildInput, kPosixCwd);
    ASSERT_TRUE(command.ok()) << c.input;
    EXPECT_EQ(command->PageFile(1, PathStyle::Posix), c.first_page);
  }
}

// Quoting puts the whole argument in single quotes. A single quote inside closes them, adds an
// escaped quote and opens them again, so "it's" becomes 'it'\''s'. An empty argument needs its
// pair of quotes or it would vanish from the line. Names with characters outside ASCII are quoted
// too.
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
