// The input each child reads: a handle of its own on the file the program
// opened. Children that inherit one handle share one file object and so one
// file position; Ghostscripts reading one document at once (its whole run
// and its page ranges) would read at each other's positions.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/status.h"
#include "platform/win32/unique_handle.h"

namespace pagelark::win32 {

// Ghostscript for Windows' name for an inherited handle: "%handle%" and the
// handle's value in eight hexadecimal digits.
std::string HandleDeviceName(HANDLE handle);

// A new handle on the very file opened is open on, for reading and with its
// own position, not inheritable; shown names the file in a failure. On
// Windows it is the same file whatever its name names now; Wine opens the
// name again, and a file that has taken the name is refused.
Result<UniqueHandle> OwnHandleOn(HANDLE opened, const std::string& shown);

// The arguments with every mention of the name the program gave the input
// (its own handle's) turned into the name of the child's own handle.
std::vector<std::string> NamingOwnHandle(std::vector<std::string> arguments,
                                         const std::string& given_name,
                                         const std::string& own_name);

}  // namespace pagelark::win32
