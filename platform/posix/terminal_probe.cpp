/*
 * Asks the system about a descriptor; a failed size query, as on a pipe, gives 0 columns.
 */
#include "platform/posix/terminal_probe.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace pagelark {

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

int TerminalColumns(int fd) {
  winsize size{};
  return ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace pagelark
