// The runner on the Win32 process form, with the stand-in gswin32c.exe told
// what to write and how to end.
#include "platform/win32/win32_process.h"

#include <gtest/gtest.h>

#include "core/runner.h"
#include "platform/win32/error_pipe.h"
#include "tests/support/recording_ui.h"
#include "tests/support/win32/wine_support.h"

namespace pagelark::win32 {
namespace {

using testing::RecordingMessageBoxes;
using testing::win32::DosPath;
using testing::win32::Utf8;

std::string StandInPath() { return Utf8(DosPath(STANDIN_GHOSTSCRIPT_PATH)); }

SpawnRequest StandIn(const std::string& script) {
  return {{StandInPath()}, {{"FAKE_GS_SCRIPT", script}}};
}

class ProcessForm : public ::testing::Test {
 protected:
  CaptureResult Run(const SpawnRequest& request) {
    return RunAndCapture(request, {processes_, boxes_, [this] { ++pumps_; }});
  }
  Win32ProcessService processes_;
  RecordingMessageBoxes boxes_;
  int pumps_ = 0;
};

TEST_F(ProcessForm, ResultAndCapturedTextByHowTheChildEnds) {
  struct Case {
    const char* name;
    std::string script;
    bool succeeded;
    std::string text;
  } cases[] = {
      {"silent success", "", true, ""},
      {"silent failure", "exit 3", false, ""},
      {"a code past 255", "exit 1000", false, ""},
      {"warning and success", "stderr warning: x\\n", true, "warning: x\n"},
      {"zero byte ends the text", "stderr before\\0after\\n", true, "before"},
      {"line ends kept as written", "stderr a\\r\\nb\\n", true, "a\r\nb\n"},
      {"output after the last slice", "sleep 700\nstderr late\\n", true, "late\n"},
      {"exactly 1024 bytes", "stderr-fill 1024", true, ""},
      {"more than the pipe holds", "stderr-fill 300000 4096", true, ""},
      {"a flood in one write", "stderr-fill 2000000 2000000", true, ""},
      {"chunks with pauses over several slices", "stderr-fill 6000 1000 200", true, ""},
      {"a flood after a zero byte", "stderr x\\0\nstderr-fill 500000", true, "x"},
  };
  for (const Case& c : cases) {
    const CaptureResult capture = Run(StandIn(c.script));
    EXPECT_EQ(capture.succeeded, c.succeeded) << c.name;
    if (c.script.rfind("stderr-fill", 0) == 0) {
      EXPECT_EQ(capture.text.size(), std::stoul(c.script.substr(12))) << c.name;
      EXPECT_EQ(capture.text.str().substr(0, 21), "warning: filler line\n") << c.name;
    } else {
      EXPECT_EQ(capture.text.str(), c.text) << c.name;
    }
  }
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(ProcessForm, MissingProgramShowsOneBox) {
  const CaptureResult capture = Run({{"C:\\nonexistent\\bin\\gswin32c.exe", "-dSAFER"}, {}});
  EXPECT_FALSE(capture.succeeded);
  EXPECT_TRUE(capture.text.empty());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, "プロセスの作成に失敗しました");
}

TEST_F(ProcessForm, ChildThatEndsAtOnceIsNotPumpedFor) {
  EXPECT_TRUE(Run(StandIn("exit 0")).succeeded);
  EXPECT_EQ(pumps_, 0);
}

TEST_F(ProcessForm, QueueIsPumpedEverySliceWhileTheChildRuns) {
  EXPECT_TRUE(Run(StandIn("sleep 1300")).succeeded);
  EXPECT_GE(pumps_, 2);
}

// A wait slice ends when the child writes, not when the slice is over: a
// child writing every 20 ms is read many times within one 500 ms slice's
// time.
TEST_F(ProcessForm, WaitEndsAsSoonAsTheChildWrites) {
  EXPECT_TRUE(Run(StandIn("stderr-fill 100 10 20")).succeeded);
  EXPECT_GE(pumps_, 5);
}

TEST_F(ProcessForm, EnvironmentAndArgumentsReachTheChild) {
  testing::win32::WinTempDir dir;
  const std::string record = Utf8(dir / L"args.txt");
  SpawnRequest request = StandIn("record " + record);
  request.arguments.push_back("-dSAFER");
  request.arguments.push_back("two words");
  request.environment.push_back({"TEMP", "C:\\work\\tmp"});
  EXPECT_TRUE(Run(request).succeeded);
  EXPECT_EQ(testing::win32::ReadFile(dir / L"args.txt"),
            StandInPath() + "\n-dSAFER\ntwo words\nTMPDIR=\nTEMP=C:\\work\\tmp\nTMP=" +
                testing::win32::Utf8(_wgetenv(L"TMP") ? _wgetenv(L"TMP") : L"") + "\n--\n");
}

TEST_F(ProcessForm, NamesInTheCodePageReachTheChildAsTheirCharacters) {
  if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
  testing::win32::WinTempDir dir;
  const std::string record = Utf8(dir / L"args.txt");
  SpawnRequest request = StandIn("record " + record);
  request.arguments.push_back(testing::win32::ToSystem("-fC:\\入力\\表.pdf"));
  EXPECT_TRUE(Run(request).succeeded);
  // The stand-in, like Ghostscript, holds its arguments as UTF-8.
  EXPECT_NE(testing::win32::ReadFile(dir / L"args.txt").find("\n-fC:\\入力\\表.pdf\n"),
            std::string::npos);
  // Bytes that are no text of the code page are refused, not passed on.
  SpawnRequest broken = StandIn("exit 0");
  broken.arguments.push_back(std::string("-f\x82", 3));
  EXPECT_FALSE(processes_.Start(broken, std::move(processes_.CreateErrorPipe()).value()).ok());
}

}  // namespace
}  // namespace pagelark::win32
