// A long PDF over page ranges, with the stand-in Ghostscript made to fail
// each way a range can: whatever its ranges do, an input's images, log and
// result are what its one run gives (-JOBS 1).
//
// Deliberate breaks of the rule, each of which one of these tests or a
// table of test_range_rule.cpp or test_pdf_pages.cpp must fail; the edits
// themselves are in scripts/check-range-rule-breaks.sh, which makes each in
// turn and says which tests caught it:
//   a range one page short is trusted; an empty last range is trusted; a
//   cut-off page is trusted; a range that said something is trusted; a file
//   Ghostscript runs as PostScript is split; a range's pages are published
//   under the wrong page numbers; an odd count is split into overlapping
//   ranges, or with pages left over; ranges are carved by pages, not time; the whole run is ended
//   before its own part is closed; the whole run's later words are ignored; a count with words
//   before it is taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/batch_fixture.h"
#include "tests/support/standin.h"

namespace pagelark {
namespace {

using testing::BatchFixture;
using testing::WriteFile;

class PageRanges : public BatchFixture {
 protected:
  struct Conversion {
    bool succeeded = false;
    std::string log;                  // less its first line, the command line
    std::vector<std::string> images;  // "name:bytes", in name order
    std::string marks;                // the runs that got to their end
  };

  // The input's conversion with -JOBS jobs into a folder of its own.
  Conversion Convert(const std::string& input, int jobs) {
    const std::string out = dir_ / ("out" + std::to_string(jobs));
    std::filesystem::remove_all(out);
    std::filesystem::remove(dir_ / "marks");
    std::filesystem::remove(dir_ / "run.log");
    Conversion conversion;
    conversion.succeeded = BatchFixture::Convert(MakeJob({"-QUIET", "-JOBS", std::to_string(jobs),
                                                          "-OUTPUT", out, "-LOG", "run.log", input},
                                                         gs_))
                               .succeeded;
    conversion.log = Log().substr(Log().find('\n'));
    for (const std::string& name : testing::ListFolder(out)) {
      conversion.images.push_back(name + ":" + testing::ReadFile(out + "/" + name));
    }
    if (testing::Exists(dir_ / "marks")) conversion.marks = testing::ReadFile(dir_ / "marks");
    EXPECT_TRUE(testing::ListFolder(out).empty() ||
                testing::ListFolder(out).front().rfind(".pagelark-", 0) != 0)
        << "no staging folder is left";
    return conversion;
  }

  std::string Input(const std::string& name, const std::string& first_line,
                    const std::string& script) {
    WriteFile(dir_ / name,
              first_line + "#!fake-gs\nmark " + (dir_ / "marks") + "\n" + script + "\n");
    return dir_ / name;
  }

