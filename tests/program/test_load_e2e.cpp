// Eight instances of the program at once, each converting several files,
// with one log and one settings hive between them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "base/shell_quote.h"
#include "tests/support/background.h"
#include "tests/support/program_fixture.h"

namespace pagelark {
namespace {

using testing::Exists;
using testing::ReadFile;

// Starts eight processes without waiting in between, so that they write one log and seed one hive
// at the same time, then checks that neither was damaged. Each instance has its own input folder,
// so their images cannot collide and what they share is the log, the hive and the work folder. The
// log is read only after all eight have been waited for. Each expected record is then searched for
// as one piece and cut out, and nothing may remain.
TEST(Load, EightInstancesShareOneLogAndOneHive) {
  if (!testing::ProgramFixture::HaveGhostscript()) GTEST_SKIP() << "needs Ghostscript";
  struct Fixture : testing::ProgramFixture {
    // Google Test fixtures are abstract until TestBody is defined; the empty one lets a plain TEST
    // create the fixture itself.
    void TestBody() override {}
  } fixture;
  testing::TempDir& dir = fixture.dir_;
  constexpr int kInstances = 8;
  std::string warnings;
  for (int line = 1; line <= 2000; ++line)
    warnings += "warning: line " + std::to_string(line) + "\n";

  std::vector<std::vector<std::string>> commands;
  std::vector<std::unique_ptr<testing::BackgroundProcess>> instances;
  for (int i = 0; i < kInstances; ++i) {
    const std::string folder = dir / ("in/" + std::to_string(i));
    testing::MakeDirs(folder);
    for (const char* name : {"a.pdf", "b.ps"}) {
      std::filesystem::copy_file(
          testing::SamplePath(std::string("sample") + (name[0] == 'a' ? ".pdf" : ".ps")),
          folder + "/" + name);
    }
    std::filesystem::copy_file(testing::FixturePath("warnings.ps"), folder + "/c.ps");
    commands.push_back({"-QUIET", "-DPI", "20", "-LOG", dir / "shared.log", folder + "/a.pdf",
                        folder + "/b.ps", folder + "/c.ps"});
    // The program path goes into a copy because the log record begins with the arguments alone,
    // and commands is joined again below to build it.
    std::vector<std::string> arguments = commands.back();
    arguments.insert(arguments.begin(), PAGELARK_PROGRAM_PATH);
    instances.push_back(std::make_unique<testing::BackgroundProcess>(
        arguments, fixture.Environment(), -1, dir / ("instance" + std::to_string(i) + ".out")));
  }
  for (int i = 0; i < kInstances; ++i) {
    EXPECT_EQ(instances[i]->Wait(120000), 0)
        << ReadFile(dir / ("instance" + std::to_string(i) + ".out"));
  }

  // Every record whole, once, in some order: nothing lost, nothing mixed.
  std::string log = ReadFile(dir / "shared.log");
  std::set<int> seen;
  for (int i = 0; i < kInstances; ++i) {
    const std::string c = dir / ("in/" + std::to_string(i) + "/c.ps");
    // Only c.ps has an entry: a.pdf and b.ps convert without a message and leave no trace in the
    // log.
    const std::string record = ShellJoin(commands[i]) + "\r\n" + c +
                               " の変換中に警告メッセージが出力されました\n" +
                               std::string(80, '-') + "\n" + warnings + std::string(80, '=') + "\n";
    const std::size_t at = log.find(record);
    ASSERT_NE(at, std::string::npos) << "record of instance " << i;
    log.erase(at, record.size());
    seen.insert(i);
  }
  EXPECT_EQ(log, "") << "nothing but the eight records";
  for (int i = 0; i < kInstances; ++i) {
    for (const char* image : {"a_001.jpg", "a_002.jpg", "b_001.jpg", "b_002.jpg", "c_001.jpg"}) {
      EXPECT_TRUE(Exists(dir / ("in/" + std::to_string(i) + "/" + image))) << i << image;
    }
  }
  // The hive that all of them seeded at once is whole.
  EXPECT_EQ(
      ReadFile(fixture.Hive()),
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE]\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis]\n\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n\"DPI\"=dword:000000c8\n"
      "\"FORMAT\"=dword:00000002\n\"OUTPUT\"=\"-\"\n");
  EXPECT_FALSE(Exists(fixture.WorkFolder())) << "the last instance out removed it";
}

}  // namespace
}  // namespace pagelark
