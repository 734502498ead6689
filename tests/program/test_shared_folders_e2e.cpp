// Converting in a folder that someone else may change: a second local user
// who may rename entries there swaps the staging folder for one of their
// own, holding links from the page names to a file they want written. The
// program, reaching its folders only through what it holds, never writes
// through such a link, and publishes only images of its own. Needs root, to
// make the second user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "tests/support/background.h"
#include "tests/support/program_fixture.h"
#include "tests/support/test_users.h"

namespace pagelark {
namespace {

using testing::ListFolder;
using testing::ReadFile;
using testing::WriteFile;

class SharedFolders : public testing::ProgramFixture {
 protected:
  void SetUp() override {
    if (!HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
    std::string why_not;
    attacker_ = testing::EnsureTestUser("pagelark-swap", why_not);
    if (!attacker_) GTEST_SKIP() << why_not;
    // Others may pass through the test's folder to the share inside it.
    chmod(dir_.path().c_str(), 0711);
  }

  // The swapper, as the attacker, on folder; ready when this returns.
  std::unique_ptr<testing::BackgroundProcess> StartSwapper(const std::string& folder,
                                                           const std::string& target) {
    auto swapper = std::make_unique<testing::BackgroundProcess>(
        testing::AsUser(*attacker_, {FOLDER_SWAPPER_PATH, folder, ".pagelark-", target}),
        Environment(), -1, dir_ / "swapper.log");
    for (int wait = 0; wait < 500 && ReadFile(dir_ / "swapper.log").empty(); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ReadFile(dir_ / "swapper.log").substr(0, 9), "watching\n");
    return swapper;
  }

  // Every image in folder is a regular file of the program's user, and
  // whatever else of the program's is there (a staging folder swapped away
  // before the program held it) is an empty folder.
  void CheckWhatTheProgramLeft(const std::string& folder, uid_t program_user, int round) {
    for (const std::string& name : ListFolder(folder)) {
      struct stat info;
      ASSERT_EQ(lstat((folder + "/" + name).c_str(), &info), 0);
      if (name.rfind("doc_", 0) == 0) {
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name << " round " << round;
        EXPECT_EQ(info.st_uid, program_user) << name << " round " << round;
      } else if (info.st_uid == program_user && name != "doc.pdf") {
        EXPECT_TRUE(S_ISDIR(info.st_mode) && ListFolder(folder + "/" + name).empty())
            << name << " round " << round;
      }
    }
  }

  // How many folders the swapper took away so far.
  int Swaps() {
    const std::string log = ReadFile(dir_ / "swapper.log");
    int swaps = 0;
    for (std::size_t at = 0; (at = log.find("swapped ", at)) != std::string::npos; ++at) ++swaps;
    return swaps;
  }

  // A private folder of owner's at path holding a file and an inner "tmp",
  // as a staging folder is laid out; what it holds, listed.
  std::vector<std::string> MakePrivateFolder(const std::string& path,
                                             const testing::TestUser& owner) {
    testing::MakeDirs(path + "/tmp");
    WriteFile(path + "/report.txt", "the owner's own work\n");
    WriteFile(path + "/tmp/draft.txt", "more of it\n");
    testing::GiveTo(path, owner);
    chmod(path.c_str(), 0700);
    return testing::ListTree(path);
  }

  // Renames from to to as the attacker, who may rename entries in the folder.
  void RenameAsAttacker(const std::string& from, const std::string& to) {
    const testing::Finished renamed =
        testing::RunProgram(testing::AsUser(*attacker_, {"mv", "-T", from, to}, group_));
    ASSERT_EQ(renamed.exit_code, 0) << renamed.standard_error;
  }

  std::optional<testing::TestUser> attacker_;
  std::optional<gid_t> group_;
};

TEST_F(SharedFolders, RootConvertingInAnotherUsersFolderWritesNothingThroughTheirLinks) {
  const std::string share = dir_ / "share";
  testing::MakeDirs(share);
  const std::string input = CopySample("sample.pdf", "doc.pdf");
  std::filesystem::copy_file(input, share + "/doc.pdf");
  testing::GiveTo(share, *attacker_);
  const std::string secret = dir_ / "secret";
  WriteFile(secret, "root's own\n");
  chmod(secret.c_str(), 0600);
  const auto swapper = StartSwapper(share, secret);

  for (int round = 0; round < 50; ++round) {
    const testing::Finished finished = Run({"-QUIET", "-DPI", "20", share + "/doc.pdf"});
    // A round whose folder was swapped before the program held it fails
    // with the reason; one swapped later converts in the folder it holds.
    EXPECT_TRUE(finished.exit_code == 0 || finished.exit_code == 3)
        << "round " << round << ": " << finished.standard_error;
    ASSERT_EQ(ReadFile(secret), "root's own\n") << "round " << round;
    CheckWhatTheProgramLeft(share, 0, round);
  }
  EXPECT_GT(Swaps(), 0) << "the swapper took the program's folders away";
}

TEST_F(SharedFolders, AGroupShareMemberCannotTurnAnotherMembersFileIntoAnImage) {
  std::string why_not;
  const std::optional<testing::TestUser> victim =
      testing::EnsureTestUser("pagelark-victim", why_not);
  if (!victim) GTEST_SKIP() << why_not;
  const std::optional<gid_t> group =
      testing::EnsureTestGroup("pagelark-share", {"pagelark-swap", "pagelark-victim"}, why_not);
  if (!group) GTEST_SKIP() << why_not;

  const std::string share = dir_ / "share";
  testing::MakeDirs(share);
  std::filesystem::copy_file(testing::SamplePath("sample.pdf"), share + "/doc.pdf");
  testing::GiveTo(share, *victim);
  lchown(share.c_str(), attacker_->uid, *group);
  chmod(share.c_str(), 02770);
  // The victim's own home, run folder and start-up file.
  testing::GiveTo(dir_ / "home", *victim);
  testing::GiveTo(dir_ / "run", *victim);
  const std::string bashrc = dir_ / "home/.bashrc";
  WriteFile(bashrc, "export EDITOR=vi\n");
  testing::GiveTo(bashrc, *victim);
  const auto swapper = StartSwapper(share, bashrc);

  for (int round = 0; round < 30; ++round) {
    const testing::Finished finished = testing::RunProgram(
        testing::AsUser(
            *victim, {PAGELARK_PROGRAM_PATH, "-QUIET", "-DPI", "20", share + "/doc.pdf"}, *group),
        Environment());
    EXPECT_TRUE(finished.exit_code == 0 || finished.exit_code == 3)
        << "round " << round << ": " << finished.standard_error;
    ASSERT_EQ(ReadFile(bashrc), "export EDITOR=vi\n") << "round " << round;
    CheckWhatTheProgramLeft(share, victim->uid, round);
  }
  EXPECT_GT(Swaps(), 0) << "the swapper took the program's folders away";
}

// Nothing ties a folder to the program by its name: a member of the share
// who renames another member's private folders (or root's, in a folder the
// user owns) to the staging folders' names gets none of them removed.
TEST_F(SharedFolders, AnotherMembersFolderRenamedLikeALeftoverIsNotRemoved) {
  std::string why_not;
  const std::optional<testing::TestUser> victim =
      testing::EnsureTestUser("pagelark-victim", why_not);
  if (!victim) GTEST_SKIP() << why_not;
  group_ =
      testing::EnsureTestGroup("pagelark-share", {"pagelark-swap", "pagelark-victim"}, why_not);
  if (!group_) GTEST_SKIP() << why_not;
  const std::string share = dir_ / "share";
  testing::MakeDirs(share);
  std::filesystem::copy_file(testing::SamplePath("sample.pdf"), share + "/doc.pdf");
  testing::GiveTo(share, *victim);
  lchown(share.c_str(), attacker_->uid, *group_);
  chmod(share.c_str(), 02770);
  testing::GiveTo(dir_ / "home", *victim);
  testing::GiveTo(dir_ / "run", *victim);
  const std::vector<std::string> held = MakePrivateFolder(share + "/notes", *victim);
  // One without the inner folder, as a killed run could leave it too.
  MakePrivateFolder(share + "/drafts", *victim);
  std::filesystem::remove_all(share + "/drafts/tmp");
  const std::vector<std::string> no_inner = testing::ListTree(share + "/drafts");
  RenameAsAttacker(share + "/notes", share + "/.pagelark-AAAAAA");
  RenameAsAttacker(share + "/drafts", share + "/.pagelark-BBBBBB");

  const testing::Finished finished = testing::RunProgram(
      testing::AsUser(*victim, {PAGELARK_PROGRAM_PATH, "-QUIET", "-DPI", "20", share + "/doc.pdf"},
                      *group_),
      Environment());
  EXPECT_EQ(finished.exit_code, 0) << finished.standard_error;
  EXPECT_EQ(testing::ListTree(share + "/.pagelark-AAAAAA"), held);
  EXPECT_EQ(ReadFile(share + "/.pagelark-AAAAAA/report.txt"), "the owner's own work\n");
  EXPECT_EQ(testing::ListTree(share + "/.pagelark-BBBBBB"), no_inner);
}

TEST_F(SharedFolders, RootsFolderThatAUserRenamedInTheirHomeIsNotRemoved) {
  // The attacker's own folder, where root converts a document of theirs.
  const std::string home = dir_ / "attacker-home";
  testing::MakeDirs(home);
  std::filesystem::copy_file(testing::SamplePath("sample.pdf"), home + "/doc.pdf");
  testing::GiveTo(home, *attacker_);
  chmod(home.c_str(), 0700);
  const testing::TestUser root{"root", 0, 0};
  const std::vector<std::string> held = MakePrivateFolder(home + "/backup", root);
  RenameAsAttacker(home + "/backup", home + "/.pagelark-CCCCCC");

  const testing::Finished finished = Run({"-QUIET", "-DPI", "20", home + "/doc.pdf"});
  EXPECT_EQ(finished.exit_code, 0) << finished.standard_error;
  EXPECT_EQ(testing::ListTree(home + "/.pagelark-CCCCCC"), held);
  EXPECT_TRUE(std::filesystem::exists(home + "/doc_001.jpg"));
}

}  // namespace
}  // namespace pagelark
