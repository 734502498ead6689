// Descriptors 0 to 2 that the program was started without (a script's
// "2>&-", some desktop launchers) opened on /dev/null, before anything else
// opens a file: otherwise the first file opened becomes standard error, and
// the program's messages would be written into it.
#pragma once

namespace pagelark {

void ReopenClosedStandardDescriptors();

}  // namespace pagelark
