#include "platform/posix/terminal_probe.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pagelark {

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

bool SameTerminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  return IsTerminal(a) && IsTerminal(b) && ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 &&
         first.st_rdev == second.st_rdev;
}

int TerminalColumns(int fd) {
  winsize size{};
  return ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace pagelark
