#include "core/conversion_job.h"

#include "core/ghostscript_command.h"
#include "core/image_check.h"
#include "core/report.h"
#include "core/runner.h"
#include "ghostscript/progress_chatter.h"
#include "platform/system_text.h"

namespace pagelark {

namespace {

class Batch {
 public:
  Batch(const ConversionJob& job, const BatchServices& services, BatchDisplay& display)
      : options_(job.Options),
        folders_(job.Folders),
        services_(services),
        display_(display),
        texts_(ReportTexts::ForSystem()) {}

  BatchResult Run();

 private:
  // Converts one input that exists and appends its block; false on failure.
  bool ConvertOne(const std::string& input);

  const ConversionOptions& options_;
  const GhostscriptFolders& folders_;
  const BatchServices& services_;
  BatchDisplay& display_;
  const ReportTexts texts_;
  std::string report_;
};

bool Batch::ConvertOne(const std::string& input) {
  FileSystem& files = services_.files;
  const PathStyle style = services_.paths.style;
  Result<GhostscriptCommand> command =
      BuildGhostscriptCommand(options_, folders_, input, services_.paths);
  if (!command.ok()) {
    AppendBlock(report_, input, texts_.error_header, Utf8ToSystem(command.reason()) + "\n");
    return false;
  }
  // The page images already there, to tell them from the ones this run writes.
  auto page_file = [&](int page) { return command->PageFile(page, style); };
  std::vector<FileStamp> before;
  while (const std::optional<FileStamp> stamp = files.Stamp(page_file(before.size() + 1))) {
    before.push_back(*stamp);
  }

  CaptureResult capture =
      RunAndCapture({command->arguments, command->environment},
                    {services_.processes, services_.message_boxes, [this] { display_.Pump(); }});
  // Ghostscript can end with 0 without writing anything (an empty or cut-off
  // file, an output it may not open), or with an image cut off (a full disk);
  // those are failures too.
  const bool exited_with_zero = capture.succeeded;
  bool wrote_image = false;
  std::string cut_off;
  for (int page = 1; exited_with_zero; ++page) {
    const std::optional<FileStamp> stamp = files.Stamp(page_file(page));
    if (!stamp || (static_cast<std::size_t>(page) <= before.size() && *stamp == before[page - 1])) {
      break;  // the last page this run wrote was the one before
    }
    wrote_image = true;
    const std::string file = page_file(page);
    const ReadBytes read = [&](std::uint64_t offset, std::size_t length) {
      const Result<std::string> bytes = files.ReadAt(file, offset, length);
      return bytes.ok() ? *bytes : std::string();
    };
    if (!ImageLooksComplete(options_.Format, static_cast<std::uint64_t>(stamp->size), read)) {
      cut_off = file;
      break;
    }
  }
  capture.text.Truncate(RemoveProgressChatter(capture.text.data(), capture.text.size()));
  return AppendRunBlock(report_,
                        {input, exited_with_zero, capture.text.view(), wrote_image, cut_off},
                        options_.NoWarn, texts_);
}

BatchResult Batch::Run() {
  bool batch_result = true;
  display_.ShowProgress();
  display_.Pump();  // painted before the first run

  if (options_.Output != SameFolderMarker) {
    // Not checked: the runs that follow fail and say why.
    services_.files.CreateDirectories(OutputFolderFor(options_, "", services_.paths));
  }

  const int count = options_.GetFileCount();
  for (int index = 0; index < count; ++index) {
    const std::string& input = options_.Files[static_cast<std::size_t>(index)];
    display_.StartingInput(index, count, input);
    if (Status length = CheckInputLength(input, services_.paths); !input.empty() && !length.ok()) {
      // A name no file can have: said so, and a failure, not a missing file.
      AppendBlock(report_, input, texts_.error_header, Utf8ToSystem(length.reason()) + "\n");
      batch_result = false;
      continue;
    }
    if (input.empty() || !services_.files.Exists(input) || services_.files.IsDirectory(input)) {
      // Not converted and not a failure of the batch, but always reported.
      AppendBlock(report_, input, texts_.error_header, texts_.missing_body);
      continue;
    }
    batch_result = ConvertOne(input) && batch_result;
  }

  if (ReportsDamage(report_, services_.code_page)) batch_result = false;

  // The conversions are over: close and quit requests held meanwhile go
  // through now, and the report's own window closes as it should.
  display_.HideProgress();
  if (!options_.Quiet && !report_.empty()) {
    report_ = WithCrLf(report_);
    display_.ShowReport(report_);
  }

  if (!options_.LogPath.empty()) {
    // A log that cannot be opened is skipped without a word, as is a failed write.
    services_.files.AppendLocked(options_.LogPath, {services_.command_line_text, "\r\n", report_});
  }
  return {batch_result, std::move(report_)};
}

}  // namespace

BatchResult ConvertAll(const ConversionJob& job, const BatchServices& services,
                       BatchDisplay& display) {
  NoBatchDisplay nothing;
  return Batch(job, services, job.Options.Quiet ? nothing : display).Run();
}

}  // namespace pagelark
