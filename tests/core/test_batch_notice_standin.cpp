// What the notice is told while a batch runs, and the batch stopped from it,
// with the stand-in Ghostscript printing page lines as Ghostscript does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/report.h"
#include "tests/support/batch_fixture.h"
#include "tests/support/standin.h"

namespace pagelark {
namespace {

using testing::BatchFixture;
using testing::Exists;
using testing::ReadFile;
using testing::WriteFile;

const std::string kEnded = " の変換中にエラーメッセージが出力されました\n";

class Notice : public BatchFixture {
 protected:
  std::string Input(const std::string& name, const std::string& first_line,
                    const std::string& script) {
    WriteFile(dir_ / name,
              first_line + "#!fake-gs\nmark " + (dir_ / "marks") + "\n" + script + "\n");
    return dir_ / name;
  }
  bool Marked(const std::string& text) {
    return Exists(dir_ / "marks") && ReadFile(dir_ / "marks").find(text) != std::string::npos;
  }
  std::vector<std::string> Published() {
    std::vector<std::string> published;
    for (const std::string& name : testing::ListFolder(dir_.path())) {
      if (name.find(".jpg") != std::string::npos || name.rfind(".pagelark-", 0) == 0) {
        published.push_back(name);
      }
    }
    return published;
  }
  std::string gs_ = InstallStandIn();
};

TEST_F(Notice, TheProgressItIsToldRisesInOrderAndEndsFull) {
  const std::vector<std::string> inputs = {
      // Two seconds of pages in one run: the notice, told every 250 ms at
      // most, is told of some midway however busy the machine.
      Input("long.pdf", "%PDF-1.4\n", "page-ms 50\npdf-pages 40"),
      Input("a.ps", "%!PS\n", "sleep 100\npages 1"), Input("b.ps", "%!PS\n", "sleep 100\npages 1"),
      "missing.pdf", Input("c.ps", "%!PS\n", "sleep 100\npages 1")};
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    display_.progress_shown.clear();
    std::vector<std::string> arguments = {"-JOBS", jobs};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    EXPECT_TRUE(Convert(MakeJob(arguments, gs_)).succeeded);
    const std::vector<BatchProgress>& shown = display_.progress_shown;
    ASSERT_GE(shown.size(), 2u);
    for (std::size_t i = 1; i < shown.size(); ++i) {
      EXPECT_GE(shown[i].per_mille, shown[i - 1].per_mille) << i;
      EXPECT_GE(shown[i].inputs_done, shown[i - 1].inputs_done) << i;
      EXPECT_GE(shown[i].pages_done, shown[i - 1].pages_done) << i;
      EXPECT_LT(shown[i - 1].per_mille, 1000) << "full only at the end";
    }
    if (std::string(jobs) == "1") {
      EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const BatchProgress& p) {
        return p.pages_known == 40 && p.pages_done > 0 && p.pages_done < 40;
      })) << "pages counted as they go";
    }
    EXPECT_EQ(shown.back(), (BatchProgress{.inputs_done = 5,
                                           .inputs = 5,
                                           .pages_done = 40,
                                           .pages_known = 40,
                                           .per_mille = 1000}));
  }
}

// The stop button ends the batch as a request to end the program does, but
// the report is shown: the runs under way end, nothing of theirs is
// published, and every input ended or not started gets its block.
TEST_F(Notice, StoppedFromTheNoticeTheRunsEndAndTheReportOpens) {
  const std::string done = Input("done.pdf", "", "stderr a warning\\n\npages 1");
  const std::string endless = Input("endless.pdf", "", "sleep 600000\npages 1");
  const std::string long_pdf =
      Input("long.pdf", "%PDF-1.4\n", "page-ms 300\nwhole-slow-after 8 1000\npdf-pages 40");
  const std::string later = Input("later.pdf", "", "pages 1");
  struct Case {
    const char* stage;
    const char* jobs;
    std::vector<std::string> inputs;
    std::string stop_at;  // the mark the stop waits for
    std::vector<std::string> published;
  } cases[] = {
      {"during a run", "1", {done, endless, later}, "end whole\nstart whole\n", {"done_001.jpg"}},
      {"during the ranges", "8", {long_pdf, later}, "start range ", {"later_001.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    for (const std::string& name : Published()) std::filesystem::remove(dir_ / name);
    std::filesystem::remove(dir_ / "marks");
    std::filesystem::remove(dir_ / "run.log");
    display_.reports.clear();
    display_.stop_asked = false;
    int presses = 0;
    display_.stop_when = [&] { return Marked(c.stop_at) && ++presses > 0; };
    std::vector<std::string> arguments = {"-JOBS", c.jobs, "-LOG", "run.log"};
    arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
    const BatchResult batch = Convert(MakeJob(arguments, gs_));
    EXPECT_FALSE(batch.succeeded);
    EXPECT_TRUE(batch.stopped);
    EXPECT_FALSE(batch.asked_to_end);
    EXPECT_EQ(display_.reports.size(), 1u) << "the report opens";
    EXPECT_EQ(Published(), c.published) << "nothing of an ended run, no staging folder";
    const std::string log = Log();
    for (const std::string& input : c.inputs) {
      if (input == done) {
        EXPECT_THAT(log, ::testing::HasSubstr(input + " の変換中に警告メッセージが出力されました"));
      } else if (input == later && c.published.size() == 1 && c.published[0] == "later_001.jpg") {
        continue;  // it ran beside the long one, before the stop
      } else {
        EXPECT_THAT(log, ::testing::HasSubstr(WithCrLf(input + kEnded + std::string(80, '-') +
                                                       "\n変換を中断しました\n")))
            << log;
      }
    }
  }
}

}  // namespace
}  // namespace pagelark
