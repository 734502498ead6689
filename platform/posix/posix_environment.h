// The process's own environment.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/environment.h"

namespace pagelark {

// Answers from the live process: a variable set to nothing stays distinct from one not set
// (nullopt), and the home folder is that of the effective user's account, "" when it has no entry.
class PosixEnvironment : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) const override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }
  unsigned UserId() const override { return static_cast<unsigned>(::geteuid()); }
  std::string AccountHome() const override {
    const passwd* account = ::getpwuid(::geteuid());
    return account != nullptr && account->pw_dir != nullptr ? account->pw_dir : "";
  }
};

}  // namespace pagelark
