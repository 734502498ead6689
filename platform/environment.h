// The process's environment variables and the user it runs as.
#pragma once

#include <optional>
#include <string>

namespace pagelark {

class Environment {
 public:
  virtual ~Environment() = default;
  // nullopt when the variable is not set.
  virtual std::optional<std::string> Get(const std::string& name) const = 0;
  virtual unsigned UserId() const = 0;
  // The user's home folder as the system's account records have it (for
  // when HOME is unset); "" when there is none.
  virtual std::string AccountHome() const = 0;

  // The variable, or fallback when it is unset or empty.
  std::string GetOr(const std::string& name, const std::string& fallback) const {
    const std::optional<std::string> value = Get(name);
    return value && !value->empty() ? *value : fallback;
  }
};

}  // namespace pagelark
