#include "base/path_rules.h"

#include <gtest/gtest.h>

namespace pagelark {
namespace {

constexpr PathStyle kPosix = PathStyle::Posix;
constexpr PathStyle kWindows = PathStyle::Windows;

struct PathCase {
  PathStyle style;
  const char* path;
  const char* expected;
};

TEST(PathRules, AbsoluteAndRoot) {
  struct Case {
    PathStyle style;
    const char* path;
    bool absolute;
    bool root;
  } cases[] = {
      {kPosix, "/", true, true},
      {kPosix, "/a", true, false},
      {kPosix, "a/b", false, false},
      {kPosix, "", false, false},
      {kPosix, "C:\\x", false, false},
      {kWindows, "C:\\", true, true},
      {kWindows, "C:", true, true},
      {kWindows, "\\", true, true},
      {kWindows, "\\in\\a", true, false},
      {kWindows, "C:a.pdf", true, false},
      {kWindows, "in\\a", false, false},
      {kWindows, "", false, false},
      // Windows takes "/" where it takes "\\", but in a "\\?\" path.
      {kWindows, "/x", true, false},
      {kWindows, "/", true, true},
      {kWindows, "C:/", true, true},
      {kWindows, "C:/in\\a", true, false},
      {kWindows, "in/a", false, false},
      {kWindows, "//", true, false},
      {kWindows, "\\/", true, false},
      {kWindows, "//server/share", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    EXPECT_EQ(IsAbsolutePath(c.style, c.path), c.absolute) << c.path;
    EXPECT_EQ(IsRootPath(c.style, c.path), c.root) << c.path;
  }
}

TEST(PathRules, MakeAbsoluteJoinsAndCanonicalisesRelativeValuesOnly) {
  struct Case {
    PathStyle style;
    const char* path;
    const char* cwd;
    const char* expected;
  } cases[] = {
      {kPosix, "out", "/home/u/d", "/home/u/d/out"},
      {kPosix, "./out/../img", "/home/u/d", "/home/u/d/img"},
      {kPosix, "../../..", "/home/u", "/"},
      {kPosix, "", "/home/u", "/home/u"},
      {kPosix, "logs/", "/w", "/w/logs/"},
      {kPosix, "a//b", "/w/", "/w/a/b"},
      // Absolute values are taken as typed, dots and all.
      {kPosix, "/x/./y/../z", "/w", "/x/./y/../z"},
      {kWindows, "out", "C:\\d", "C:\\d\\out"},
      {kWindows, "..\\..\\x", "C:\\d", "C:\\x"},
      {kWindows, "", "C:\\d", "C:\\d"},
      {kWindows, "out\\", "C:\\", "C:\\out\\"},
      {kWindows, "D:\\a\\..\\b", "C:\\d", "D:\\a\\..\\b"},
      {kWindows, "\\x\\.\\y", "C:\\d", "\\x\\.\\y"},
      {kWindows, "out/sub", "C:\\d", "C:\\d\\out\\sub"},
      {kWindows, "./a/../img/", "C:\\d", "C:\\d\\img\\"},
      {kWindows, "../x", "C:/d/e", "C:/d\\x"},
      {kWindows, "C:/a/../b", "C:\\d", "C:/a/../b"},
      {kWindows, "/x/y", "C:\\d", "/x/y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    EXPECT_EQ(MakeAbsolutePath(c.style, c.path, c.cwd), c.expected) << c.path << " in " << c.cwd;
  }
}

TEST(PathRules, RemoveTrailingSeparatorKeepsRoots) {
  const PathCase cases[] = {
      {kPosix, "/a/b/", "/a/b"},     {kPosix, "/", "/"},
      {kPosix, "/a//", "/a/"},       {kWindows, "C:\\a\\", "C:\\a"},
      {kWindows, "C:\\", "C:\\"},    {kWindows, "\\", "\\"},
      {kWindows, "C:\\a", "C:\\a"},  {kWindows, "C:/a/", "C:/a"},
      {kWindows, "C:/", "C:/"},      {kWindows, "/", "/"},
      {kWindows, "C:\\a/", "C:\\a"},
  };
  for (const PathCase& c : cases) EXPECT_EQ(RemoveTrailingSeparator(c.style, c.path), c.expected);
}

TEST(PathRules, FolderPartAndLastComponent) {
  struct Case {
    PathStyle style;
    const char* path;
    const char* folder;
    const char* last;
  } cases[] = {
      {kPosix, "/in/a.pdf", "/in", "a.pdf"},
      {kPosix, "/a.pdf", "/", "a.pdf"},
      {kPosix, "rel/sub/a.pdf", "rel/sub", "a.pdf"},
      {kPosix, "a.pdf", "", "a.pdf"},
      {kWindows, "C:\\in\\a.pdf", "C:\\in", "a.pdf"},
      {kWindows, "C:\\a.pdf", "C:\\", "a.pdf"},
      {kWindows, "C:a.pdf", "C:", "a.pdf"},
      {kWindows, "\\a.pdf", "\\", "a.pdf"},
      {kWindows, "in/a.pdf", "in", "a.pdf"},
      {kWindows, "res/samples/sample.pdf", "res/samples", "sample.pdf"},
      {kWindows, "C:/in/sub/x.pdf", "C:/in/sub", "x.pdf"},
      {kWindows, "C:\\in/sub\\x.pdf", "C:\\in/sub", "x.pdf"},
      {kWindows, "C:/x.pdf", "C:/", "x.pdf"},
      {kWindows, "/x.pdf", "/", "x.pdf"},
      {kWindows, "//server/share/x.pdf", "//server/share", "x.pdf"},
      {kWindows, "\\\\server\\share/x.pdf", "\\\\server\\share", "x.pdf"},
      // A "\\?\" path is the file system's as written: "/" is no separator there.
      {kWindows, "\\\\?\\C:\\in/x.pdf", "\\\\?\\C:", "in/x.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    EXPECT_EQ(FolderPart(c.style, c.path), c.folder) << c.path;
    EXPECT_EQ(LastComponent(c.style, c.path), c.last) << c.path;
  }
}

TEST(PathRules, JoinPathPutsOneSeparatorBetween) {
  struct Case {
    PathStyle style;
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {kPosix, "/out", "a.png", "/out/a.png"},
      {kPosix, "/out/", "/a.png", "/out/a.png"},
      {kPosix, "", "a.png", "a.png"},
      {kWindows, "C:\\out", "a.png", "C:\\out\\a.png"},
      {kWindows, "C:", "a.png", "C:a.png"},
      {kWindows, "C:/out/", "a.png", "C:/out/a.png"},
      {kWindows, "C:/out", "a.png", "C:/out\\a.png"},
      {kWindows, "C:/out/", "\\a.png", "C:/out/a.png"},
      {kWindows, "C:\\out\\", "/a.png", "C:\\out\\a.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPath(c.style, c.folder, c.name), c.joined) << c.folder << " + " << c.name;
  }
}

TEST(PathRules, RemoveExtensionAndEscapePercent) {
  // Cuts at the last dot alone. A name that is nothing but an extension becomes empty, so callers
  // must be ready for "".
  EXPECT_EQ(RemoveExtension("a.b.pdf"), "a.b");
  EXPECT_EQ(RemoveExtension(".pdf"), "");
  EXPECT_EQ(RemoveExtension("noext"), "noext");
  // Doubling makes a percent sign stand for itself in a printf format; unescaped, the "%d" here
  // would be read as a conversion.
  EXPECT_EQ(EscapePercent("100%d x%"), "100%%d x%%");
  EXPECT_EQ(EscapePercent("plain"), "plain");
}

// Shift_JIS names whose second bytes are 0x5C, the backslash: "表" is
// 0x95 0x5C, "ソ" 0x83 0x5C. Read byte by byte they would split in two.
TEST(PathRules, WindowsPathsInADoubleByteCodePageSplitAtCharactersOnly) {
  const std::string hyo = "\x95\x5C";  // 表
  const std::string so = "\x83\x5C";   // ソ
  const PathStyle w = PathStyle::Windows;
  SetWindowsPathCodePage(CodePage::kShiftJis);
  EXPECT_EQ(LastComponent(w, "C:\\" + hyo + "\\" + so + ".pdf"), so + ".pdf");
  EXPECT_EQ(LastComponent(w, "C:\\in\\" + hyo), hyo);
  EXPECT_EQ(LastComponent(w, "C:/" + hyo + "/" + so + ".pdf"), so + ".pdf");
  EXPECT_EQ(FolderPart(w, "C:/" + hyo + "/" + so + ".pdf"), "C:/" + hyo);
  EXPECT_EQ(FolderPart(w, "C:\\" + hyo + "\\a.pdf"), "C:\\" + hyo);
  EXPECT_EQ(FolderPart(w, hyo + ".pdf"), "");
  EXPECT_EQ(JoinPath(w, "C:\\" + hyo, "a_001.png"), "C:\\" + hyo + "\\a_001.png");
  EXPECT_EQ(RemoveTrailingSeparator(w, "C:\\" + hyo), "C:\\" + hyo);
  EXPECT_EQ(RemoveTrailingSeparator(w, "C:\\" + hyo + "\\"), "C:\\" + hyo);
  EXPECT_EQ(CanonicalizePath(w, "C:\\" + hyo + "\\.\\" + so + "\\..\\b"), "C:\\" + hyo + "\\b");
  EXPECT_EQ(MakeAbsolutePath(w, so + ".pdf", "C:\\" + hyo), "C:\\" + hyo + "\\" + so + ".pdf");
  EXPECT_EQ(LongestComponent(w, "C:\\" + hyo + hyo), 4u);
  EXPECT_FALSE(IsSeparatorAt(w, hyo, 1));
  EXPECT_TRUE(IsSeparatorAt(w, "a\\", 1));
  // In UTF-8, and with POSIX paths, no character holds a separator's byte.
  SetWindowsPathCodePage(CodePage::kUtf8);
  EXPECT_EQ(LastComponent(w, "C:\\" + hyo), "");
  SetWindowsPathCodePage(CodePage::kSingleByte);
  EXPECT_EQ(LastComponent(PathStyle::Posix, "/in/" + hyo), hyo);
}

// Windows' file systems ignore case: "R_001.jpg" and "r_001.jpg" are one
// file there, two on Linux. A double-byte character whose second byte is a
// capital's ("ア" is 0x83 0x41) is not another character folded.
TEST(PathRules, NamesCompareAsTheFileSystemComparesThem) {
  const std::string a = "\x83\x41";   // ア
  const std::string di = "\x83\x61";  // ヂ
  EXPECT_EQ(NameForComparison(PathStyle::Posix, "R_001.JPG"), "R_001.JPG");
  EXPECT_EQ(NameForComparison(PathStyle::Windows, "C:\\Out\\R_001.JPG"), "c:\\out\\r_001.jpg");
  EXPECT_EQ(NameForComparison(PathStyle::Windows, "C:/Out\\R_001.JPG"), "c:\\out\\r_001.jpg");
  EXPECT_EQ(NameForComparison(PathStyle::Posix, "/Out/R"), "/Out/R");
  SetWindowsPathCodePage(CodePage::kShiftJis);
  EXPECT_EQ(NameForComparison(PathStyle::Windows, a + "B.pdf"), a + "b.pdf");
  EXPECT_NE(NameForComparison(PathStyle::Windows, a), NameForComparison(PathStyle::Windows, di));
  SetWindowsPathCodePage(CodePage::kSingleByte);
}

}  // namespace
}  // namespace pagelark
