#include "core/conversion_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace pagelark {
namespace {

const PathContext kPosixCwd{PathStyle::Posix, "/home/u/d"};
const PathContext kWindowsCwd{PathStyle::Windows, "C:\\d"};

// Returns the options by value after one parse from the defaults. Failures are read from
// ParseError and ParseErrorReason in the result, so a test that expects an error can still look at
// the other fields.
ConversionOptions Parse(const std::vector<std::string>& arguments,
                        const PathContext& paths = kPosixCwd) {
  ConversionOptions options;
  ParseCommandLine(options, arguments, paths);
  return options;
}

// The result is the offset of the first match divided by the column width of 8, counted from 0,
// while the keyword codes count from 1. "O" is first found at offset 9, inside FORMAT: 9 / 8 = 1,
// so its code is 2. "OU" first matches at offset 16 and gives OUTPUT, 3. The empty piece matches
// at offset 0 and so names DPI.
TEST(KeywordLookup, MatchesAnyPieceOfAColumnAtItsFirstOccurrence) {
  struct Case {
    const char* flag;
    int keyword;
  } cases[] = {
      {"DPI", 1},
      {"D", 1},
      {"DP", 1},
      {"PI", 1},
      {"P", 1},
      {"I", 1},
      {"", 1},
      {"O", 2},
      {"T", 2},
      {"FORMAT", 2},
      {"OU", 3},
      {"TP", 3},
      {"U", 3},
      {"OUTPUT", 3},
      {"UI", 4},
      {"QUIET", 4},
      {"W", 5},
      {"ARN", 5},
      {"NOWARN", 5},
      {"G", 6},
      {"LOG", 6},
      // JOBS comes last: only pieces that named nothing before name it.
      {"J", 7},
      {"JOBS", 7},
      {"B", 7},
      {"S", 7},
      {"OB", 7},
      // A piece that starts in a column's trailing blanks counts for it.
      {" O", 2},
      {"  Q", 3},
      {"I     F", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    EXPECT_EQ(LookupColumn(ConversionOptions::KeywordTable, c.flag) + 1, c.keyword) << c.flag;
  }
  // The whole piece must occur in the table, so digits after a keyword or a mark left in front of
  // it give -1. The parser has to remove the mark before it looks a flag up.
  for (const char* missing : {"X", "DPI300", "-DPI", "JPG"}) {
    EXPECT_EQ(LookupColumn(ConversionOptions::KeywordTable, missing), -1) << missing;
  }
}

// Case does not matter here, and the earliest match wins: "p" is found in BMP before JPEG or PNG,
// and the empty value matches at the start, which is BMP. A value that is no piece of the table,
// such as "jpg" or "gif", ends as 2, the same code as the default.
TEST(FormatLookup, ValuesByFirstOccurrence) {
  struct Case {
    const char* value;
    int format;
  } cases[] = {
      {"g", 2},    {"e", 2},   {"jpe", 2}, {"JPEG", 2}, {"p", 1},     {"m", 1},
      {"bmp", 1},  {"n", 3},   {"png", 3}, {"f", 4},    {"t", 4},     {"tif", 4},
      {"TIFF", 4}, {"jpg", 2}, {"", 1},    {"gif", 2},  {"tiff2", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    EXPECT_EQ(Parse({"-format", c.value}).Format, c.format) << c.value;
  }
}

TEST(ConversionOptions, DefaultsWithoutArguments) {
  const ConversionOptions options = Parse({});
  EXPECT_EQ(options.Dpi, 150);
  EXPECT_EQ(options.Format, 2);
  EXPECT_EQ(options.Output, "-");
  EXPECT_FALSE(options.Quiet);
  EXPECT_FALSE(options.NoWarn);
  EXPECT_EQ(options.LogPath, "");
  EXPECT_FALSE(options.ParseError);
  EXPECT_EQ(options.GetFileCount(), 0);
  // An index without a file gives a null pointer, so a caller must test the result before using
  // it.
  EXPECT_EQ(options.GetFile(0), nullptr);
  EXPECT_EQ(options.PendingKeyword, ConversionOptions::kNoKeyword);
}

// The pending-keyword state machine, one row per transition.
TEST(ConversionOptions, PendingKeywordTransitions) {
  // Keywords that take a value stay pending at the end of the arguments, while switches take
  // effect at once and leave nothing pending. A lone "-" is a flag with an empty name, which the
  // lookup resolves to DPI. After "-LOG" it is therefore a flag in the place of a value: an error,
  // with LOG still waiting.
  struct Case {
    std::vector<std::string> arguments;
    int pending_after;
    bool parse_error;
  } cases[] = {
      {{"-DPI"}, ConversionOptions::kDpi, false},
      {{"-FORMAT"}, ConversionOptions::kFormat, false},
      {{"-OUTPUT"}, ConversionOptions::kOutput, false},
      {{"-LOG"}, ConversionOptions::kLog, false},
      {{"-QUIET"}, ConversionOptions::kNoKeyword, false},
      {{"-NOWARN"}, ConversionOptions::kNoKeyword, false},
      {{"-X"}, ConversionOptions::kNoKeyword, true},
      {{"-DPI", "-LOG"}, ConversionOptions::kDpi, true},
      {{"-DPI", "300"}, ConversionOptions::kNoKeyword, false},
      {{"a.pdf"}, ConversionOptions::kNoKeyword, false},
      {{"-"}, ConversionOptions::kDpi, false},
      {{"-LOG", "-"}, ConversionOptions::kLog, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    const ConversionOptions options = Parse(c.arguments);
    EXPECT_EQ(options.PendingKeyword, c.pending_after) << c.arguments[0];
    EXPECT_EQ(options.ParseError, c.parse_error) << c.arguments[0];
  }
}

TEST(ConversionOptions, FlagPositionAndCaseDoNotMatter) {
  const ConversionOptions before = Parse({"-dpi", "300", "a.pdf"});
  const ConversionOptions after = Parse({"a.pdf", "-DPI", "300"});
  for (const ConversionOptions* options : {&before, &after}) {
    EXPECT_EQ(options->Dpi, 300);
    // This has to stop the test when the file is missing, because the next line dereferences the
    // pointer from GetFile.
    ASSERT_EQ(options->GetFileCount(), 1);
    EXPECT_EQ(*options->GetFile(0), "a.pdf");
    EXPECT_FALSE(options->ParseError);
  }
  // "/" marks a flag only with Windows paths.
  const ConversionOptions windows = Parse({"a.pdf", "/DPI", "300"}, kWindowsCwd);
  EXPECT_EQ(windows.Dpi, 300);
  EXPECT_EQ(windows.GetFileCount(), 1);
  // Here "/DPI" is an absolute path, so no keyword is pending when "300" arrives and it becomes a
  // file name as well.
  const ConversionOptions posix = Parse({"/in/a.pdf", "/DPI", "300"});
  EXPECT_EQ(posix.Dpi, 150);
  EXPECT_EQ(posix.Files, (std::vector<std::string>{"/in/a.pdf", "/DPI", "300"}));
}

TEST(ConversionOptions, ShortFlagsSelectDpi) {
  for (const char* flag : {"-D", "-DP", "-PI", "-I"}) {
    const ConversionOptions options = Parse({flag, "300"});
    EXPECT_EQ(options.Dpi, 300) << flag;
    // No file may be listed: "300" has to be used up as the value, not also kept as an input.
    EXPECT_EQ(options.GetFileCount(), 0) << flag;
  }
}

// "x" goes to FORMAT, where it matches nothing and leaves 2. An unknown format value is not an
// error, unlike an unknown flag.
TEST(ConversionOptions, FlagOSelectsFormatNotOutput) {
  const ConversionOptions options = Parse({"-O", "x"});
  EXPECT_EQ(options.Format, 2);
  EXPECT_EQ(options.Output, "-");
  EXPECT_FALSE(options.ParseError);
}

TEST(ConversionOptions, FlagWhileKeywordPendingIsAnErrorAndTheKeywordStillTakesTheValue) {
  // The second flag is dropped, not queued: QUIET stays off, and DPI keeps waiting and takes
  // "300".
  const ConversionOptions options = Parse({"-DPI", "-QUIET", "300"});
  EXPECT_TRUE(options.ParseError);
  EXPECT_FALSE(options.Quiet);
  EXPECT_EQ(options.Dpi, 300);
  // The parse goes on after an error, and the error is never cleared.
  const ConversionOptions later = Parse({"-X", "-DPI", "72", "a.pdf", "-QUIET"});
  EXPECT_TRUE(later.ParseError);
  EXPECT_EQ(later.Dpi, 72);
  EXPECT_TRUE(later.Quiet);
  EXPECT_EQ(later.GetFileCount(), 1);
}

TEST(ConversionOptions, UnknownFlagsAreErrors) {
  // Only one dash is removed, so "--DPI" is looked up as "-DPI" and not found.
  for (const char* flag : {"-X", "-DPI300", "--DPI", "-JPG"}) {
    EXPECT_TRUE(Parse({flag}).ParseError) << flag;
  }
}

TEST(ConversionOptions, JobsTakesAPositiveCountAndRefusesTheRest) {
  struct Case {
    const char* value;
    int jobs;  // 0: refused
  } cases[] = {{"4", 4}, {"1", 1}, {" 12x", 12}, {"0", 0}, {"-2", 0}, {"many", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    const ConversionOptions options = Parse({"-jobs", c.value, "a.pdf"});
    EXPECT_EQ(options.ParseError, c.jobs == 0) << c.value;
    EXPECT_EQ(options.Jobs, c.jobs) << c.value;
    if (c.jobs == 0) {
      // The value refused is named, also one that looks like an option.
      EXPECT_EQ(options.ParseErrorReason, "JOBS の値は 1 以上の整数です: " + std::string(c.value));
    }
  }
  EXPECT_EQ(Parse({"a.pdf"}).Jobs, 0) << "the batch chooses";
  EXPECT_EQ(Parse({"-J", "3"}).Jobs, 3);
}

TEST(ConversionOptions, TimeoutTakesSecondsAndZeroIsNoLimit) {
  struct Case {
    const char* value;
    int seconds;
    bool refused;
  } cases[] = {{"30", 30, false}, {"0", 0, false},   {" 5s", 5, false},
               {"-3", 0, true},   {"soon", 0, true}, {"", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const ConversionOptions options = Parse({"-timeout", c.value, "a.pdf"});
    EXPECT_EQ(options.ParseError, c.refused);
    EXPECT_EQ(options.Timeout, c.seconds);
    if (c.refused) {
      EXPECT_EQ(options.ParseErrorReason,
                "TIMEOUT の値は 0 以上の整数 (秒) です: " + std::string(c.value));
    }
  }
  EXPECT_EQ(Parse({"a.pdf"}).Timeout, 0) << "no limit unless asked";
  EXPECT_EQ(Parse({"-TIM", "7"}).Timeout, 7);
  // A piece that starts in JOBS's column and runs on into TIMEOUT's names JOBS.
  EXPECT_EQ(Parse({"-S    T", "2"}).Jobs, 2);
}

TEST(KeywordLookup, EveryPieceThatNamedAKeywordBeforeTimeoutNamesTheSameOne) {
  // The table as it was before TIMEOUT came: every piece of it, blanks and
  // pieces that run over a column's end included.
  constexpr std::string_view kBefore = "DPI     FORMAT  OUTPUT  QUIET   NOWARN  LOG     JOBS    ";
  // Tries every start and length: 7 columns of 8 characters make 56 * 57 / 2 = 1596 pieces. A
  // column added at the end keeps all first matches where they were; one inserted earlier or a
  // changed order would give some existing short flags another meaning.
  for (std::size_t start = 0; start < kBefore.size(); ++start) {
    for (std::size_t length = 1; start + length <= kBefore.size(); ++length) {
      const std::string_view piece = kBefore.substr(start, length);
      const int before = LookupColumn(kBefore, piece);
      // Each piece is cut from kBefore itself, so it must be found there; otherwise the comparison
      // below could pass with -1 on both sides.
      ASSERT_GE(before, 0);
      EXPECT_EQ(LookupColumn(ConversionOptions::KeywordTable, piece), before)
          << "[" << piece << "]";
    }
  }
  // What names TIMEOUT now named nothing before.
  for (const char* piece : {"TIMEOUT", "TIM", "TI", "IM", "MEOUT", "EOU", "MEOUT "}) {
    EXPECT_EQ(LookupColumn(kBefore, piece), -1) << piece;
    EXPECT_EQ(LookupColumn(ConversionOptions::KeywordTable, piece) + 1, ConversionOptions::kTimeout)
        << piece;
  }
}

TEST(ConversionOptions, KeywordLeftWithoutValueIsIgnored) {
  // DPI is still pending when the arguments end, and that alone does not set ParseError.
  const ConversionOptions options = Parse({"a.pdf", "-DPI"});
  EXPECT_FALSE(options.ParseError);
  EXPECT_EQ(options.Dpi, 150);
}

// A result of 0, from "0" or from text without leading digits, becomes the default 150. Numbers
// outside the range of int are clamped to its nearest end and do not wrap. The leading blank in "
// -99999999999" keeps the value from being read as a flag, so the lower limit can be reached.
TEST(ConversionOptions, DpiValues) {
  struct Case {
    const char* value;
    int dpi;
  } cases[] = {
      {"300", 300},
      {"0", 150},
      {"abc", 150},
      {"300dpi", 300},
      {"+300", 300},
      {"  72", 72},
      {"", 150},
      {"99999999999", std::numeric_limits<int>::max()},
      {" -99999999999", std::numeric_limits<int>::min()},
      {"2147483648", std::numeric_limits<int>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    const ConversionOptions options = Parse({"-DPI", c.value});
    EXPECT_EQ(options.Dpi, c.dpi) << c.value;
    EXPECT_FALSE(options.ParseError) << c.value;
  }
  // A negative number reads as a flag on the command line...
  const ConversionOptions negative = Parse({"-DPI", "-5"});
  EXPECT_TRUE(negative.ParseError);
  EXPECT_EQ(negative.Dpi, 150);
  // ...while the conversion itself keeps the sign.
  EXPECT_EQ(ParseLeadingInteger("-5"), -5);
  // Leading zeros do not switch to octal: "-0012" is -12, not -10. The digits end at the "x".
  EXPECT_EQ(ParseLeadingInteger(" \t-0012x"), -12);
}

// A repeated switch stays on; it does not toggle.
TEST(ConversionOptions, LaterValuesReplaceEarlierOnesAndSwitchesRepeat) {
  const ConversionOptions options =
      Parse({"-DPI", "100", "-QUIET", "-NOWARN", "-QUIET", "-DPI", "200", "-NOWARN"});
  EXPECT_EQ(options.Dpi, 200);
  EXPECT_TRUE(options.Quiet);
  EXPECT_TRUE(options.NoWarn);
  EXPECT_FALSE(options.ParseError);
}

// Relative values are joined to the current folder and their "." and ".." parts resolved, while an
// absolute one keeps them, as "/abs/./x" shows. OUTPUT loses a trailing separator unless the path
// is a root such as "/" or "D:\". LOG keeps its trailing separator.
TEST(ConversionOptions, OutputAndLogAreMadeAbsolute) {
  struct Case {
    PathContext paths;
    std::vector<std::string> arguments;
    const char* output;
    const char* log;
  } cases[] = {
      {kPosixCwd, {"-OUTPUT", "out"}, "/home/u/d/out", ""},
      {kPosixCwd, {"-OUTPUT", "./a/../out/"}, "/home/u/d/out", ""},
      {kPosixCwd, {"-OUTPUT", "/abs/./x/"}, "/abs/./x", ""},
      {kPosixCwd, {"-OUTPUT", "/"}, "/", ""},
      {kPosixCwd, {"-OUTPUT", ""}, "/home/u/d", ""},
      {kPosixCwd, {"-LOG", "logs/run.log"}, "-", "/home/u/d/logs/run.log"},
      {kPosixCwd, {"-LOG", "logs/"}, "-", "/home/u/d/logs/"},
      {kWindowsCwd, {"-OUTPUT", "out\\"}, "C:\\d\\out", ""},
      {kWindowsCwd, {"-OUTPUT", "D:\\img\\"}, "D:\\img", ""},
      {kWindowsCwd, {"-OUTPUT", "D:\\"}, "D:\\", ""},
      {kWindowsCwd, {"-LOG", "E:\\logs\\"}, "-", "E:\\logs\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    const ConversionOptions options = Parse(c.arguments, c.paths);
    EXPECT_EQ(options.Output, c.output) << c.arguments[1];
    EXPECT_EQ(options.LogPath, c.log) << c.arguments[1];
    EXPECT_FALSE(options.ParseError);
  }
}

TEST(ConversionOptions, PathsOverTheLimitAreRefusedNotCut) {
  const std::size_t limit = MaxPathLength(PathStyle::Posix);
  // Exactly the limit, counting the slash; the next string is one byte longer.
  const std::string fits = "/" + std::string(limit - 1, 'a');
  const std::string too_long = "/" + std::string(limit, 'a');

  EXPECT_EQ(Parse({"-OUTPUT", fits}).Output, fits);
  for (const char* keyword : {"-OUTPUT", "-LOG"}) {
    // The refused value is still used up by its keyword, so only "a.pdf" is listed as a file and
    // both settings keep their defaults.
    const ConversionOptions options = Parse({keyword, too_long, "a.pdf"});
    EXPECT_TRUE(options.ParseError) << keyword;
    EXPECT_THAT(options.ParseErrorReason, ::testing::HasSubstr(std::string(keyword + 1)));
    EXPECT_EQ(options.Output, "-");
    EXPECT_EQ(options.LogPath, "");
    EXPECT_EQ(options.GetFileCount(), 1);
  }
  // A relative value counts with the folder it is joined to.
  const ConversionOptions joined =
      Parse({"-OUTPUT", std::string(limit - 5, 'b')}, {PathStyle::Posix, "/home/u"});
  // "/home/u" has 7 bytes and the slash 1, so the joined path is 8 + limit - 5 = limit + 3 bytes.
  EXPECT_TRUE(joined.ParseError);
  // Windows paths have their own limit.
  EXPECT_TRUE(Parse({"-OUTPUT", "C:\\" + std::string(258, 'c')}, kWindowsCwd).ParseError);
  // With the 3 characters of "C:\" this is 260 long and accepted; the value above is 261 and
  // refused.
  EXPECT_FALSE(Parse({"-OUTPUT", "C:\\" + std::string(257, 'c')}, kWindowsCwd).ParseError);
}

TEST(ConversionOptions, FilesStayAsTypedInOrder) {
  // Unlike OUTPUT and LOG, inputs are neither joined to the current folder nor resolved, and an
  // empty argument still counts as a file.
  const ConversionOptions options = Parse({"B.pdf", "-QUIET", "sub/../a.PS", "/abs/c.pdf", ""});
  EXPECT_EQ(options.Files, (std::vector<std::string>{"B.pdf", "sub/../a.PS", "/abs/c.pdf", ""}));
  EXPECT_EQ(*options.GetFile(3), "");
  EXPECT_EQ(options.GetFile(4), nullptr);
  EXPECT_EQ(options.GetFile(-1), nullptr);
}

TEST(ConversionOptions, DeviceAndExtensionPerFormatCode) {
  struct Case {
    int format;
    const char* device;
    const char* extension;
  } cases[] = {
      {0, "jpeg", ".jpg"},
      {1, "bmp16m", ".bmp"},
      {2, "jpeg", ".jpg"},
      {3, "png16m", ".png"},
      {4, "tiff24nc", ".tiff"},
      // Codes past the tables come only from stored settings; they behave as 0.
      {5, "jpeg", ".jpg"},
      {-1, "jpeg", ".jpg"},
      {1 << 30, "jpeg", ".jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    // Format is set directly so that codes the parser does not produce can be tried. The range
    // check must catch negative codes as well as large ones before the tables are indexed.
    ConversionOptions options;
    options.Format = c.format;
    EXPECT_EQ(options.GetDeviceName(), c.device) << c.format;
    EXPECT_EQ(options.GetExtension(), c.extension) << c.format;
  }
}

}  // namespace
}  // namespace pagelark
