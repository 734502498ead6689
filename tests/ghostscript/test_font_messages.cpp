#include "ghostscript/font_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "ghostscript/font_map_entries.h"
#include "ghostscript/font_names.h"

namespace pagelark {
namespace {

// A work folder's cidfmap as Debian's map and the program make it: the
// ordering's entry, an IPA font behind a link, the names the aliases lead
// to, and an alias written as a PDF name.
constexpr const char* kCidMap =
    "% comment\n"
    "/IPAMincho << /FileType /TrueType /Path (/fonts/mincho-link.ttf) /SubfontID 0 /CSI "
    "[(Japan1) 6] >> ;\n"
    "/Adobe-Japan1 /IPAMincho ;\n"
    "/MS-Mincho << /FileType /TrueType /Path (/fonts/ipam.ttf) /SubfontID 0 /CSI [(Japan1) 6] >> "
    ";\r\n"
    "/MS-Gothic << /FileType /TrueType /Path (/fonts/ipag.ttf) /SubfontID 0 /CSI [(Japan1) 6] >> "
    ";\r\n"
    "/#82l#82r#96#BE#92#A9 /MS-Mincho ;\r\n";
constexpr const char* kFontmapGs =
    "(Fontmap.GS) .runlibfile\n"
    "/Helvetica\t\t/NimbusSans-Regular ;\n"
    "/Arial /ArialMT ;\n"
    "/ArialMT /Helvetica ;\n"
    "/CharterBT-Roman (bchr.pfa) ;\n";

FontNames Names(const char* fontmap = kFontmapGs) {
  return FontNames::Read(kCidMap, fontmap, "/usr/share/fonts", [](const std::string& path) {
    return path == "/fonts/mincho-link.ttf" ? std::string("/fonts/ipam.ttf") : path;
  });
}

TEST(FontMessages, EachFontMessageOfGhostscript10HasItsMeaning) {
  const FontNames names = Names();
  struct Case {
    std::string line;
    FontLine meaning;
  } cases[] = {
      // The PDF interpreter: the maps' own font, or another in its place.
      {"Loading font Helvetica (or substitute) from /gs/Resource/Font/NimbusSans-Regular",
       FontLine::kFound},
      {"Loading font Arial (or substitute) from /gs/Resource/Font/NimbusSans-Regular",
       FontLine::kFound},
      {"Loading font CharterBT-Roman (or substitute) from /gs/lib/bchr.pfa", FontLine::kFound},
      {"Loading font DejaVuSans (or substitute) from /usr/share/fonts/truetype/DejaVuSans.ttf",
       FontLine::kFound},
      {"Loading font FooBar (or substitute) from /gs/Resource/Font/NimbusSans-Regular",
       FontLine::kWarning},
      {"Loading font Helvetica (or substitute) from /gs/Resource/Font/NimbusRoman-Regular",
       FontLine::kWarning},
      {"Loading font Broken (or substitute) from /usr/share/fontsx/NimbusSans-Regular",
       FontLine::kWarning},
      {"Loading CIDFont MS-Mincho (or substitute) from /fonts/ipam.ttf", FontLine::kFound},
      // The ordering's file, which is MS-Mincho's own behind its link.
      {"Loading CIDFont MS-Mincho (or substitute) from /fonts/mincho-link.ttf", FontLine::kFound},
      {"Loading CIDFont \x82l\x82r\x96\xBE\x92\xA9 (or substitute) from /fonts/ipam.ttf",
       FontLine::kFound},
      // A Gothic drawn from the Mincho file, and a name the map lacks.
      {"Loading CIDFont MS-Gothic (or substitute) from /fonts/mincho-link.ttf", FontLine::kWarning},
      {"Loading CIDFont Hoge-W3 (or substitute) from /fonts/mincho-link.ttf", FontLine::kWarning},
      {"Loading CIDFont MS-Mincho substitute from /gs/Resource/CIDFSubst/DroidSansFallback.ttf",
       FontLine::kWarning},
      {"Loading nameless CIDFont from /fonts/ipam.ttf", FontLine::kWarning},
      {"Loading nameless font from /gs/Resource/Font/NimbusSans-Regular", FontLine::kWarning},
      {"**** Attempting to load a substitute font.", FontLine::kWarning},
      // The PostScript interpreter.
      {"Loading a TT font from C:/windows/Fonts/ipam.ttf to emulate a CID font MS-Mincho ... Done.",
       FontLine::kFound},
      {"Loading NimbusSans-Bold font from /gs/Resource/Font/NimbusSans-Bold... 4384456 2858063 "
       "6250344 4942829 1 done.",
       FontLine::kFound},
      {"Using URWGothic-Book font for URWGothicL-Book.", FontLine::kFound},
      {"Loading Broken font failed.", FontLine::kWarning},
      {"Scanning C:\\windows\\Fonts for fonts... 2 files, 2 scanned, 2 new fonts.",
       FontLine::kSearching},
      {"Querying operating system for font files...", FontLine::kSearching},
      {"Can't find (or can't open) font file NoSuchFont-Bold.", FontLine::kSearchStep},
      {"Didn't find this font on the system!", FontLine::kWarning},
      {"Substituting font Courier for NoSuchFont-Bold.", FontLine::kWarning},
      {"Substituting for font NoSuchFont-Bold.", FontLine::kWarning},
      {"%%[ NoSuchFont-Bold not found, substituting Courier]%%", FontLine::kWarning},
      {"Unable to load default font Courier!  Giving up.", FontLine::kWarning},
      {"Unable to substitute for font.", FontLine::kWarning},
      {"Can't find font with non-string name: 12.", FontLine::kWarning},
      {"Can't find the font file /nonexistent/ipam.ttf", FontLine::kWarning},
      {"Substituting .notdef for uni3042 in the font Foo", FontLine::kWarning},
      // Not font messages, or cut short: they stay as they are.
      {"**** Warning: cannot process embedded stream for font object 5 0", FontLine::kOther},
      {"Loading fonts from the cloud", FontLine::kOther},
      {"Loading font Helvetica", FontLine::kOther},
      {"Loading NimbusSans-Bold font from /gs/Resource/Font/NimbusSans-Bold... ", FontLine::kOther},
      {"Scanning C:\\windows\\Fonts for fonts...", FontLine::kOther},
      {"", FontLine::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyFontLine(c.line, &names), c.meaning) << c.line;
}

TEST(FontMessages, WithoutTheMapsEveryFontOfTheInterpreterIsTakenAsItsOwn) {
  const FontNames without_fontmap = Names("");
  for (const std::string line :
       {"Loading font FooBar (or substitute) from /gs/Resource/Font/NimbusSans-Regular",
        "Loading CIDFont MS-Gothic (or substitute) from /fonts/mincho-link.ttf"}) {
    EXPECT_EQ(ClassifyFontLine(line, nullptr), FontLine::kFound) << line;
  }
  // A run without a Fontmap.GS still judges its CID fonts.
  EXPECT_EQ(ClassifyFontLine(
                "Loading font FooBar (or substitute) from /gs/Resource/Font/NimbusSans-Regular",
                &without_fontmap),
            FontLine::kFound);
  EXPECT_EQ(
      ClassifyFontLine("Loading CIDFont MS-Gothic (or substitute) from /fonts/mincho-link.ttf",
                       &without_fontmap),
      FontLine::kWarning);
}

TEST(FontMessages, TheMisreportedResourcePathIsMendedOnlyWhenTheNextStepProvesIt) {
  const std::string folder = "/usr/share/ghostscript/10.00.0/Resource/Font/";
  const std::string step = "Can't find (or can't open) font file ";
  struct Case {
    std::string line;
    std::string next;
    std::string mended;  // empty: left as it is
  } cases[] = {
      // "ＭＳ明朝-90ms-RKSJ-H" in Shift_JIS: 20 bytes of the folder stand in
      // for the name.
      {step + folder + folder.substr(0, 20) + ".", step + "\x82l\x82r\x96\xBE\x92\xA9-90ms-RKSJ-H.",
       step + folder + "\x82l\x82r\x96\xBE\x92\xA9-90ms-RKSJ-H."},
      {step + folder + "/usr/sha.", step + "Abcdefgh.", step + folder + "Abcdefgh."},
      // A name longer than the folder: the folder twice, then the name's start.
      {step + folder + folder + "LLLL.", step + std::string(folder.size(), 'L') + "Long.",
       step + folder + std::string(folder.size(), 'L') + "Long."},
      // Windows' ROM folder.
      {step + "%rom%Resource/Font/%rom%Res.", step + "Times-Ro.",
       step + "%rom%Resource/Font/Times-Ro."},
      // Nothing proves it: another length, another line, a path that is right.
      {step + folder + "/usr/sha.", step + "Abcdefghi.", ""},
      {step + folder + "/usr/sha.", "Didn't find this font on the system!", ""},
      {step + folder + "Abcdefgh.", step + "Abcdefgh.", ""},
      {step + "Abcdefgh.", step + "Abcdefgh.", ""},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(MendFontResourcePath(line.data(), line.size(), c.next), !c.mended.empty()) << c.line;
    EXPECT_EQ(line, c.mended.empty() ? c.line : c.mended);
  }
}

TEST(FontMapEntries, AliasesFilesAndRecordsAsThePdfInterpreterReadsThem) {
  const std::vector<FontMapEntry> entries = ReadFontMapEntries(
      "%!\n(Fontmap.GS) .runlibfile\n/Helvetica /NimbusSans-Regular ;\n"
      "/CharterBT-Roman (bchr.pfa) ;\n"
      "/A << /FileType /TrueType /Path (C:/f\\(1\\).ttf) /SubfontID 1 /CSI [(Japan1) 6] >> ;\n"
      "(\x82l\x82r) /MS-Mincho ;\n/#82l#82r#20 /MS-Gothic ;\n"
      "/Broken /X\n/NoPath << /FileType /TrueType >> ;\n/Hex <4142> ;");
  const std::vector<FontMapEntry> expected = {
      {"Helvetica", FontMapEntry::Kind::kAlias, "NimbusSans-Regular"},
      {"CharterBT-Roman", FontMapEntry::Kind::kFile, "bchr.pfa"},
      {"A", FontMapEntry::Kind::kRecord, "C:/f(1).ttf"},
      {"\x82l\x82r", FontMapEntry::Kind::kAlias, "MS-Mincho"},
      {"\x82l\x82r ", FontMapEntry::Kind::kAlias, "MS-Gothic"},
      {"Hex", FontMapEntry::Kind::kFile, "AB"},
  };
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].name);
    EXPECT_EQ(entries[i].kind, expected[i].kind) << entries[i].name;
    EXPECT_EQ(entries[i].target, expected[i].target) << entries[i].name;
  }
  // A path written as a PostScript string reads back as itself.
  const std::string path = "/home/a (b)\\c/ipam.ttf";
  const std::vector<FontMapEntry> written =
      ReadFontMapEntries("/X << /Path " + PostScriptString(path) + " >> ;");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].target, path);
}

TEST(FontNames, AnAliasCycleLeadsToNoFile) {
  const FontNames names = FontNames::Read("/A /B ;\n/B /A ;\n", "/C /D ;\n/D /C ;\n", "",
                                          [](const std::string& p) { return p; });
  EXPECT_FALSE(names.IsOwnCidFontFile("A", "A"));
  EXPECT_FALSE(names.IsOwnFontFile("C", "/gs/Resource/Font/C"));
}

}  // namespace
}  // namespace pagelark
