#include "ghostscript/progress_chatter.h"

#include <gtest/gtest.h>

#include "ghostscript/font_messages.h"

namespace pagelark {
namespace {

const std::string kBanner =
    "GPL Ghostscript 10.0.0 (2022-09-21)\n"
    "Copyright (C) 2022 Artifex Software, Inc.  All rights reserved.\n"
    "This software is supplied under the GNU AGPLv3 and comes with NO WARRANTY:\n"
    "see the file COPYING for details.\n";

TEST(ProgressChatter, BannerAndProgressGoEverythingElseStaysByteForByte) {
  struct Case {
    std::string captured;
    std::string kept;
  } cases[] = {
      // A clean PDF and a clean PostScript file: nothing left.
      {kBanner +
           "Processing pages 1 through 2.\nPage 1\n"
           "Loading font Helvetica-Bold (or substitute) from /usr/share/gs/Font/NimbusSans-Bold\n"
           "Page 2\n",
       ""},
      {kBanner + "Loading NimbusSans-Bold font from /usr/share/gs/Font/NimbusSans-Bold... 4384456 "
                 "2858063 6250344 4942829 1 done.\n",
       ""},
      {"Loading CIDFont \x82\x6c\x82\x72 (or substitute) from /usr/share/fonts/m.ttf\n"
       "Querying operating system for font files...\n",
       ""},
      // An older banner of three lines.
      {"GPL Ghostscript 9.26 (2018-11-20)\nCopyright (C) 2018 Artifex Software, Inc.  All rights "
       "reserved.\nThis software comes with NO WARRANTY: see the file PUBLIC for details.\n"
       "Error: /undefined in foo\n",
       "Error: /undefined in foo\n"},
      // What is about the document stays, in order, with its own line ends.
      {kBanner +
           "Processing pages 1 through 1.\nPage 1\n   **** Error: Page drawing error occurred.\r\n"
           "               Output may be incorrect.\n",
       "   **** Error: Page drawing error occurred.\r\n               Output may be incorrect.\n"},
      // Ghostscript's own error line is not its banner.
      {"GPL Ghostscript 10.00.0: \n   **** This file requires a password for access.\n",
       "GPL Ghostscript 10.00.0: \n   **** This file requires a password for access.\n"},
      // Lines that only look like progress stay: a document's own words.
      {"Page 1 of 3\nPage\nProcessing pages is slow.\nLoading fonts from the cloud\n"
       "Copyright (C) 2022 me\n",
       "Page 1 of 3\nPage\nProcessing pages is slow.\nLoading fonts from the cloud\n"
       "Copyright (C) 2022 me\n"},
      // A banner later in the text, and a last line without its line end, stay.
      {"warning\n" + kBanner + "Page 7", "warning\n" + kBanner + "Page 7"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutProgressChatter(c.captured), c.kept) << c.captured;
}

const std::string kResources = "/usr/share/ghostscript/10.00.0/Resource/Font/";
const std::string kStep = "Can't find (or can't open) font file ";

TEST(ProgressChatter, ThePlacesASearchLookedGoWithItsOutcome) {
  const std::string scanned =
      "Scanning /usr/local/share/fonts for fonts... 0 files, 0 scanned, 0 new fonts.\n"
      "Querying operating system for font files...\n";
  // What Ghostscript 10 says of "IPAMincho", which the system has, and of
  // "ＭＳ明朝-90ms-RKSJ-H", which it has not.
  const std::string sought =
      kStep + kResources + kResources.substr(0, 9) + ".\n" + kStep + "IPAMincho.\n";
  const std::string sjis = "\x82l\x82r\x96\xBE\x92\xA9-90ms-RKSJ-H";
  const std::string missing = kStep + kResources + kResources.substr(0, sjis.size()) + ".\n" +
                              kStep + sjis +
                              ".\nDidn't find this font on the system!\n"
                              "Substituting font Courier for " +
                              sjis + ".\n";
  const std::string mended = kStep + kResources + sjis + ".\n" + kStep + sjis +
                             ".\nDidn't find this font on the system!\n"
                             "Substituting font Courier for " +
                             sjis + ".\n";
  const std::string loaded =
      "Loading NimbusMonoPS-Regular font from /gs/NimbusMonoPS-Regular... 1 2 3 4 1 done.\n";
  struct Case {
    std::string captured;
    std::string kept;
  } cases[] = {
      // Found: scans, the places it looked and the load all go.
      {scanned + sought + "Loading IPAMincho font from /usr/share/fonts/m.ttf... 1 2 3 4 1 done.\n",
       ""},
      {kBanner + sought + "Page 1\nLoading IPAMincho font from /m.ttf... 1 2 3 4 1 done.\n", ""},
      // Not found: the places stay, the one Ghostscript misreports mended,
      // with the outcome; the substitute's own load goes.
      {scanned + missing + loaded, mended},
      {"warning\r\n" + missing, "warning\r\n" + mended},
      // A search the text ends in, or one an error ends, stays.
      {scanned + kStep + "Abcdefgh.\n", kStep + "Abcdefgh.\n"},
      {kStep + "Abcdefgh.\nError: /invalidfont in findfont\n",
       kStep + "Abcdefgh.\nError: /invalidfont in findfont\n"},
      // Another search after a found one starts afresh.
      {sought + "Loading IPAMincho font from /m.ttf... 1 done.\n" + missing + loaded, mended},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutProgressChatter(c.captured), c.kept) << c.captured;
}

TEST(ProgressChatter, TheMapsInUseJudgeWhatThePdfInterpreterLoaded) {
  const std::string captured =
      "Loading CIDFont MS-Gothic (or substitute) from /fonts/ipam.ttf\n"
      "Loading CIDFont MS-Mincho (or substitute) from /fonts/ipam.ttf\n";
  const FontNames names = FontNames::Read(
      "/MS-Mincho << /FileType /TrueType /Path (/fonts/ipam.ttf) >> ;\n"
      "/MS-Gothic << /FileType /TrueType /Path (/fonts/ipag.ttf) >> ;\n",
      "", "", [](const std::string& path) { return path; });
  EXPECT_EQ(WithoutProgressChatter(captured, &names),
            "Loading CIDFont MS-Gothic (or substitute) from /fonts/ipam.ttf\n");
  std::string text = captured;
  text.resize(RemoveProgressChatter(text.data(), text.size(), &names));
  EXPECT_EQ(text, "Loading CIDFont MS-Gothic (or substitute) from /fonts/ipam.ttf\n");
  // Without maps, both count as found.
  text = captured;
  EXPECT_EQ(RemoveProgressChatter(text.data(), text.size(), nullptr), 0u);
}

}  // namespace
}  // namespace pagelark
