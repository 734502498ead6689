// The runner against the real process layer, with our stand-in Ghostscript
// told what to write and how to end.
#include "core/runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/capture_buffer.h"
#include "platform/posix/posix_process.h"
#include "tests/support/recording_ui.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace pagelark {
namespace {

using testing::RecordingMessageBoxes;

SpawnRequest Command(std::vector<std::string> arguments) {
  SpawnRequest request;
  request.arguments = std::move(arguments);
  return request;
}

// The script travels in the environment, which leaves the argument list free for what a test wants
// to pass.
SpawnRequest StandIn(const std::string& script) {
  SpawnRequest request = Command({FAKE_GHOSTSCRIPT_PATH});
  request.environment = {{"FAKE_GS_SCRIPT", script}};
  return request;
}

class Runner : public ::testing::Test {
 protected:
  CaptureResult Run(const SpawnRequest& request) {
    // The third member is called back while RunAndCapture waits; counting the calls shows how
    // often the queue was pumped.
    return RunAndCapture(request, {processes_, boxes_, [this] { ++pumps_; }});
  }
  PosixProcessService processes_;
  RecordingMessageBoxes boxes_;
  int pumps_ = 0;
};

// When the waiting bytes do not fit, the capacity grows by their number rounded up to 1024, not by
// the shortfall: 1025 bytes for an empty buffer of 1024 add 2048 and give 3072. Doubling wins
// where it gives more, as from 1 MiB to 2 MiB for 10 bytes. Data that fits exactly changes
// nothing.
TEST(CaptureGrowth, StepsOf1024SizedToTheWaitingDataAndAtLeastDoubling) {
  struct Case {
    std::size_t capacity, length, waiting, grown;
  } cases[] = {
      {1024, 0, 1024, 1024},
      {1024, 0, 1025, 3072},
      {1024, 1000, 100, 2048},
      {1024, 0, 0, 1024},
      {1024, 1024, 1, 2048},
      {3072, 3000, 5000, 8192},
      // Doubling takes over where one step would be small against the buffer.
      {1 << 20, 1 << 20, 10, 2 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    EXPECT_EQ(GrownCapacity(c.capacity, c.length, c.waiting), c.grown)
        << c.capacity << " " << c.length << " " << c.waiting;
  }
}

TEST(CaptureGrowth, BufferKeepsEveryByteZeroBytesToo) {
  CaptureBuffer buffer;
  std::memcpy(buffer.PrepareAppend(1024), std::string(1024, 'a').data(), 1024);
  buffer.CommitAppend(1024);
  EXPECT_EQ(buffer.capacity(), 1024u);
  std::memcpy(buffer.PrepareAppend(1), "b", 1);
  buffer.CommitAppend(1);
  EXPECT_EQ(buffer.capacity(), 2048u);
  // The length is given outright, since a string function would stop at the zero byte after "c".
  std::memcpy(buffer.PrepareAppend(4), "c\0de", 4);
  buffer.CommitAppend(4);
  // What follows a zero byte is kept and grows the buffer as ever.
  std::memset(buffer.PrepareAppend(3000), 'f', 3000);
  buffer.CommitAppend(3000);
  // 1029 bytes are in use of 2048, so 3000 more do not fit; rounded up they add 3072, which makes
  // 5120.
  EXPECT_EQ(buffer.capacity(), 5120u);
  EXPECT_EQ(buffer.TakeText().str(),
            std::string(1024, 'a') + "bc" + std::string(1, '\0') + "de" + std::string(3000, 'f'));
}

TEST_F(Runner, PipeFailureShowsItsBox) {
  class NoPipes : public PosixProcessService {
   public:
    Result<std::unique_ptr<ErrorPipe>> CreateErrorPipe() override {
      return Status::Error("too many open files");
    }
  } no_pipes;
  const CaptureResult capture = RunAndCapture(StandIn(""), {no_pipes, boxes_});
  EXPECT_FALSE(capture.succeeded());
  EXPECT_TRUE(capture.text.empty());
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, "パイプの作成に失敗しました");
  EXPECT_EQ(boxes_.shown[0].caption, "エラー");
}

TEST_F(Runner, ChildThatEndsAtOnceIsNotPumpedFor) {
  EXPECT_TRUE(Run(StandIn("exit 0")).succeeded());
  EXPECT_EQ(pumps_, 0);
}

TEST_F(Runner, QueueIsPumpedEverySliceWhileTheChildRuns) {
  EXPECT_TRUE(Run(StandIn("sleep 1300")).succeeded());
  // Slices of at most 500 ms: at least two pumps in 1.3 s.
  EXPECT_GE(pumps_, 2);
}

// Points one of our standard descriptors elsewhere for the length of a scope.
class RedirectedFd {
 public:
  // The old descriptor is duplicated before dup2 replaces it; that copy is the only way back. The
  // mode matters only when O_CREAT makes the file.
  RedirectedFd(int fd, const std::string& path, int flags) : fd_(fd), saved_(dup(fd)) {
    const int replacement = open(path.c_str(), flags, 0600);
    dup2(replacement, fd);
    close(replacement);
  }
  ~RedirectedFd() {
    dup2(saved_, fd_);
    close(saved_);
  }

