// Standard error for the program's diagnostics, which the logic writes in
// UTF-8: each line is written on in the active code page, as a console or a
// log file of this system reads it.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace pagelark::win32 {

class CodePageStreamBuf : public std::streambuf {
 public:
  explicit CodePageStreamBuf(std::ostream& target) : target_(target) {}
  ~CodePageStreamBuf() override { sync(); }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  std::ostream& target_;
  std::string line_;
};

}  // namespace pagelark::win32
