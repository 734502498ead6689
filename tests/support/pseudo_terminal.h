// A pseudo-terminal for a child's standard streams: what the child writes
// there arrives as the bytes it wrote (no line-ending translation).
#pragma once

#include <string>

namespace pagelark::testing {

class PseudoTerminal {
 public:
  explicit PseudoTerminal(int columns = 80, int rows = 24);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return terminal_ >= 0; }
  // The terminal's own side, to hand to a child.
  int terminal() const { return terminal_; }
  // Closes the test's copy of the terminal's side, then reads everything
  // written to it; call once every child that had it has ended.
  std::string ReadAll();

 private:
  int controller_ = -1;
  int terminal_ = -1;
};

}  // namespace pagelark::testing
