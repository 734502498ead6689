#include "core/conversion_job.h"

#include "app/progress_window.h"
#include "app/report_dialog.h"
#include "core/image_check.h"
#include "core/message_pump.h"
#include "core/report.h"
#include "ghostscript/work_folder.h"

namespace pagelark {

ConversionJob::ConversionJob(JobServices services) : services_(std::move(services)) {}

ConversionJob::~ConversionJob() = default;

CaptureResult ConversionJob::RunAndCapture(const SpawnRequest& request) {
  EmptyMessageQueue no_queue;
  return pagelark::RunAndCapture(request, {services_.processes, services_.windows.message_boxes(),
                                           queue_ != nullptr ? *queue_ : no_queue});
}

void ConversionJob::PumpPendingMessages() {
  if (queue_ != nullptr) pagelark::PumpPendingMessages(*queue_);
}

bool ConversionJob::ConvertOne(const std::string& input, const ReportTexts& texts,
                               std::string& report) {
  const GhostscriptFolders folders{GhostscriptFolder.value_or(""), WorkFolder.value_or(""),
                                   FontsFolder.value_or("")};
  Result<GhostscriptCommand> command =
      BuildGhostscriptCommand(Options, folders, input, services_.paths);
  if (!command.ok()) {
    AppendBlock(report, input, texts.error_header, Utf8ToSystem(command.reason()) + "\n");
    return false;
  }
  // The page images already there, to tell them from the ones this run writes.
  auto page_file = [&](int page) { return command->PageFile(page, services_.paths.style); };
  std::vector<FileStamp> before;
  while (const std::optional<FileStamp> stamp =
             services_.files.Stamp(page_file(before.size() + 1))) {
    before.push_back(*stamp);
  }

  const CaptureResult capture = RunAndCapture({command->arguments, command->environment});
  // Ghostscript can end with 0 without writing anything (an empty or cut-off
  // file, an output it may not open), or with an image cut off (a full disk);
  // those are failures too.
  const bool exited_with_zero = capture.result == 1;
  bool wrote_image = false;
  std::string cut_off;
  for (int page = 1; exited_with_zero; ++page) {
    const std::optional<FileStamp> stamp = services_.files.Stamp(page_file(page));
    if (!stamp || (static_cast<std::size_t>(page) <= before.size() && *stamp == before[page - 1])) {
      break;  // the last page this run wrote was the one before
    }
    wrote_image = true;
    const std::string file = page_file(page);
    const ReadBytes read = [&](std::uint64_t offset, std::size_t length) {
      const Result<std::string> bytes = services_.files.ReadAt(file, offset, length);
      return bytes.ok() ? *bytes : std::string();
    };
    if (!ImageLooksComplete(Options.Format, static_cast<std::uint64_t>(stamp->size), read)) {
      cut_off = file;
      break;
    }
  }
  return AppendRunBlock(report,
                        {input, exited_with_zero, capture.text.view(), wrote_image, cut_off},
                        Options.NoWarn, texts);
}

int ConversionJob::ConvertAll() {
  bool batch_result = true;
  ProgressWindow progress(services_.windows);
  ReportDialog report_dialog(services_.windows);
  std::string& report = report_dialog.ReportText;
  const ReportTexts texts = ReportTexts::ForSystem();
  const int file_count = Options.GetFileCount();

  // Without windows there is nothing to pump, and no reason to start Qt.
  std::unique_ptr<MessageQueue> queue;
  if (!Options.Quiet) {
    queue = services_.windows.OpenBatchQueue();
    queue_ = queue.get();
    progress.CreateOnDesktop();
    progress.ShowWindow(true);
    PumpPendingMessages();
  }

  if (Options.Output != SameFolderMarker) {
    // Not checked: the runs that follow fail and say why.
    services_.files.CreateDirectories(OutputFolderFor(Options, "", services_.paths));
  }

  for (int index = 0; index < file_count; ++index) {
    const std::string& input = *Options.GetFile(index);
    if (Status length = CheckInputLength(input, services_.paths); !input.empty() && !length.ok()) {
      // A name no file can have: said so, and a failure, not a missing file.
      AppendBlock(report, input, texts.error_header, Utf8ToSystem(length.reason()) + "\n");
      batch_result = false;
      continue;
    }
    if (input.empty() || !services_.files.Exists(input) || services_.files.IsDirectory(input)) {
      // Not converted and not a failure of the batch, but always reported.
      AppendBlock(report, input, texts.error_header, texts.missing_body);
      continue;
    }
    batch_result = ConvertOne(input, texts, report) && batch_result;
  }

  if (ContainsAtCharacterBoundary(report, kDamagedPageSentence, services_.code_page)) {
    batch_result = false;
  }

  if (!Options.Quiet) {
    progress.ShowWindow(false);
    progress.DestroyWindow();
    // The conversions are over: close and quit requests held meanwhile go
    // through now, and the report's own window closes as it should.
    queue_ = nullptr;
    queue.reset();
    if (!report.empty()) {
      report = WithCrLf(report);
      report_dialog.DoModal();
    }
  }

  if (!Options.LogPath.empty()) {
    // A log that cannot be opened is skipped without a word, as is a failed write.
    services_.files.AppendLocked(Options.LogPath, {services_.command_line_text, "\r\n", report});
  }
  return batch_result ? 1 : 0;
}

}  // namespace pagelark
