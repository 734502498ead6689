// What every form of FileSystem promises the logic, as one suite that each
// form instantiates with a factory of its own: the POSIX form and the
// in-memory one on Linux, the Win32 form under Wine.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace pagelark::contract {

// One form under test, with a fresh empty folder for each case.
class FileSystemUnderTest {
 public:
  virtual ~FileSystemUnderTest() = default;
  virtual FileSystem& files() = 0;
  // An existing, empty folder of the case's own.
  virtual std::string root() = 0;
  virtual std::string Join(const std::string& folder, const std::string& name) = 0;
  // Plants a symbolic link at link to target; false when the form cannot
  // (the cases that need one then say so and skip).
  virtual bool MakeLink(const std::string& target, const std::string& link) {
    (void)target;
    (void)link;
    return false;
  }
};

struct FileSystemForm {
  std::string name;
  std::function<std::unique_ptr<FileSystemUnderTest>()> make;
};

class FileSystemContract : public ::testing::TestWithParam<FileSystemForm> {
 protected:
  void SetUp() override { form_ = GetParam().make(); }
  FileSystem& files() { return form_->files(); }
  std::string At(const std::string& name) { return form_->Join(form_->root(), name); }
  // Writes a file through the form itself.
  void Put(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(files().ReplaceFile(path, bytes, 0600).ok()) << path;
  }

  std::unique_ptr<FileSystemUnderTest> form_;
};

inline void PrintTo(const FileSystemForm& form, std::ostream* out) { *out << form.name; }

// For INSTANTIATE_TEST_SUITE_P's names.
inline std::string FileSystemFormName(const ::testing::TestParamInfo<FileSystemForm>& info) {
  return info.param.name;
}

}  // namespace pagelark::contract
