// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <string>
#include <vector>

namespace pagelark::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Small file helpers for fixtures.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
void MakeDirs(const std::string& path);
// The files directly in a folder, sorted.
std::vector<std::string> ListFolder(const std::string& folder);

// Where the repository's sample and fixture files are.
std::string SourceDir();
std::string SamplePath(const std::string& name);   // res/samples/name
std::string FixturePath(const std::string& name);  // tests/data/name

}  // namespace pagelark::testing
