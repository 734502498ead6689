// Standard error as the terminal window system writes it: whole lines, and
// on a terminal one status line that is rewritten in place ("[3/20] a.pdf",
// then how far the batch has got) and kept below whatever else is printed
// meanwhile.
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
  // How far the batch has got (system code page), shown after the name;
  // "" shows nothing there.
  void Progress(const std::string& text);
  // The batch is over: the status line, if any, is ended with its last text.
  void Finish();

 private:
  void Erase();
  void Draw();
  // Shows the status for the input and the progress, unless unchanged.
  void Redraw();

  std::ostream& out_;
  bool terminal_;
  std::function<int()> columns_;
  std::string status_;  // what the rewritten line shows; empty when none
  bool started_ = false;
  int index_ = 0;
  int count_ = 0;
  std::string name_;
  std::string progress_;
};

// "[index/count] name", then two blanks and progress unless that is empty;
// the name made printable (control characters become "?") and, when
// columns is above 0, cut from its start so that the line fits in one
// column less than that: the terminal never wraps it. Where the progress
// leaves too little room for the name (its whole, or 12 columns of it
// cut), the progress is left out.
std::string StatusText(int index, int count, const std::string& name, int columns,
                       const std::string& progress = "");

}  // namespace pagelark
