#include "app/converter_app.h"

#include <ostream>

#include "app/settings_dialog.h"
#include "app/settings_store.h"
#include "app/web_pages.h"

namespace pagelark {

bool ConverterApp::InitInstance(const std::vector<std::string>& arguments) {
  JobServices& services = services_.job;
  ConversionJob job(services);
  SettingsStore store(services.registry, services.paths.style);
  SettingsDialog dialog(services.windows, store, services_.settings_location);
  MessageBoxes& boxes = services.windows.message_boxes();

  store.LoadAtStartup(job.Options);
  ParseCommandLine(job.Options, arguments, services.paths);

  // Ghostscript is looked for before anything the command line says is tested.
  if (job.LocateGhostscript() == 0) {
    if (!job.LocateFailure.empty())
      services_.diagnostics << "pagelark: " << job.LocateFailure << "\n";
    boxes.Show(kGhostscriptMissingMessage, kStartupErrorCaption, MessageIcon::kError);
    SettingsDialog::OpenWebPage(services.windows, GhostscriptDownloadPage);
    ExitCode = ExitGhostscriptMissing;
    return false;  // the work folder stays for the next run
  }

  if (job.Options.ParseError) {
    std::string message = kBadParametersMessage;
    if (!job.Options.ParseErrorReason.empty()) message += "\n" + job.Options.ParseErrorReason;
    boxes.Show(message, kStartupErrorCaption, MessageIcon::kWarning);
    ExitCode = ExitBadParameters;
  } else if (job.Options.GetFileCount() == 0) {
    dialog.DoModal();  // how it was closed does not matter
  } else {
    ExitCode = job.ConvertAll() == 1 ? ExitSuccess : ExitConversionFailed;
  }
  job.RemoveWorkFolder();
  return false;
}

}  // namespace pagelark
