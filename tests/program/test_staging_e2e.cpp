// Images appear whole or not at all, under their final names only, and the
// program's own ending leaves nothing behind: the program as a process, with
// the real Ghostscript.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A JPEG opens with the bytes FF D8 and closes with FF D9, so an image cut off while being written
// fails on its last two bytes. The size test runs first: on an empty string, size() - 2 would wrap
// around and compare() would throw.
bool IsWholeJpeg(const std::string& bytes) {
  return bytes.size() > 4 && bytes.compare(0, 2, "\xFF\xD8") == 0 &&
         bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
}

// Anything a run left in a folder besides the inputs and the images.
std::vector<std::string> StagingLeft(const std::string& folder) {
  std::vector<std::string> left;
  for (const std::string& name : ListFolder(folder)) {
    // rfind with position 0 can match at the start of the name and nowhere else, which makes it a
    // prefix test. A link with such a name is listed too, whatever it points to.
    if (name.rfind(".pagelark-", 0) == 0) left.push_back(name);
  }
  return left;
}

bool Alive(pid_t pid) {
  const std::string stat = testing::ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && stat[close + 2] != 'Z';
}

class Staging : public testing::ProgramFixture {
 protected:
  void SetUp() override {
    if (!HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
  }
  // The Ghostscript the program runs on the endless file, once it has started.
  pid_t GhostscriptOf(const testing::BackgroundProcess& program) {
    // Finds the process through the program's pid and the file it reads, so a test must put its
    // endless input at exactly in/endless.ps. Callers treat 0 as not found.
    return testing::ChildReading(program.pid(), dir_ / "in/endless.ps");
  }
};

TEST_F(Staging, APlantedLinkAtAnImageNameIsReplacedAndItsTargetUntouched) {
  const std::string input = CopySample("sample.pdf", "doc.pdf");
  WriteFile(dir_ / "victim.txt", "precious\n");
  ASSERT_EQ(symlink((dir_ / "victim.txt").c_str(), (dir_ / "in/doc_001.jpg").c_str()), 0);
  const testing::Finished finished = Run({"-QUIET", "-DPI", "20", input});
  EXPECT_EQ(finished.exit_code, 0) << finished.standard_error;
  // Had the program opened the image name for writing, the link would have led it here and these
  // bytes would be gone.
  EXPECT_EQ(ReadFile(dir_ / "victim.txt"), "precious\n");
  struct stat info;
  // lstat looks at the name itself. stat would follow a surviving link to victim.txt, a regular
  // file, and the check below would pass wrongly.
  ASSERT_EQ(lstat((dir_ / "in/doc_001.jpg").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode)) << "the link itself was replaced";
  EXPECT_TRUE(IsWholeJpeg(ReadFile(dir_ / "in/doc_001.jpg")));
  EXPECT_TRUE(StagingLeft(dir_ / "in").empty());
}

TEST_F(Staging, TwoInstancesConvertingOneFileAtOnceBothSucceedWithWholeImages) {
  const std::string input = CopySample("sample.pdf", "shared.pdf");
  // How the two runs overlap is a matter of timing, hence many rounds. From the second round on,
  // the images of the round before are already there, so replacing is exercised as well as
  // creating.
  for (int round = 0; round < 50; ++round) {
    testing::BackgroundProcess first({PAGELARK_PROGRAM_PATH, "-QUIET", "-DPI", "30", input},
                                     Environment());
    // Started before the first is waited for, so that both work in the same folder towards the
    // same image names.
    testing::BackgroundProcess second({PAGELARK_PROGRAM_PATH, "-QUIET", "-DPI", "30", input},
                                      Environment());
    ASSERT_EQ(first.Wait(60000), 0) << "round " << round;
    ASSERT_EQ(second.Wait(60000), 0) << "round " << round;
    for (const char* image : {"in/shared_001.jpg", "in/shared_002.jpg"}) {
      ASSERT_TRUE(IsWholeJpeg(ReadFile(dir_ / image))) << image << " round " << round;
    }
    ASSERT_TRUE(StagingLeft(dir_ / "in").empty()) << "round " << round;
  }
  // The same file twice in one batch: the second would replace the first's
  // images, so it is not converted and the batch says so.
  const testing::Finished twice = Run({"-QUIET", "-DPI", "30", input, input});
  EXPECT_EQ(twice.exit_code, 3) << twice.standard_error;
}

TEST_F(Staging, ADiskThatFillsMidPageKeepsTheEarlierWholeImageAndLeavesNoTornFile) {
  const std::string input = CopySample("sample.pdf", "big.pdf");
  // This run makes the earlier images at 20 dpi. The next one asks for 300 dpi, 15 times as many
  // dots each way and so about 225 times the pixels, which is what takes it past the 20000 bytes
  // allowed for a file.
  ASSERT_EQ(Run({"-QUIET", "-DPI", "20", "-FORMAT", "bmp", input}).exit_code, 0);
  const std::string earlier = ReadFile(dir_ / "in/big_001.bmp");
  ASSERT_FALSE(earlier.empty());
  // Room for the log and a small image, not for a 300 dpi one.
  const testing::Finished finished =
      testing::RunProgram({"prlimit", "--fsize=20000", PAGELARK_PROGRAM_PATH, "-QUIET", "-DPI",
                           "300", "-FORMAT", "bmp", "-LOG", dir_ / "run.log", input},
                          Environment());
  // The limit holds for each file rather than for their sum, and child processes inherit it, so it
  // binds Ghostscript as well as the program.
  EXPECT_EQ(finished.exit_code, 3) << finished.standard_error;
  EXPECT_EQ(ReadFile(dir_ / "in/big_001.bmp"), earlier) << "the good image stays";
  EXPECT_TRUE(StagingLeft(dir_ / "in").empty());
  // The full listing also catches a torn file under a name that StagingLeft does not look for.
  EXPECT_EQ(ListFolder(dir_ / "in"),
            (std::vector<std::string>{"big.pdf", "big_001.bmp", "big_002.bmp"}));
}

TEST_F(Staging, ABatchEndedBySigtermKeepsTheReportOfWhatFinishedAndLeavesNothingBehind) {
  WriteFile(dir_ / "in/warns.ps", ReadFile(testing::FixturePath("warnings.ps")));
  std::filesystem::copy_file(testing::FixturePath("endless.ps"), dir_ / "in/endless.ps");
  const std::string later = CopySample("sample.pdf", "later.pdf");
  for (const bool quiet : {true, false}) {
    SCOPED_TRACE(quiet ? "-QUIET" : "with the report on standard error");
    // Without this, the second pass could find its expected lines in the log of the first.
    std::filesystem::remove(dir_ / "run.log");
    std::vector<std::string> arguments = {PAGELARK_PROGRAM_PATH,
                                          "-JOBS",
                                          "1",
                                          "-DPI",
                                          "20",
                                          "-LOG",
                                          dir_ / "run.log",
                                          dir_ / "in/warns.ps",
                                          dir_ / "in/endless.ps",
                                          later};
    // Goes in after the program's path, which must stay first as the command to run.
    if (quiet) arguments.insert(arguments.begin() + 1, "-QUIET");
    testing::BackgroundProcess program(arguments, Environment(), -1, dir_ / "program.log");
    // With -JOBS 1 the inputs go one at a time in the order given. Once Ghostscript reads
    // endless.ps, warns.ps is finished and later.pdf has not begun, so the signal meets one input
    // in each state.
    const pid_t ghostscript = GhostscriptOf(program);
    ASSERT_NE(ghostscript, 0);
    ASSERT_FALSE(StagingLeft(dir_ / "in").empty()) << "it runs in its staging folder";
    program.Signal(SIGTERM);
    // Wait gives -1 here because the program ends by a signal and has no exit code;
    // ended_by_signal() tells which one.
    EXPECT_EQ(program.Wait(10000), -1) << ReadFile(dir_ / "program.log");
    EXPECT_EQ(program.ended_by_signal(), SIGTERM) << "it ends by the signal it was sent";
    EXPECT_FALSE(Alive(ghostscript));
    EXPECT_TRUE(StagingLeft(dir_ / "in").empty());
    EXPECT_FALSE(Exists(WorkFolder()));
    EXPECT_FALSE(Exists(dir_ / "in/later_001.jpg")) << "the batch stopped";
    EXPECT_TRUE(Exists(dir_ / "in/warns_001.jpg")) << "what finished is published";
    // The finished input's warning, and a block for each input not done.
    const std::string log = ReadFile(dir_ / "run.log");
    // The ending of the line that reports an error for an input. A warning has 警告 in place of エラー,
    // so the checks below can tell a finished input from one cut short.
    const std::string ended = " の変換中にエラーメッセージが出力されました";
    EXPECT_THAT(log,
                ::testing::HasSubstr(dir_ / "in/warns.ps の変換中に警告メッセージが出力されました"))
        << log;
    EXPECT_THAT(log, ::testing::HasSubstr(dir_ / "in/endless.ps" + ended)) << log;
    EXPECT_THAT(log, ::testing::HasSubstr(later + ended)) << log;
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr(dir_ / "in/warns.ps" + ended))) << log;
    const std::string said = ReadFile(dir_ / "program.log");
    // Compares two truths, so it checks both ways: the notice of the interruption must appear
    // without -QUIET and must be absent with it.
    EXPECT_EQ(said.find("変換を中断しました") != std::string::npos, !quiet) << said;
  }
}

