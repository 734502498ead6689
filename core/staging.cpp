#include "core/staging.h"

#include "core/image_check.h"

namespace pagelark {

namespace {

// Hidden, and marked as ours for whoever finds one a killed run left.
constexpr const char* kStagingPrefix = ".pagelark-";

}  // namespace

Result<StagingFolder> StagingFolder::Make(FileSystem& files,
                                          std::shared_ptr<const HeldFolder> output) {
  // The folder is made through *output before output is moved into the new object, whose share of
  // it keeps it alive for the destructor.
  Result<std::unique_ptr<HeldFolder>> made =
      files.MakeLockedFolder(*output, kStagingPrefix, kStagedTemporaryFolder);
  if (!made.ok()) return made.status();
  return StagingFolder(files, std::move(output), std::move(made).value());
}

StagingFolder::~StagingFolder() {
  // Moved from: nothing to remove. A folder that cannot be removed stays;
  // the next run here takes it away once nobody holds it.
  if (folder_) static_cast<void>(files_->RemoveMadeFolder(*output_, *folder_));
}

void RemoveAbandonedStaging(FileSystem& files, const HeldFolder& output) {
  files.RemoveAbandonedFolders(output, kStagingPrefix, kStagedTemporaryFolder);
}

namespace {

enum class StagedPage { kMissing, kCutOff, kWhole };

StagedPage LookAt(FileSystem& files, const StagingFolder& staging, const std::string& staged,
                  std::int32_t format) {
  const std::optional<FileStamp> stamp = files.StampIn(staging.folder(), staged);
  if (!stamp) return StagedPage::kMissing;
  // A failed read reaches the check as an empty string, so callers see only the check's verdict,
  // not the error.
  const ReadBytes read = [&](std::uint64_t offset, std::size_t length) {
    const Result<std::string> bytes = files.ReadAtIn(staging.folder(), staged, offset, length);
    return bytes.ok() ? *bytes : std::string();
  };
  return ImageLooksComplete(format, static_cast<std::uint64_t>(stamp->size), read)
             ? StagedPage::kWhole
             : StagedPage::kCutOff;
}

// Whether a run's page (1 for its first) is one it is to write.
bool WithinRun(const GhostscriptCommand& command, int page) {
  return command.last_page <= 0 || page <= command.last_page - command.first_page + 1;
}

}  // namespace

StagedCount CountStagedPages(FileSystem& files, const StagingFolder& staging,
                             const GhostscriptCommand& command, std::int32_t format) {
  StagedCount count;
  for (int page = 1; WithinRun(command, page); ++page) {
    const StagedPage seen = LookAt(files, staging, command.StagedPage(page), format);
    if (seen != StagedPage::kWhole) {
      count.cut_off = seen == StagedPage::kCutOff;
      return count;
    }
    ++count.whole;
  }
  return count;
}

Published PublishPages(FileSystem& files, const StagingFolder& staging,
                       const GhostscriptCommand& command, std::int32_t format, PathStyle style) {
  Published published;
  for (int page = 1; WithinRun(command, page); ++page) {
    const std::string staged = command.StagedPage(page);
    const StagedPage seen = LookAt(files, staging, staged, format);
    if (seen == StagedPage::kMissing) break;
    published.any_page = true;
    const int document_page = command.first_page + page - 1;
    if (seen == StagedPage::kCutOff) {
      published.cut_off = command.PageFile(document_page, style);
      break;
    }
    if (Status moved = files.RenameBetween(staging.folder(), staged, staging.output(),
                                           command.PageName(document_page));
        !moved.ok()) {
      published.not_placed = NamedReason(command.PageFile(document_page, style), moved.reason());
      break;
    }
  }
  return published;
}

}  // namespace pagelark
