// An environment the test writes, instead of the process's own.
#pragma once

#include <unistd.h>

#include <map>

#include "platform/environment.h"

namespace pagelark::testing {

class MapEnvironment : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) const override {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  }
  unsigned UserId() const override { return user_id; }
  std::string AccountHome() const override { return account_home; }

  std::map<std::string, std::string> variables;
  unsigned user_id = static_cast<unsigned>(geteuid());
  std::string account_home = "/home/account";
};

}  // namespace pagelark::testing