TEST_F(Staging, ARunPastTheTimeLimitIsEndedAndTheBatchGoesOn) {
  std::filesystem::copy_file(testing::FixturePath("endless.ps"), dir_ / "in/endless.ps");
  const std::string later = CopySample("sample.pdf", "later.pdf");
  // One job at a time means later.pdf can start only after the endless run has been ended, so its
  // image shows that the limit freed the place.
  const testing::Finished finished = Run({"-QUIET", "-TIMEOUT", "2", "-JOBS", "1", "-DPI", "20",
                                          "-LOG", dir_ / "run.log", dir_ / "in/endless.ps", later});
  // One failed input is enough for exit code 3, even though the other converted.
  EXPECT_EQ(finished.exit_code, 3) << finished.standard_error;
  const std::string log = ReadFile(dir_ / "run.log");
  EXPECT_THAT(log, ::testing::HasSubstr(
                       dir_ / "in/endless.ps の変換中にエラーメッセージが出力されました\n"))
      << log;
  EXPECT_THAT(log, ::testing::HasSubstr("制限時間 (2 秒) を過ぎたため変換を中断しました\n")) << log;
  EXPECT_TRUE(Exists(dir_ / "in/later_001.jpg")) << "the next input converted";
  EXPECT_FALSE(Exists(dir_ / "in/endless_001.jpg"));
  EXPECT_TRUE(StagingLeft(dir_ / "in").empty());
}

