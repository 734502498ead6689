// What the program says about itself when asked: the usage for --help and
// -h, its name and version for --version.
#pragma once

#include <string>
#include <vector>

#include "base/path_rules.h"

namespace pagelark {

enum class InformationRequest { kNone, kHelp, kVersion };

// The first --help, -h or --version among the arguments. None of them is a
// valid argument otherwise: "--" keywords match no keyword, and no keyword
// contains "H".
InformationRequest RequestedInformation(const std::vector<std::string>& arguments);

// The usage, with where the stored settings live (UTF-8), for a system of
// this path style: a POSIX system's runs may also end by a signal, and
// Windows has none.
std::string UsageText(const std::string& settings_location, PathStyle style = PathStyle::Posix);
// "Pagelark VERSION".
std::string VersionText();

// The line a command-line error adds on standard error.
inline constexpr const char* kUsageHint = "使い方は pagelark --help で表示されます";

}  // namespace pagelark
