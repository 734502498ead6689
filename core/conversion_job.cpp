#include "core/conversion_job.h"

#include <map>

#include "core/ghostscript_command.h"
#include "core/report.h"
#include "core/runner.h"
#include "core/staging.h"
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
  bool interrupted_ = false;
  // Without a current folder, a relative input, or a stored relative
  // output folder, names nothing: refused instead of read against "/".
  Status ResolvableNames(const std::string& input) const {
    if (Status status = CheckResolvable(input, "入力ファイル", services_.paths); !status.ok()) {
      return status;
    }
    if (options_.Output == SameFolderMarker) return Status::Ok();
    return CheckResolvable(options_.Output, "出力先のフォルダ", services_.paths);
  }

  // The image names each input wrote, by ImageNamesKey, and that input.
  std::map<std::string, std::string> written_;

  // The output folder as the file system knows it (so that two spellings of
  // one folder are one), with the base name and extension.
  std::string ImageNamesKey(const GhostscriptCommand& command) {
    const std::optional<FileStamp> folder = services_.files.Stamp(command.output_folder);
    const std::string where =
        folder ? std::to_string(folder->device) + ":" + std::to_string(folder->inode)
               : command.output_folder;
    return where + "/" + command.base_name + command.extension;
  }
};

bool Batch::ConvertOne(const std::string& input) {
  FileSystem& files = services_.files;
  const PathStyle style = services_.paths.style;
  auto fail = [&](const std::string& body) {
    AppendBlock(report_, input, texts_.error_header, body + "\n");
    return false;
  };
  // Opened here, as the kernel resolves the name; Ghostscript reads exactly
  // this file, whatever its name's bytes.
  Result<std::unique_ptr<InheritedFile>> opened = services_.processes.OpenForChild(input);
  if (!opened.ok()) {
    return fail(opened.status().code() == kNotARegularFile
                    ? texts_.not_regular_body
                    : texts_.open_failed_body + opened.reason());
  }
  Result<GhostscriptCommand> command =
      BuildGhostscriptCommand(options_, folders_, input, (*opened)->child_name(), services_.paths);
  if (!command.ok()) return fail(Utf8ToSystem(command.reason()));
  // Images this batch wrote are never replaced by another input's.
  const std::string names = ImageNamesKey(*command);
  if (const auto earlier = written_.find(names); earlier != written_.end()) {
    return fail(texts_.same_names_body + earlier->second);
  }
  Result<StagingFolder> staging = StagingFolder::Make(files, command->output_folder, style);
  if (!staging.ok()) return fail(texts_.staging_failed_body + staging.reason());

  SpawnRequest request{command->arguments, command->environment, command->unset_prefixes,
                       staging->path(), opened->get()};
  CaptureResult capture = RunAndCapture(
      request, {services_.processes, services_.message_boxes, [this] { display_.Pump(); }});
  if (capture.interrupted) {
    interrupted_ = true;
    return false;  // nothing of an interrupted run is published
  }
  // Only whole pages reach their final names. Ghostscript can end with 0
  // without writing anything (an empty or cut-off file, an output it may not
  // open), or with a page cut off (a full disk); those are failures too.
  const Published published = PublishPages(files, *staging, *command, options_.Format, style);
  if (published.any_page) written_.emplace(names, input);
  capture.text.Truncate(RemoveProgressChatter(capture.text.data(), capture.text.size()));
  return AppendRunBlock(report_,
                        {input, capture.succeeded, capture.text.view(), published.any_page,
                         published.cut_off, published.not_placed},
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

  // A request to end the program (a closed terminal, kill) ends the run
  // under way and the batch, instead of the program in the middle of it.
  const std::unique_ptr<TerminationWatch> watch = services_.processes.WatchForTermination();
  const int count = options_.GetFileCount();
  for (int index = 0; index < count && !interrupted_; ++index) {
    if (services_.processes.TerminationRequested()) {
      interrupted_ = true;
      break;
    }
    const std::string& input = options_.Files[static_cast<std::size_t>(index)];
    display_.StartingInput(index, count, input);
    if (Status length = CheckInputLength(input, services_.paths); !input.empty() && !length.ok()) {
      // A name no file can have: said so, and a failure, not a missing file.
      AppendBlock(report_, input, texts_.error_header, Utf8ToSystem(length.reason()) + "\n");
      batch_result = false;
      continue;
    }
    const Status resolvable = ResolvableNames(input);
    if (!input.empty() && !resolvable.ok()) {
      AppendBlock(report_, input, texts_.error_header, Utf8ToSystem(resolvable.reason()) + "\n");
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
  if (interrupted_) return {false, std::move(report_), true};
  if (!options_.Quiet && !report_.empty()) {
    report_ = WithCrLf(report_);
    display_.ShowReport(report_);
  }

  if (!options_.LogPath.empty()) {
    // A log that cannot be opened is skipped without a word, as is a failed write.
    services_.files.AppendLocked(options_.LogPath, {services_.command_line_text, "\r\n", report_});
  }
  return {batch_result, std::move(report_), false};
}

}  // namespace

BatchResult ConvertAll(const ConversionJob& job, const BatchServices& services,
                       BatchDisplay& display) {
  NoBatchDisplay nothing;
  return Batch(job, services, job.Options.Quiet ? nothing : display).Run();
}

}  // namespace pagelark
