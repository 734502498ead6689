#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pagelark::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so the pattern must be a writable string, and it holds the
  // real name afterwards.
  std::string pattern = (fs::temp_directory_path() / "pagelark-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  // Give back any permission a test took away, so that everything goes.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Changing permissions follows a link and would reach a target outside the folder. A folder
    // gets its permissions back here before the increment steps into it.
    if (!it->is_symlink())
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(path_, error);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  std::error_code error;
  // Looks at the link itself, so a link whose target is gone still exists.
  return fs::exists(fs::symlink_status(path, error));
}

void MakeDirs(const std::string& path) { fs::create_directories(path); }

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  // Without exceptions: a folder (a process's under /proc) may go meanwhile.
  std::error_code error;
  for (auto entry = fs::directory_iterator(folder, error);
       !error && entry != fs::directory_iterator(); entry.increment(error)) {
    names.push_back(entry->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string SourceDir() { return PAGELARK_SOURCE_DIR; }
std::string SamplePath(const std::string& name) { return SourceDir() + "/res/samples/" + name; }
std::string FixturePath(const std::string& name) { return SourceDir() + "/tests/data/" + name; }

}  // namespace pagelark::testing
