// The report of a batch, in a read-only text field that scrolls both ways.
#pragma once

#include <string>

#include "app/dialog_templates.h"
#include "platform/dialog.h"

namespace pagelark {

class ReportDialog : public Dialog {
 public:
  static constexpr int kReportField = 1007;

  explicit ReportDialog(WindowSystem& windows) : Dialog(windows, ReportTemplate()) {}

  // The report, in the system code page.
  std::string ReportText;

  // The caption, then the report with single line feeds.
  std::string TerminalText() override;

 protected:
  bool DoDataExchange(DataExchange& exchange) override {
    exchange.Text(kReportField, ReportText);
    return true;
  }
};

}  // namespace pagelark