 private:
  int fd_;
  int saved_;
};

TEST_F(Runner, StandardInputAndOutputAreTheNullDeviceNotTheProgramsOwn) {
  testing::TempDir dir;
  testing::WriteFile(dir / "in.txt", "from our standard input\n");
  CaptureResult capture;
  {
    fflush(stdout);
    RedirectedFd input(0, dir / "in.txt", O_RDONLY);
    RedirectedFd output(1, dir / "out.txt", O_WRONLY | O_CREAT | O_TRUNC);
    capture = Run(StandIn("stdout to our standard output\\n\nstdin-to-stderr"));
  }
  EXPECT_TRUE(capture.succeeded());
  EXPECT_EQ(capture.text.str(), "") << "the child read nothing of ours";
  EXPECT_EQ(testing::ReadFile(dir / "out.txt"), "") << "and wrote nothing into our output";
}

TEST_F(Runner, EnvironmentReachesTheChildWithoutTheVariablesLeftOut) {
  testing::TempDir dir;
  SpawnRequest request = StandIn("record " + (dir / "args.txt"));
  request.arguments.push_back("-dSAFER");
  request.arguments.push_back("two words");
  request.environment.push_back({"TMPDIR", "/private/tmp"});
  request.unset_prefixes = {"GS_"};
  setenv("GS_OPTIONS", "-dNOSAFER", 1);
  setenv("GSX_KEPT", "kept", 1);
  const bool succeeded = Run(request).succeeded();
  unsetenv("GS_OPTIONS");
  unsetenv("GSX_KEPT");
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(testing::ReadFile(dir / "args.txt"),
            std::string(FAKE_GHOSTSCRIPT_PATH) + "\n-dSAFER\ntwo words\nTMPDIR=/private/tmp\ncwd=" +
                std::filesystem::current_path().string() + "\nGSX_KEPT=kept\n--\n");
}

TEST_F(Runner, RealGhostscriptErrorOutputComesBackWhole) {
  const std::string gs = testing::FindOnPath("gs");
  if (gs.empty()) GTEST_SKIP() << "Ghostscript is not installed";
  testing::TempDir dir;
  for (const char* fixture : {"not-a-pdf.pdf", "warnings.ps"}) {
    const std::vector<std::string> arguments = {gs,
                                                "-dSAFER",
                                                "-dBATCH",
                                                "-dNOPAUSE",
                                                "-q",
                                                "-sDEVICE=png16m",
                                                "-r20",
                                                "-sOutputFile=" + (dir / "page_%03d.png"),
                                                "-f" + testing::FixturePath(fixture)};
    const testing::Finished direct = testing::RunProgram(arguments);
    const CaptureResult capture = Run(Command(arguments));
    EXPECT_EQ(capture.succeeded(), direct.exit_code == 0) << fixture;
    EXPECT_FALSE(capture.text.empty()) << fixture;
    EXPECT_EQ(capture.text.str(), direct.standard_error) << fixture;
  }
}

}  // namespace
}  // namespace pagelark
