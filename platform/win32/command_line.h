// One Windows command line from an argument vector, by the Microsoft C
// runtime's rules, so that CommandLineToArgvW and the C runtime of the
// child (Ghostscript's among them) give back exactly the vector.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pagelark::win32 {

// An argument as the runtime reads it back: as it is when it holds no blank,
// tab, line break or quote and is not empty, else in quotes, with
// backslashes doubled where they come before a quote or the closing quote.
std::wstring QuoteArgument(std::wstring_view argument);

// The program's path in quotes (its own rule: no backslash is special
// there, so a path holding a quote cannot be given), then the arguments.
// nullopt when the program's path holds a quote.
std::optional<std::wstring> JoinCommandLine(const std::vector<std::wstring>& arguments);

// The command line after the program's name and the blanks behind it: a
// leading quoted run, or else the text up to the first blank, is the name.
std::wstring_view TextAfterProgramName(std::wstring_view command_line);

// The arguments of this process, as CommandLineToArgvW gives them.
std::vector<std::wstring> ProcessArguments();

}  // namespace pagelark::win32