  std::string gs_ = InstallStandIn();
};

struct RangeCase {
  const char* name;
  std::string first_line;  // what Ghostscript reads the file as
  std::string script;
  int pages;
  bool parts_used;
  bool succeeded;
};

// The whole run does its own part quickly and the rest slowly, so that
// ranges that are trusted always end first, even on a busy machine.
const std::string kSlowTail = "whole-slow-after 8 20\n";

const RangeCase kRangeCases[] = {
    {"clean", "%PDF-1.4\n", "whole-slow-after 8 100\npdf-pages 40", 40, true, true},
    {"odd_count", "%PDF-1.4\n", "whole-slow-after 9 100\npdf-pages 43", 43, true, true},
    {"range_one_page_short", "%PDF-1.4\n", kSlowTail + "range-short-by 1\npdf-pages 40", 40, false,
     true},
    {"last_range_empty", "%PDF-1.4\n", kSlowTail + "last-range-empty\npdf-pages 40", 40, false,
     true},
    {"cut_off_page_in_a_range", "%PDF-1.4\n", kSlowTail + "range-cut-page 20\npdf-pages 40", 40,
     false, true},
    {"a_range_warns_late", "%PDF-1.4\n", kSlowTail + "warn-late-on-page 30\npdf-pages 40", 40,
     false, true},
    {"a_range_warns", "%PDF-1.4\n", kSlowTail + "warn-on-page 38\npdf-pages 40", 40, false, true},
    {"a_page_fails", "%PDF-1.4\n", kSlowTail + "fail-on-page 38\npdf-pages 40", 37, false, false},
    {"the_whole_run_warns_in_its_part", "%PDF-1.4\n", kSlowTail + "warn-on-page 3\npdf-pages 40",
     40, false, true},
    {"said_something_opening_it", "%PDF-1.4\n",
     "stderr    **** Warning: xref repaired\\n\n" + kSlowTail + "pdf-pages 40", 40, false, true},
    // PostScript to Ghostscript, for all the PDF inside it and what it says.
    {"PostScript_with_a_PDF_inside", "%!PS\n%PDF-1.4\n", kSlowTail + "pdf-pages 40", 40, false,
     true},
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class PageRangeCases : public PageRanges, public ::testing::WithParamInterface<RangeCase> {};

// Whatever the ranges do, the default batch gives what one run gives; and
// only a document whose every part was trusted is converted from its parts.
TEST_P(PageRangeCases, TheInputGetsWhatItsOneRunGives) {
  const RangeCase& c = GetParam();
  const std::string input = Input("doc.pdf", c.first_line, c.script);
  const Conversion one = Convert(input, 1);
  const Conversion split = Convert(input, 8);
  EXPECT_EQ(split.succeeded, one.succeeded);
  EXPECT_EQ(split.log, one.log);
  EXPECT_EQ(split.images, one.images) << "every image, byte for byte";
  EXPECT_EQ(one.succeeded, c.succeeded);
  EXPECT_EQ(one.images.size(), static_cast<std::size_t>(c.pages));
  EXPECT_EQ(one.marks, "start whole\nend whole\n") << "one run after another never splits";
  // Parts used: the program ended the whole run, and its ranges ended by themselves.
  const bool whole_ended = split.marks.find("end whole") == std::string::npos;
  EXPECT_EQ(whole_ended, c.parts_used) << split.marks;
  if (c.parts_used) {
    EXPECT_NE(split.marks.find("end range "), std::string::npos) << split.marks;
  }
  if (c.name == std::string("said_something_opening_it") ||
      c.name == std::string("PostScript_with_a_PDF_inside")) {
    EXPECT_EQ(split.marks, one.marks) << "never split";
  }
}

// A long PDF beside short inputs holds one core at first; the cores they
// leave are offered to it as they end, and ranges are carved off what it
// has left. Whether it takes them or not, it gets what its one run gives.
TEST_F(PageRanges, ALongPdfBesideShortOnesTakesTheCoresTheyLeaveAsTheyEnd) {
  struct Case {
    const char* what;
    std::string faults;
    bool parts_used;
  } cases[] = {
      {"clean", "", true},
      {"a late range warns", "warn-on-page 55\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string long_pdf =
        Input("long.pdf", "%PDF-1.4\n",
              "page-ms 20\nwhole-slow-after 40 60\n" + c.faults + "pdf-pages 60");
    std::vector<std::string> inputs = {long_pdf};
    for (int i = 0; i < 3; ++i) {
      const std::string name = "short" + std::to_string(i) + ".pdf";
      WriteFile(dir_ / name, "#!fake-gs\nsleep 300\npages 1\n");
      inputs.push_back(dir_ / name);
    }
    Conversion runs[2];
    for (const int jobs : {1, 4}) {
      const std::string out = dir_ / ("out" + std::to_string(jobs));
      std::filesystem::remove_all(out);
      std::filesystem::remove(dir_ / "marks");
      std::filesystem::remove(dir_ / "run.log");
      std::vector<std::string> arguments = {
          "-QUIET", "-JOBS", std::to_string(jobs), "-OUTPUT", out, "-LOG", "run.log"};
      arguments.insert(arguments.end(), inputs.begin(), inputs.end());
      Conversion& run = runs[jobs / 4];
      run.succeeded = BatchFixture::Convert(MakeJob(arguments, gs_)).succeeded;
      run.log = Log().substr(Log().find('\n'));
      for (const std::string& name : testing::ListFolder(out)) {
        run.images.push_back(name + ":" + testing::ReadFile(out + "/" + name));
      }
      run.marks = testing::ReadFile(dir_ / "marks");
    }
    EXPECT_EQ(runs[1].succeeded, runs[0].succeeded);
    EXPECT_EQ(runs[1].log, runs[0].log);
    EXPECT_EQ(runs[1].images, runs[0].images);
    EXPECT_EQ(runs[0].images.size(), 63u);
    EXPECT_EQ(runs[1].marks.find("end whole") == std::string::npos, c.parts_used) << runs[1].marks;
    EXPECT_NE(runs[1].marks.find("start range "), std::string::npos)
        << "the cores the short ones left were offered and taken: " << runs[1].marks;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, PageRangeCases, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pagelark
