#include "app/converter_app.h"

#include <ostream>

#include "app/report_dialog.h"
#include "app/settings_dialog.h"
#include "app/settings_store.h"
#include "app/usage.h"
#include "app/web_pages.h"
#include "app/window_batch_display.h"
#include "core/conversion_job.h"
#include "core/parallel_runs.h"
#include "ghostscript/installation.h"
#include "platform/system_text.h"

namespace pagelark {

void ConverterApp::ShowWithoutWindow(const std::string& report) {
  if (services_.terminal != nullptr) {
    ReportDialog dialog(*services_.terminal);
    dialog.ReportText = report;
    dialog.DoModal();
    return;
  }
  ReportDialog dialog(services_.windows);
  dialog.ReportText = report;
  services_.diagnostics << dialog.TerminalText() << "\n" << std::flush;
}

bool ConverterApp::InitInstance(const std::vector<std::string>& arguments) {
  AppServices& services = services_;
  // Asked about itself, the program answers and touches nothing else.
  if (const InformationRequest request = RequestedInformation(arguments);
      request != InformationRequest::kNone) {
    std::ostream& out = services.output != nullptr ? *services.output : services.diagnostics;
    out << Utf8ToSystem(request == InformationRequest::kHelp
                            ? UsageText(SystemToUtf8(services.places.UserSettingsHive()),
                                        services.paths.style)
                            : VersionText())
        << std::flush;
    ExitCode = ExitSuccess;
    return false;
  }
  ConversionJob job;
  SettingsStore store(services.registry, services.paths.style);
  SettingsDialog dialog(services.windows, store, services.places.UserSettingsHive(),
                        services.paths.style);
  MessageBoxes& boxes = services.windows.message_boxes();

  if (Status loaded = store.LoadAtStartup(job.Options); !loaded.ok()) {
    services.diagnostics << Utf8ToSystem("pagelark: 設定を読めないため、今回は既定値を使います: ")
                         << loaded.reason() << "\n";
  }
  ParseCommandLine(job.Options, arguments, services.paths);

  // Ghostscript is looked for before anything the command line says is tested.
  Result<GhostscriptSetup, LookupFailure> setup =
      LocateGhostscript({services.files, services.registry, services.places, services.fonts});
  if (!setup.ok()) {
    services.diagnostics << "pagelark: " << setup.reason() << "\n";
    if (setup.status().problem == LookupProblem::kNoWorkFolder) {
      // Ghostscript is not the trouble: say what is, where a user sees it.
      boxes.Show(SystemToUtf8(setup.reason()), kStartupErrorCaption, MessageIcon::kError);
    } else {
      boxes.Show(kGhostscriptMissingMessage, kStartupErrorCaption, MessageIcon::kError);
      SettingsDialog::OpenWebPage(services.windows, GhostscriptDownloadPage);
    }
    ExitCode = ExitGhostscriptMissing;
    return false;  // the work folder stays for the next run
  }
  if (!setup->work_folder.notice.empty()) {
    services.diagnostics << "pagelark: " << setup->work_folder.notice << "\n";
  }

  if (job.Options.ParseError) {
    std::string message = kBadParametersMessage;
    if (!job.Options.ParseErrorReason.empty()) message += "\n" + job.Options.ParseErrorReason;
    boxes.Show(message, kStartupErrorCaption, MessageIcon::kWarning);
    services.diagnostics << "pagelark: " << Utf8ToSystem(kUsageHint) << "\n" << std::flush;
    ExitCode = ExitBadParameters;
  } else if (job.Options.GetFileCount() == 0) {
    dialog.DoModal();  // how it was closed does not matter
  } else {
    job.Folders = setup->Folders();
    WindowBatchDisplay display(services.windows);
    const BatchResult batch =
        ConvertAll(job,
                   {services.files, services.processes, boxes, services.paths, services.code_page,
                    services.command_line_text, ChooseParallelRuns(services.machine),
                    services.available_memory, services.machine.open_files,
                    services.machine.open_files_in_use},
                   display);
    ExitCode = batch.succeeded ? ExitSuccess : ExitConversionFailed;
    if (!batch.log_failure.empty()) {
      // The batch went as it went; the record asked for is not there, and
      // a script reading the log must learn so.
      services.diagnostics << Utf8ToSystem("pagelark: ログに記録を書き込めませんでした: ")
                           << batch.log_failure << "\n";
    }
    // Asked to end, the batch has ended its runs and removed their staging
    // folders, and closed the report if it was up; the work folder goes
    // too, below, before the program ends by the request. What was done is
    // said on standard error, never in a window.
    if (batch.asked_to_end && !job.Options.Quiet) ShowWithoutWindow(batch.report.Joined());
  }
  // A work folder that cannot be removed is taken again by the next run.
  static_cast<void>(RemoveWorkFolder(services.files, *setup));
  return false;
}

}  // namespace pagelark
