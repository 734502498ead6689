/*
 * Renders the report as plain text for output without a window.
 */
#include "app/report_dialog.h"

#include "platform/system_text.h"

namespace pagelark {

std::string ReportDialog::TerminalText() {
  std::string text = Utf8ToSystem(dialog_template().caption) + "\n";
  for (std::size_t i = 0; i < ReportText.size(); ++i) {
    // A carriage return without a line feed after it is kept.
    if (ReportText[i] == '\r' && i + 1 < ReportText.size() && ReportText[i + 1] == '\n') continue;
    text += ReportText[i];
  }
  // With an empty report, this drops the caption's own line feed.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace pagelark
