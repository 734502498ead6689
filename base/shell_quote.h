// Quoting by POSIX shell rules, so that a printed command can be pasted back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pagelark {

// The argument as is when no shell would change it, else in single quotes.
std::string ShellQuote(std::string_view argument);

// The arguments quoted and joined by single blanks.
std::string ShellJoin(const std::vector<std::string>& arguments);

}  // namespace pagelark
