#include "ghostscript/progress_chatter.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pagelark
