// The cases of the ProcessService contract, through the runner; the forms
// instantiate them.
#include "tests/contract/process_contract.h"

#include "core/runner.h"
#include "tests/support/recording_ui.h"

namespace pagelark::contract {
namespace {

TEST_P(ProcessContract, ResultAndCapturedTextByHowTheChildEnds) {
  struct Case {
    const char* name;
    std::string script;
    bool succeeded;
    std::string text;
    bool needs_signals = false;
    bool needs_wide_codes = false;
  } cases[] = {
      {"silent success", "", true, ""},
      {"silent failure", "exit 3", false, ""},
      {"a code past 255", "exit 1000", false, "", false, true},
      {"warning and success", "stderr warning: x\\n", true, "warning: x\n"},
      {"error without a final line feed", "stderr no end of line\nexit 1", false, "no end of line"},
      {"a zero byte is kept with what follows", "stderr before\\0after\\n", true,
       std::string("before\0after\n", 13)},
      {"line ends kept as written", "stderr a\\r\\nb\\n", true, "a\r\nb\n"},
      {"killed by a signal", "stderr partial\nsignal 9", false, "partial", true},
      {"terminated by a signal", "signal 15", false, "", true},
      {"output after the last slice", "sleep 700\nstderr late\\n", true, "late\n"},
  };
  testing::RecordingMessageBoxes boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.needs_signals && !GetParam().has_signals) ||
        (c.needs_wide_codes && !GetParam().wide_exit_codes)) {
      continue;  // not a thing this form has
    }
    const CaptureResult capture = RunAndCapture(StandIn(c.script), {*processes_, boxes});
    EXPECT_EQ(capture.succeeded(), c.succeeded);
    EXPECT_EQ(capture.text.str(), c.text);
    EXPECT_EQ(capture.signal != 0, c.needs_signals && GetParam().has_signals);
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_P(ProcessContract, FloodsOfEveryShapeAreCapturedWhole) {
  struct Case {
    const char* name;
    std::string script;
    std::size_t size;
    std::string starts_with;
  } cases[] = {
      {"exactly 1024 bytes", "stderr-fill 1024", 1024, "warning: filler line\n"},
      {"1025 bytes", "stderr-fill 1025", 1025, "warning: filler line\n"},
      {"more than the pipe holds", "stderr-fill 300000 4096", 300000, "warning: filler line\n"},
      {"a flood in one write", "stderr-fill 2000000 2000000", 2000000, "warning: filler line\n"},
      {"chunks with pauses over several slices", "stderr-fill 6000 1000 200", 6000,
       "warning: filler line\n"},
      {"a flood after a zero byte", "stderr x\\0\nstderr-fill 500000", 500002,
       std::string("x\0warning: filler line\n", 23)},
  };
  testing::RecordingMessageBoxes boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CaptureResult capture = RunAndCapture(StandIn(c.script), {*processes_, boxes});
    EXPECT_TRUE(capture.succeeded());
    EXPECT_EQ(capture.text.size(), c.size);
    EXPECT_EQ(capture.text.str().substr(0, c.starts_with.size()), c.starts_with);
  }
}

TEST_P(ProcessContract, AProgramThatIsNotThereShowsOneBoxAndGivesNoText) {
  testing::RecordingMessageBoxes boxes;
  SpawnRequest request = StandIn("");
  request.arguments[0] += ".missing";
  const CaptureResult capture = RunAndCapture(request, {*processes_, boxes});
  EXPECT_FALSE(capture.succeeded());
  EXPECT_TRUE(capture.text.empty());
  EXPECT_FALSE(capture.start_failure.empty());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, kProcessFailedMessage);
  EXPECT_EQ(boxes.shown[0].caption, kRunnerErrorCaption);
}

TEST_P(ProcessContract, AChildAskedToEndPastItsLimitEndsAndWhatItSaidStays) {
  testing::RecordingMessageBoxes boxes;
  const CaptureResult capture = RunAndCapture(
      StandIn("stderr working\\n\nsleep 600000"),
      {.processes = *processes_, .message_boxes = boxes, .time_limit = std::chrono::seconds(1)});
  EXPECT_EQ(capture.end, RunEnd::kTimedOut);
  EXPECT_FALSE(capture.succeeded());
  EXPECT_EQ(capture.text.str(), "working\n");
  EXPECT_EQ(capture.signal, 0) << "the program's own ending is no signal's fault";
  // Within its limit, and without one, a child runs to its end.
  const CaptureResult quick = RunAndCapture(
      StandIn("sleep 100\nstderr done\\n"),
      {.processes = *processes_, .message_boxes = boxes, .time_limit = std::chrono::seconds(5)});
  EXPECT_EQ(quick.end, RunEnd::kExited);
  EXPECT_TRUE(quick.succeeded());
  EXPECT_EQ(quick.text.str(), "done\n");
  EXPECT_EQ(RunAndCapture(StandIn("sleep 1200"), {*processes_, boxes}).end, RunEnd::kExited);
}

}  // namespace
}  // namespace pagelark::contract
