// Faults around the program: Ghostscript killed or flooding its error
// stream, a full output disk, a read-only settings hive, the log on a full
// disk. Nothing stored before is lost, and every failure reaches the report
// or the exit code.
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/background.h"
#include "tests/support/program_fixture.h"

namespace pagelark {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::WriteFile;

const std::string kError = " の変換中にエラーメッセージが出力されました";

class Faults : public testing::ProgramFixture {
 protected:
  // An input that our stand-in Ghostscript converts as the script says.
  std::string Scripted(const std::string& name, const std::string& script) {
    WriteFile(dir_ / ("in/" + name), "#!fake-gs\n" + script + "\n");
    return dir_ / ("in/" + name);
  }
  // The pagelark program under a file-size limit (as on a full disk).
  testing::Finished RunLimited(long bytes, std::vector<std::string> arguments,
                               const std::string& path) {
    arguments.insert(arguments.begin(),
                     {"prlimit", "--fsize=" + std::to_string(bytes), PAGELARK_PROGRAM_PATH});
    return testing::RunProgram(arguments, Environment(path));
  }
};

TEST_F(Faults, GhostscriptKilledWhileItRuns) {
  if (!HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
  std::filesystem::copy_file(testing::FixturePath("endless.ps"), dir_ / "in/endless.ps");
  std::filesystem::copy_file(testing::SamplePath("sample.pdf"), dir_ / "in/sample.pdf");
  std::vector<std::string> arguments = {
      PAGELARK_PROGRAM_PATH, "-QUIET", "-DPI", "20", dir_ / "in/endless.ps",
      dir_ / "in/sample.pdf"};
  testing::BackgroundProcess program(arguments, Environment(), -1, dir_ / "program.log");
  // Find the Ghostscript that runs the endless file and kill it.
  const pid_t ghostscript = testing::ChildReading(program.pid(), dir_ / "in/endless.ps");
  ASSERT_NE(ghostscript, 0);
  kill(ghostscript, SIGKILL);
  EXPECT_EQ(program.Wait(60000), 3) << ReadFile(dir_ / "program.log");
  EXPECT_TRUE(Exists(dir_ / "in/sample_001.jpg")) << "the batch went on";
}

TEST_F(Faults, StandInKilledBySignalsMidRun) {
  const std::string gs = InstallStandIn("fake");
  const std::string killed = Scripted("killed.pdf", "stderr page 1 done\\n\nsleep 50\nsignal 9");
  const std::string clean = Scripted("clean.pdf", "pages 1");
  const testing::Finished finished =
      Run({"-QUIET", "-LOG", dir_ / "run.log", killed, clean}, gs + "/bin");
  EXPECT_EQ(finished.exit_code, 3);
  EXPECT_THAT(ReadFile(dir_ / "run.log"), ::testing::HasSubstr(killed + kError));
  EXPECT_THAT(ReadFile(dir_ / "run.log"),
              ::testing::HasSubstr("page 1 done\nGhostscript がシグナルで終了しました: "
                                   "シグナル 9\n"))
      << ReadFile(dir_ / "run.log");
}

TEST_F(Faults, FloodOfErrorOutputKeepsMemoryProportional) {
  const std::string gs = InstallStandIn("fake");
  constexpr long kFlood = 300L << 20;
  const std::string flood =
      Scripted("flood.pdf", "stderr-fill " + std::to_string(kFlood) + " 1048576\npages 1");
  const testing::Finished finished = Run({"-QUIET", flood}, gs + "/bin");
  EXPECT_EQ(finished.exit_code, 0);
  // The captured text is moved into the report and the log is written from
  // it: the flood is held once (AddressSanitizer keeps the buffers the
  // capture outgrew in its quarantine).
#ifdef __SANITIZE_ADDRESS__
  constexpr long kTimes = 3;
#else
  constexpr long kTimes = 1;
#endif
  EXPECT_LT(finished.max_rss_kb, (kTimes * kFlood + (32L << 20)) / 1024) << finished.max_rss_kb;
  EXPECT_GT(finished.max_rss_kb, kFlood / 1024) << "the flood was kept";
}

TEST_F(Faults, FullOutputDiskFailsTheRun) {
  if (!HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
  std::filesystem::copy_file(testing::SamplePath("sample.pdf"), dir_ / "in/sample.pdf");
  // Room for the log, not for a 300 dpi image.
  const testing::Finished finished = RunLimited(
      20000,
      {"-QUIET", "-DPI", "300", "-FORMAT", "bmp", "-LOG", dir_ / "run.log", dir_ / "in/sample.pdf"},
      "/usr/bin:/bin");
  EXPECT_EQ(finished.exit_code, 3) << finished.standard_error;
  EXPECT_EQ(ReadFile(dir_ / "run.log").rfind("-QUIET", 0), 0u);

  // And on a real small file system, where root may mount one.
  const std::string small = dir_ / "small";
  testing::MakeDirs(small);
  if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  const testing::Finished on_tmpfs =
      Run({"-QUIET", "-DPI", "300", "-FORMAT", "bmp", "-OUTPUT", small, dir_ / "in/sample.pdf"});
  umount(small.c_str());
  EXPECT_EQ(on_tmpfs.exit_code, 3) << on_tmpfs.standard_error;
}

TEST_F(Faults, LogOnAFullDiskKeepsEveryEarlierRecordWhole) {
  const std::string gs = InstallStandIn("fake");
  std::string warnings;
  for (int i = 0; i < 100; ++i) warnings += "warning line " + std::to_string(i) + "\\n";
  const std::string input = Scripted("warns.pdf", "stderr " + warnings + "\npages 1");
  const std::string earlier(5000, 'e');
  WriteFile(dir_ / "run.log", earlier);
  // Room for the images (a few bytes each), not for another record.
  const testing::Finished finished =
      RunLimited(5100, {"-QUIET", "-LOG", dir_ / "run.log", input}, gs + "/bin");
  EXPECT_EQ(finished.exit_code, 0) << "the log does not change the result";
  EXPECT_EQ(ReadFile(dir_ / "run.log"), earlier) << "no half record";
  EXPECT_TRUE(Exists(dir_ / "in/warns_001.jpg"));
  const std::string said = "pagelark: ログに記録を書き込めませんでした: ";
  EXPECT_NE(finished.standard_error.find(said), std::string::npos) << finished.standard_error;
  // A device that is always full.
  const testing::Finished on_full = Run({"-QUIET", "-LOG", "/dev/full", input}, gs + "/bin");
  EXPECT_EQ(on_full.exit_code, 0);
  EXPECT_NE(on_full.standard_error.find(said), std::string::npos) << on_full.standard_error;
}

// A log, and the output, on a file system whose flock fails as one without
// locks does (refuse_flock preloaded): the record is written all the same,
// and the images are made.
TEST_F(Faults, ALogWhereFlockFailsStillGetsItsRecord) {
  const std::string gs = InstallStandIn("fake");
  testing::MakeDirs(dir_ / "nolocks");
  for (const int error : {ENOLCK, EOPNOTSUPP, EINVAL}) {
    SCOPED_TRACE(::testing::Message() << "errno " << error);
    const std::string input = dir_ / "nolocks/doc.pdf";
    WriteFile(input, "#!fake-gs\nstderr a warning\\n\npages 1\n");
    std::filesystem::remove(dir_ / "nolocks/run.log");
    Variables environment = Environment(gs + "/bin");
    environment.insert(environment.end(), {{"LD_PRELOAD", REFUSE_FLOCK_PATH},
                                           {"REFUSE_FLOCK_UNDER", dir_ / "nolocks"},
                                           {"REFUSE_FLOCK_ERRNO", std::to_string(error)},
                                           {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    const testing::Finished finished = testing::RunProgram(
        {PAGELARK_PROGRAM_PATH, "-QUIET", "-LOG", dir_ / "nolocks/run.log", input}, environment);
    EXPECT_EQ(finished.exit_code, 0) << finished.standard_error;
    const std::string log = ReadFile(dir_ / "nolocks/run.log");
    EXPECT_THAT(log, ::testing::StartsWith("-QUIET -LOG " + dir_ / "nolocks/run.log " + input +
                                           "\r\n" + input + " の変換中に警告メッセージ"))
        << log;
    EXPECT_THAT(log, ::testing::HasSubstr("\na warning\n")) << log;
    EXPECT_TRUE(Exists(dir_ / "nolocks/doc_001.jpg"));
  }
}

TEST_F(Faults, ReadOnlySettingsHiveIsReadAndNeverLost) {
  const std::string gs = InstallStandIn("fake");
  const std::string input = Scripted("a.pdf", "record " + dir_ / "args.txt" + "\npages 1");
  testing::MakeDirs(dir_ / "home/.config/pagelark");
  const std::string stored =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n"
      "\"DPI\"=dword:0000004b\n\"FORMAT\"=dword:00000003\n\"OUTPUT\"=\"-\"\n";
  WriteFile(Hive(), stored);
  chmod(Hive().c_str(), 0444);
  chmod((dir_ / "home/.config/pagelark").c_str(), 0555);
  // As root, permissions do not bind: run as nobody, who owns the test folder.
  std::vector<std::string> prefix;
  if (geteuid() == 0) {
    std::filesystem::path root = dir_.path();
    chown(root.c_str(), 65534, 65534);
    for (auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      lchown(entry.path().c_str(), 65534, 65534);
    }
    prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  auto run = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), PAGELARK_PROGRAM_PATH);
    arguments.insert(arguments.begin(), prefix.begin(), prefix.end());
    return testing::RunProgram(arguments, Environment(gs + "/bin"));
  };
  const testing::Finished converted = run({"-QUIET", input});
  EXPECT_EQ(converted.exit_code, 0) << converted.standard_error;
  EXPECT_THAT(ReadFile(dir_ / "args.txt"), ::testing::HasSubstr("\n-r75\n")) << "stored DPI used";
  EXPECT_TRUE(Exists(dir_ / "in/a_001.png")) << "stored FORMAT used";
  EXPECT_EQ(run({}).exit_code, 0);
  EXPECT_EQ(ReadFile(Hive()), stored);
  EXPECT_EQ(testing::ListFolder(dir_ / "home/.config/pagelark"),
            std::vector<std::string>{"settings.reg"});
}

}  // namespace
}  // namespace pagelark
