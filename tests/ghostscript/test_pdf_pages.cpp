// What Ghostscript runs as PDF, and what a run over one says of its pages.
#include "ghostscript/pdf_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace pagelark {
namespace {

TEST(PdfPages, AFileIsPdfAsGhostscriptsOwnRuleOnItsFirstBytesSays) {
  struct Case {
    std::string start;
    bool pdf;
  } cases[] = {
      {"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj", true},
      {"\n\r\t \x01%PDF-1.7", true},              // what is up to the blank is skipped
      {"garbage first\n%PDF-1.4", true},          // Ghostscript warns, and runs it as PDF
      {"%!PS-Adobe-3.0\n%PDF-1.4", false},        // "%!" first: PostScript
      {"%%BoundingBox\n%PDF-1.4", false},         // "%%" first: PostScript
      {"#!fake\n%!PS\n%PDF-1.4", false},          // "%!PS" before the header
      {"#!fake\n%PDF-1.4\n%!PS", true},           // after it, it does not count
      {std::string(1023, 'x') + "%PDF-", false},  // past the 1023 bytes it looks at
      {std::string(1018, 'x') + "%PDF-", true},
      {std::string(3074, ' ') + std::string(1018, 'x') + "%PDF-", false},  // too far in to tell
      {"", false},
      {"      ", false},
      {"PDF-1.4", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GhostscriptRunsAsPdf(c.start), c.pdf) << c.start.substr(0, 40);
  }
}

const std::string kBanner =
    "GPL Ghostscript 10.0.0 (2022-09-21)\n"
    "Copyright (C) 2022 Artifex Software, Inc.  All rights reserved.\n"
    "This software is supplied under the GNU AGPLv3 and comes with NO WARRANTY:\n"
    "see the file COPYING for details.\n";

TEST(PdfPages, TheCountIsReadFromTheRunWhenOnlyTheBannerCameBeforeIt) {
  using Count = PdfRunReader::Count;
  struct Case {
    const char* what;
    std::vector<std::string> pieces;  // as they arrive
    Count count;
    int pages;
    int last_page;
    bool said_more;
  } cases[] = {
      {"nothing yet", {""}, Count::kNotYet, 0, 0, false},
      {"the banner", {kBanner}, Count::kNotYet, 0, 0, false},
      {"announced",
       {kBanner + "Processing pages 1 through 311.\n"},
       Count::kAnnounced,
       311,
       0,
       false},
      {"in pieces",
       {kBanner + "Processing pa", "ges 1 through 40", ".\nPage 1\nPa", "ge 2\n"},
       Count::kAnnounced,
       40,
       2,
       false},
      {"without a banner",
       {"Processing pages 1 through 4.\r\nPage 1\r\n"},
       Count::kAnnounced,
       4,
       1,
       false},
      {"a line not yet ended",
       {kBanner + "Processing pages 1 through 40."},
       Count::kNotYet,
       0,
       0,
       false},
      {"a repair first",
       {kBanner + "   **** Error:  An error occurred while reading an XREF table.\n"
                  "Processing pages 1 through 40.\n"},
       Count::kSaidOtherwise,
       0,
       0,
       false},
      {"garbage before the header",
       {"   **** Warning: File has some garbage before %PDF- .\n"},
       Count::kSaidOtherwise,
       0,
       0,
       false},
      // Progress, but not a whole run's count: still waiting for one.
      {"a range's own count", {"Processing pages 9 through 16.\n"}, Count::kNotYet, 0, 0, false},
      {"no count", {"Processing pages 1 through .\n"}, Count::kSaidOtherwise, 0, 0, false},
      {"zero pages", {"Processing pages 1 through 0.\n"}, Count::kNotYet, 0, 0, false},
      {"fonts are chatter",
       {"Processing pages 1 through 4.\nPage 1\nLoading font Helvetica (or substitute) from "
        "/usr/share/ghostscript/10.00.0/Resource/Font/NimbusSans-Regular\nPage 3\n"},
       Count::kAnnounced,
       4,
       3,
       false},
      {"a warning on a page",
       {"Processing pages 1 through 4.\nPage 1\n", "   **** Warning: a broken image\nPage 2\n"},
       Count::kAnnounced,
       4,
       2,
       true},
      {"the banner again later",
       {"Processing pages 1 through 4.\n" + kBanner},
       Count::kAnnounced,
       4,
       0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PdfRunReader reader;
    std::string said;
    for (const std::string& piece : c.pieces) {
      said += piece;
      reader.Read(said);
    }
    EXPECT_EQ(reader.count(), c.count);
    EXPECT_EQ(reader.pages(), c.pages);
    EXPECT_EQ(reader.last_page_begun(), c.last_page);
    EXPECT_EQ(reader.said_more(), c.said_more);
  }
}

}  // namespace
}  // namespace pagelark
