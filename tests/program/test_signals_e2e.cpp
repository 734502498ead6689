// A request to end the program (SIGTERM, SIGHUP, SIGINT) at each stage of a
// batch: before its first run, during a run, during a long PDF's ranges.
// Each time the runs under way end, nothing of theirs is published, no
// staging folder is left, the log holds what finished and a block for each
// input ended or not started, and the program ends by the signal. (While
// the report window is up: test_desktop_e2e.cpp.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/background.h"
#include "tests/support/program_fixture.h"

namespace pagelark {
namespace {

using testing::Exists;
using testing::ListFolder;
using testing::ReadFile;
using testing::WriteFile;

const std::string kWarned = " の変換中に警告メッセージが出力されました\n";
const std::string kEnded = " の変換中にエラーメッセージが出力されました\n";
const std::string kEndedBody = "変換を中断しました\n";

class Signals : public testing::ProgramFixture {
 protected:
  Signals() { fake_ = InstallStandIn("fake"); }

  // Waits, with a generous bound, until the file holds the text.
  bool WaitForText(const std::string& file, const std::string& text) {
    for (int i = 0; i < 3000; ++i) {
      if (Exists(file) && ReadFile(file).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string Input(const std::string& name, const std::string& script) {
    WriteFile(dir_ / ("in/" + name),
              "%PDF-1.4\n#!fake-gs\nmark " + (dir_ / "marks") + "\n" + script + "\n");
    return dir_ / ("in/" + name);
  }
  std::vector<std::string> Left() {
    std::vector<std::string> left;
    for (const std::string& name : ListFolder(dir_ / "in")) {
      if (name.rfind(".pagelark-", 0) == 0 || name.find(".jpg") != std::string::npos) {
        left.push_back(name);
      }
    }
    return left;
  }

  std::string fake_;
};

TEST_F(Signals, AtEachStageTheBatchEndsItsRunsWritesItsLogAndEndsByTheSignal) {
  const std::string done = Input("done.pdf", "stderr a warning\\n\npages 1");
  const std::string endless = Input("endless.pdf", "sleep 600000\npages 1");
  const std::string long_pdf =
      Input("long.pdf", "page-ms 300\nwhole-slow-after 8 1000\npdf-pages 40");
  const std::string later = Input("later.pdf", "pages 1");
  struct Case {
    const char* stage;
    int signal;
    std::vector<std::string> inputs;
    std::string wait_for;  // in the marks, before the signal; "": sent before the start
    std::vector<std::string> finished;  // inputs whose block is their own
    std::vector<std::string> left;      // what the batch leaves in in/
  } cases[] = {
      {"before the first run", SIGTERM, {done, later}, "", {}, {}},
      {"during a run",
       SIGHUP,
       {done, endless, later},
       "end whole\nstart whole\n",
       {done},
       {"done_001.jpg"}},
      {"during the ranges", SIGINT, {long_pdf}, "start range ", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    std::filesystem::remove(dir_ / "marks");
    std::filesystem::remove(dir_ / "run.log");
    for (const std::string& name : Left()) std::filesystem::remove(dir_ / ("in/" + name));
    std::vector<std::string> arguments = {PAGELARK_PROGRAM_PATH,
                                          "-QUIET",
                                          "-JOBS",
                                          c.wait_for.find("range") != std::string::npos ? "8" : "1",
                                          "-LOG",
                                          dir_ / "run.log"};
    arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
    if (c.wait_for.empty()) {
      // Sent and blocked before the program starts: it takes it as the
      // batch begins, before any run.
      arguments.insert(arguments.begin(), {START_WITH_SIGNAL_PATH, std::to_string(c.signal)});
    }
    testing::BackgroundProcess program(arguments, Environment(fake_ + "/bin"), -1,
                                       dir_ / "program.log");
    if (!c.wait_for.empty()) {
      ASSERT_TRUE(WaitForText(dir_ / "marks", c.wait_for)) << ReadFile(dir_ / "program.log");
      program.Signal(c.signal);
    }
    EXPECT_EQ(program.Wait(30000), -1) << ReadFile(dir_ / "program.log");
    EXPECT_EQ(program.ended_by_signal(), c.signal) << "it ends by the signal it was sent";
    EXPECT_EQ(Left(), c.left) << "nothing of a run that was ended is published";
    EXPECT_FALSE(Exists(WorkFolder()));
    if (c.wait_for.empty()) {
      EXPECT_FALSE(Exists(dir_ / "marks")) << "no Ghostscript started";
    }
    // Every Ghostscript it started has ended.
    const std::string marks = Exists(dir_ / "marks") ? ReadFile(dir_ / "marks") : "";
    EXPECT_TRUE(testing::ChildrenOf(program.pid()).empty());
    // The log: each finished input's own block, every other one ended.
    std::string expected = "-QUIET -JOBS " + arguments[arguments.size() - c.inputs.size() - 3] +
                           " -LOG " + dir_ / "run.log";
    for (const std::string& input : c.inputs) expected += " " + input;
    expected += "\r\n";
    for (const std::string& input : c.inputs) {
      const bool finished =
          std::find(c.finished.begin(), c.finished.end(), input) != c.finished.end();
      expected += finished ? input + kWarned + std::string(80, '-') + "\na warning\n"
                           : input + kEnded + std::string(80, '-') + "\n" + kEndedBody;
      expected += std::string(80, '=') + "\n";
    }
    EXPECT_EQ(ReadFile(dir_ / "run.log"), expected) << marks;
  }
}

}  // namespace
}  // namespace pagelark
