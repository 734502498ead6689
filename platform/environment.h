// The process's environment variables and the user it runs as.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pagelark {

// The entries of a list like PATH or XDG_DATA_DIRS, split at ":"; empty
// entries are kept, so a caller can decide what they mean.
inline std::vector<std::string> SplitSearchPath(std::string_view list) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  for (std::size_t colon; (colon = list.find(':', start)) != std::string_view::npos;
       start = colon + 1) {
    entries.emplace_back(list.substr(start, colon - start));
  }
  entries.emplace_back(list.substr(start));
  return entries;
}

class Environment {
 public:
  virtual ~Environment() = default;
  // nullopt when the variable is not set.
  virtual std::optional<std::string> Get(const std::string& name) const = 0;
  virtual unsigned UserId() const = 0;

  // The variable, or fallback when it is unset or empty.
  std::string GetOr(const std::string& name, const std::string& fallback) const {
    const std::optional<std::string> value = Get(name);
    return value && !value->empty() ? *value : fallback;
  }
};

}  // namespace pagelark
