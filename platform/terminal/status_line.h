// Standard error as the terminal window system writes it: whole lines, and
// on a terminal one status line that is rewritten in place ("[3/20] a.pdf")
// and kept below whatever else is printed meanwhile.
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace pagelark {

// How standard error shows which input of a batch is converting.
enum class ProgressLine {
  // Not a terminal (a file, a pipe, a log): nothing beyond the notice.
  kNone,
  // A terminal: one line, rewritten for each input, ended when the batch is.
  kRewritten,
  // A terminal that Ghostscript's own output (standard output) shares: a
  // line of its own for each input, which Ghostscript's lines then follow.
  kOnePerInput,
};

struct TerminalOutput {
  ProgressLine progress = ProgressLine::kNone;
  // The terminal's width in columns, 0 when unknown; asked at every line,
  // since the window may change.
  std::function<int()> columns;
};

class StatusLine {
 public:
  StatusLine(std::ostream& out, TerminalOutput terminal)
      : out_(out), terminal_(std::move(terminal)) {}

  // A line of text (system code page), below nothing and above the status.
  void PrintLine(const std::string& text);
  // The input at index (from 0) of count starts; name as typed.
  void Starting(int index, int count, const std::string& name);
  // The batch is over: the status line, if any, is ended with its last text.
  void Finish();

 private:
  void Erase();
  void Draw();

  std::ostream& out_;
  TerminalOutput terminal_;
  std::string status_;  // what the rewritten line shows; empty when none
};

// "[index/count] name", name made printable (control characters become
// "?") and, when columns is above 0, cut from its start to fit in one
// column less than that, so that the terminal never wraps the line.
std::string StatusText(int index, int count, const std::string& name, int columns);

}  // namespace pagelark