TEST_F(Staging, GhostscriptDiesWithAProgramThatIsKilled) {
  std::filesystem::copy_file(testing::FixturePath("endless.ps"), dir_ / "in/endless.ps");
  testing::BackgroundProcess program({PAGELARK_PROGRAM_PATH, "-QUIET", dir_ / "in/endless.ps"},
                                     Environment());
  const pid_t ghostscript = GhostscriptOf(program);
  ASSERT_NE(ghostscript, 0);
  program.Kill();
  bool ended = false;
  // The end of Ghostscript follows the kill with some delay, so this polls for up to 200 × 25 ms,
  // 5 seconds, and stops as soon as it is gone.
  for (int attempt = 0; attempt < 200 && !ended; ++attempt) {
    ended = !Alive(ghostscript);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_TRUE(ended);
}

TEST_F(Staging, WhatAKilledRunLeftIsRemovedByTheNextRunThereAndNothingElse) {
  std::filesystem::copy_file(testing::FixturePath("endless.ps"), dir_ / "in/endless.ps");
  const std::string input = CopySample("sample.pdf", "doc.pdf");
  // A run under way, whose staging folder must stay.
  testing::BackgroundProcess running({PAGELARK_PROGRAM_PATH, "-QUIET", dir_ / "in/endless.ps"},
                                     Environment());
  // Waiting for Ghostscript makes sure the staging folder exists before it is listed below.
  ASSERT_NE(GhostscriptOf(running), 0);
  const std::vector<std::string> running_staging = StagingLeft(dir_ / "in");
  ASSERT_EQ(running_staging.size(), 1u);
  // One killed outright: no chance to clean up.
  {
    testing::BackgroundProcess killed({PAGELARK_PROGRAM_PATH, "-QUIET", dir_ / "in/endless.ps"},
                                      Environment());
    ASSERT_NE(testing::ChildReading(killed.pid(), dir_ / "in/endless.ps"), 0);
    killed.Kill();
  }
  // Two also means that the second run, on starting, left alone the folder the first was still
  // using.
  ASSERT_EQ(StagingLeft(dir_ / "in").size(), 2u) << "the killed run left its staging folder";
  // A folder of ours, as a staging folder looks, that a link names.
  testing::MakeDirs(dir_ / "elsewhere/tmp");
  chmod((dir_ / "elsewhere").c_str(), 0700);
  WriteFile(dir_ / "elsewhere/keep.jpg", "kept");
  // The link bears the staging prefix so that the next run's clean-up comes across it. It is made
  // after the count above, which would otherwise be three.
  ASSERT_EQ(symlink((dir_ / "elsewhere").c_str(), (dir_ / "in/.pagelark-link").c_str()), 0);

  const testing::Finished next = Run({"-QUIET", "-DPI", "20", input});
  EXPECT_EQ(next.exit_code, 0) << next.standard_error;
  std::vector<std::string> staying = {".pagelark-link", running_staging[0]};
  // The running folder's name differs from run to run, so its place relative to the link is not
  // known beforehand; sorting matches the order expected of the listing.
  std::sort(staying.begin(), staying.end());
  EXPECT_EQ(StagingLeft(dir_ / "in"), staying)
      << "the killed run's is gone, the link and the running run's stay";
  // A clean-up that followed the link would have emptied the folder behind it.
  EXPECT_EQ(ReadFile(dir_ / "elsewhere/keep.jpg"), "kept");
  EXPECT_TRUE(Exists(dir_ / "elsewhere/tmp"));
  // Kept running until here, since its folder must belong to a live run while the checks are made.
  running.Kill();
}

// A file system mounted at a name like a staging folder's (a tmpfs, or a
// folder bound there) is another device's: never entered, never emptied.
TEST_F(Staging, AMountPointNamedLikeALeftoverIsNeverEntered) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount";
  const std::string input = CopySample("sample.pdf", "doc.pdf");
  const std::string mount_point = dir_ / "in/.pagelark-MOUNTED";
  testing::MakeDirs(mount_point);
  testing::MakeDirs(dir_ / "elsewhere");
  std::string why_not;
  bool mounted = false;
  for (const std::vector<std::string>& mount :
       {std::vector<std::string>{"mount", "-t", "tmpfs", "-o", "mode=0700,size=1m", "tmpfs",
                                 mount_point},
        std::vector<std::string>{"mount", "--bind", dir_ / "elsewhere", mount_point}}) {
    const testing::Finished done = testing::RunProgram(mount);
    mounted = done.exit_code == 0;
    if (mounted) break;
    why_not += mount[1] + ": " + done.standard_error;
  }
  if (!mounted) GTEST_SKIP() << "cannot mount here (" << why_not << ")";
  struct Unmount {
    std::string at;
    ~Unmount() { static_cast<void>(testing::RunProgram({"umount", at})); }
  } unmount{mount_point};
  // Laid out as a leftover of the program's, with the very mark the
  // program would have written into it: only its device tells it apart.
  chmod(mount_point.c_str(), 0700);
  testing::MakeDirs(mount_point + "/tmp");
  WriteFile(mount_point + "/keep.jpg", "kept");
  WriteFile(mount_point + "/tmp/scratch", "kept too");
  struct stat folder;
  ASSERT_EQ(stat(mount_point.c_str(), &folder), 0);
  const std::string mark = mount_point + "/made-by-pagelark";
  WriteFile(mark, "Pagelark made this folder for one run and removes it: " +
                      std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino) + "\n");
  chmod(mark.c_str(), 0400);

  const testing::Finished next = Run({"-QUIET", "-DPI", "20", input});
  EXPECT_EQ(next.exit_code, 0) << next.standard_error;
  EXPECT_EQ(ReadFile(mount_point + "/keep.jpg"), "kept");
  EXPECT_EQ(ReadFile(mount_point + "/tmp/scratch"), "kept too");
}

