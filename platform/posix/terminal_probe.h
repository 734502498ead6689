// What the program's standard streams are: terminals or not, and how wide.
#pragma once

namespace pagelark {

bool IsTerminal(int fd);
// The terminal's width in columns; 0 when it is not a terminal or does not say.
int TerminalColumns(int fd);

}  // namespace pagelark
