// A modal dialog's loop that survives its display going away. Qt's own
// (QDialog::exec) ends the program with exit code 1 the next time it
// meets a broken X connection; this loop looks before each pass and gives
// the dialog up instead, so the program can go on without windows.
#pragma once

#include <QDialog>
#include <optional>

namespace pagelark {

// Shows the dialog modally and runs until it is done, as QDialog::exec
// does (a quit request ends it too); the dialog's result, or nothing when
// the display went away.
std::optional<int> RunModalLoop(QDialog& dialog);

}  // namespace pagelark
