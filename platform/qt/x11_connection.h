// Whether the X display Qt is connected to has gone away. Qt ends the
// program (exit code 1) the next time it processes events on a broken
// connection, so the program asks first.
#pragma once

namespace pagelark {

// False when Qt does not run on X or is not running.
bool X11ConnectionLost();

// The socket of Qt's X connection, -1 when Qt does not run on X or is not
// running.
int X11ConnectionSocket();

}  // namespace pagelark
