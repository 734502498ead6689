// What the system allows the program: the processors it may run on, and a
// process limit that refuses threads and processes. The program as a
// process, under taskset and prlimit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/support/program_fixture.h"
#include "tests/support/standin.h"
#include "tests/support/test_users.h"

namespace pagelark {
namespace {

using testing::MostAtOnce;
using testing::ReadFile;
using testing::WriteFile;

class SystemLimits : public testing::ProgramFixture {};

TEST_F(SystemLimits, TheDefaultRunsAtOnceFollowTheProcessorsTheProgramMayUse) {
  if (testing::FindOnPath("taskset").empty()) GTEST_SKIP() << "needs taskset";
  const std::string standin = InstallStandIn("gs");
  std::vector<std::string> inputs;
  for (int i = 0; i < 6; ++i) {
    inputs.push_back(dir_ / ("in/" + std::to_string(i) + ".pdf"));
    WriteFile(inputs.back(), "#!fake-gs\nspan " + dir_ / "spans" + " 300\npages 1\n");
  }
  auto most_at_once = [&](std::vector<std::string> prefix) {
    std::filesystem::remove(dir_ / "spans");
    prefix.insert(prefix.end(), {PAGELARK_PROGRAM_PATH, "-QUIET"});
    prefix.insert(prefix.end(), inputs.begin(), inputs.end());
    const testing::Finished finished = testing::RunProgram(prefix, Environment(standin + "/bin"));
    EXPECT_EQ(finished.exit_code, 0) << finished.standard_error;
    return MostAtOnce(ReadFile(dir_ / "spans"));
  };
  EXPECT_EQ(most_at_once({"taskset", "-c", "0"}), 1);
  if (sysconf(_SC_NPROCESSORS_ONLN) >= 2) {
    EXPECT_GT(most_at_once({"taskset", "-c", "0,1"}), 1) << "the count does follow the mask";
  }
}

TEST_F(SystemLimits, AProcessLimitThatRefusesThreadsAndChildrenSlowsTheBatchDown) {
  if (!HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
  std::string why_not;
  // Root is not held to a process limit: the batch runs as a user of its own.
  const std::optional<testing::TestUser> user =
      testing::EnsureTestUser("pagelark-limited", why_not);
  if (!user) GTEST_SKIP() << why_not;
  chmod(dir_.path().c_str(), 0711);
  // More runs at once than the limit leaves room for, on any machine.
  std::vector<std::string> command = {
      "prlimit", "--nproc=12", PAGELARK_PROGRAM_PATH, "-QUIET", "-JOBS", "24", "-DPI",
      "20",      "-LOG",       dir_ / "in/run.log"};
  for (int i = 0; i < 24; ++i)
    command.push_back(CopySample("sample.pdf", std::to_string(i) + ".pdf"));
  std::filesystem::copy_file(testing::FixturePath("not-a-pdf.pdf"), dir_ / "in/bad.pdf");
  command.push_back(dir_ / "in/bad.pdf");
  testing::GiveTo(dir_ / "in", *user);
  testing::GiveTo(dir_ / "home", *user);
  testing::GiveTo(dir_ / "run", *user);

  const testing::Finished finished =
      testing::RunProgram(testing::AsUser(*user, command), Environment());
  EXPECT_EQ(finished.exit_code, 3) << "only bad.pdf fails: " << finished.standard_error;
  const std::string log = ReadFile(dir_ / "in/run.log");
  EXPECT_THAT(log, ::testing::HasSubstr("bad.pdf の変換中にエラー")) << log;
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("起動できませんでした"))) << log;
  for (int i = 0; i < 24; ++i) {
    EXPECT_TRUE(testing::Exists(dir_ / ("in/" + std::to_string(i) + "_002.jpg"))) << i;
  }
  for (const std::string& name : testing::ListFolder(dir_ / "in")) {
    EXPECT_NE(name.rfind(".pagelark-", 0), 0u) << "left behind: " << name;
  }
}

// Descriptors are a budget like cores: under a low limit the batch runs
// fewer Ghostscripts and opens fewer inputs ahead, and a start the system
// refuses for want of one waits for a run to end; every input converts.
TEST_F(SystemLimits, ALowDescriptorLimitRunsFewerAndConvertsEveryInput) {
  if (testing::FindOnPath("prlimit").empty()) GTEST_SKIP() << "needs prlimit";
  const std::string standin = InstallStandIn("gs");
  std::vector<std::string> inputs;
  WriteFile(dir_ / "in/long.pdf", "%PDF-1.4\n#!fake-gs\npage-ms 5\npdf-pages 40\n");
  inputs.push_back(dir_ / "in/long.pdf");
  for (int i = 0; i < 200; ++i) {
    inputs.push_back(dir_ / ("in/" + std::to_string(i) + ".pdf"));
    WriteFile(inputs.back(), "#!fake-gs\npages 1\n");
  }
  for (const int limit : {20, 32, 64}) {
    SCOPED_TRACE(limit);
    std::filesystem::remove(dir_ / "run.log");
    for (const std::string& name : testing::ListFolder(dir_ / "in")) {
      if (name.find(".jpg") != std::string::npos) std::filesystem::remove(dir_ / ("in/" + name));
    }
    std::vector<std::string> command = {"prlimit",
                                        "--nofile=" + std::to_string(limit),
                                        PAGELARK_PROGRAM_PATH,
                                        "-QUIET",
                                        "-JOBS",
                                        "8",
                                        "-LOG",
                                        dir_ / "run.log"};
    command.insert(command.end(), inputs.begin(), inputs.end());
    const testing::Finished finished = testing::RunProgram(command, Environment(standin + "/bin"));
    EXPECT_EQ(finished.exit_code, 0) << finished.standard_error;
    const std::string log = ReadFile(dir_ / "run.log");
    EXPECT_EQ(log.find("エラーメッセージ"), std::string::npos) << log.substr(0, 2000);
    int images = 0;
    for (const std::string& name : testing::ListFolder(dir_ / "in")) {
      EXPECT_NE(name.rfind(".pagelark-", 0), 0u) << "left behind: " << name;
      images += name.find(".jpg") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(images, 240);
  }
}

}  // namespace
}  // namespace pagelark
