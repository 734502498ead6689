// The FileSystem contract on the Linux forms: POSIX files in a temporary
// folder, and the in-memory file system the unit tests stand on.
#include <unistd.h>

#include "platform/posix/posix_file_system.h"
#include "tests/contract/file_system_contract.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_dir.h"

namespace pagelark::contract {
namespace {

// Two forms run through the same file system suite, one on real files in a temporary folder and
// one on a file system held in memory. The factories at the end build a new object for each case,
// so no files carry over. Both join paths with a slash.
class PosixUnderTest : public FileSystemUnderTest {
 public:
  FileSystem& files() override { return files_; }
  std::string root() override { return dir_.path(); }
  std::string Join(const std::string& folder, const std::string& name) override {
    return folder + "/" + name;
  }
  bool MakeLink(const std::string& target, const std::string& link) override {
    // symlink does not need the target to exist, and gives 0 only on success; any failure makes
    // the link case skip.
    return ::symlink(target.c_str(), link.c_str()) == 0;
  }

 private:
  testing::TempDir dir_;
  PosixFileSystem files_;
};

class MemoryUnderTest : public FileSystemUnderTest {
 public:
  // The suite expects its root to exist already, so it is entered here by hand.
  MemoryUnderTest() { files_.folders.insert("/root"); }
  FileSystem& files() override { return files_; }
  std::string root() override { return "/root"; }
  std::string Join(const std::string& folder, const std::string& name) override {
    return folder + "/" + name;
  }
  bool MakeLink(const std::string& target, const std::string& link) override {
    files_.links[link] = target;
    return true;
  }

 private:
  testing::MemoryFileSystem files_;
};

INSTANTIATE_TEST_SUITE_P(
    Forms, FileSystemContract,
    ::testing::Values(
        FileSystemForm{"Posix",
                       [] { return std::unique_ptr<FileSystemUnderTest>(new PosixUnderTest); }},
        FileSystemForm{"Memory",
                       [] { return std::unique_ptr<FileSystemUnderTest>(new MemoryUnderTest); }}),
    FileSystemFormName);

}  // namespace
}  // namespace pagelark::contract
