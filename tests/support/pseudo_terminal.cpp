/*
 * Opens a pseudo-terminal pair, makes the terminal's side raw with a given size, and collects what
 * was written to it. A test constructs it, checks ok(), hands terminal() to a child, waits for the
 * child to end and then calls ReadAll. ReadAll gives up the terminal's side, so ok() is false from
 * then on.
 */
#include "tests/support/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace pagelark::testing {

PseudoTerminal::PseudoTerminal(int columns, int rows) {
  controller_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Each early return leaves terminal_ at -1, which is how ok() reports the failure; the
  // destructor still closes a controller that was opened.
  if (controller_ < 0 || grantpt(controller_) != 0 || unlockpt(controller_) != 0) return;
  const char* name = ptsname(controller_);
  if (name == nullptr) return;
  terminal_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal_ < 0) return;
  termios mode{};
  tcgetattr(terminal_, &mode);
  // Raw mode switches off output processing, which could otherwise turn a written \n into \r\n.
  cfmakeraw(&mode);
  tcsetattr(terminal_, TCSANOW, &mode);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(terminal_, TIOCSWINSZ, &size);
}

PseudoTerminal::~PseudoTerminal() {
  if (terminal_ >= 0) close(terminal_);
  if (controller_ >= 0) close(controller_);
}

std::string PseudoTerminal::ReadAll() {
  if (terminal_ >= 0) close(terminal_);
  // With -1 here the destructor does not close the same number again, when it might belong to
  // another file.
  terminal_ = -1;
  std::string bytes;
  char buffer[4096];
  // Once no one holds the terminal's side, the rest is read and then EIO.
  for (ssize_t n; (n = read(controller_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  return bytes;
}

}  // namespace pagelark::testing