TEST_F(Staging, ClosedStandardErrorWritesNothingIntoTheProgramsOwnFiles) {
  WriteFile(dir_ / "in/warns.ps", ReadFile(testing::FixturePath("warnings.ps")));
  // With sh -c, the first argument after the script is $0 and the next $1, here the program and
  // its input. 2>&- closes descriptor 2, and the system gives the lowest free number to the next
  // file opened, so messages for standard error could land in that file. exec makes the exit code
  // the program's own. -QUIET is left out so that there is something to say.
  const testing::Finished finished = testing::RunProgram(
      {"sh", "-c", "exec \"$0\" -DPI 20 \"$1\" 2>&-", PAGELARK_PROGRAM_PATH, dir_ / "in/warns.ps"},
      Environment());
  EXPECT_EQ(finished.exit_code, 0);
  EXPECT_TRUE(Exists(dir_ / "in/warns_001.jpg"));
  // The notice and the report went nowhere, not into a lock file that took
  // descriptor 2.
  for (const std::string& name : testing::ListTree(dir_ / "run")) {
    const std::string path = dir_ / ("run/" + name);
    if (!std::filesystem::is_directory(path)) {
      EXPECT_EQ(ReadFile(path), "") << name;
    }
  }
  for (const std::string& name : testing::ListTree(dir_ / "home")) {
    const std::string path = dir_ / ("home/" + name);
    // Other files under home may rightly have contents, so just the lock files are held to being
    // empty.
    if (name.find(".lock") != std::string::npos) {
      EXPECT_EQ(ReadFile(path), "") << name;
    }
  }
}

}  // namespace
}  // namespace pagelark
