// Standard error as the terminal window system writes it: whole lines, and
// on a terminal one status line that is rewritten in place ("[3/20] a.pdf")
// and kept below whatever else is printed meanwhile.
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace pagelark {

class StatusLine {
 public:
  // terminal: out is a terminal, which shows the status line; columns gives
  // its width (0 when unknown), asked at every line since the window may
  // change. Elsewhere (a file, a pipe, a log) only whole lines are written.
  StatusLine(std::ostream& out, bool terminal, std::function<int()> columns)
      : out_(out), terminal_(terminal), columns_(std::move(columns)) {}

  // A line of text (system code page) and a line end, above the status line;
  // on a terminal with control characters shown as visible escapes.
  void WriteLine(const std::string& text);
  // The input at index (from 0) of count starts; name as typed.
  void Starting(int index, int count, const std::string& name);
  // The batch is over: the status line, if any, is ended with its last text.
  void Finish();

 private:
  void Erase();
  void Draw();

  std::ostream& out_;
  bool terminal_;
  std::function<int()> columns_;
  std::string status_;  // what the rewritten line shows; empty when none
};

// "[index/count] name", name made printable (control characters become
// "?") and, when columns is above 0, cut from its start to fit in one
// column less than that, so that the terminal never wraps the line.
std::string StatusText(int index, int count, const std::string& name, int columns);

}  // namespace pagelark
