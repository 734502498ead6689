#include "core/staging.h"

#include "core/image_check.h"

namespace pagelark {

namespace {

// Hidden, and marked as ours for whoever finds one a killed run left.
constexpr const char* kStagingPrefix = ".pagelark-";

}  // namespace

Result<StagingFolder> StagingFolder::Make(FileSystem& files,
                                          std::shared_ptr<const HeldFolder> output) {
  Result<std::unique_ptr<HeldFolder>> made =
      files.MakeLockedFolder(*output, kStagingPrefix, kStagedTemporaryFolder);
  if (!made.ok()) return made.status();
  return StagingFolder(files, std::move(output), std::move(made).value());
}

StagingFolder::~StagingFolder() {
  // Moved from: nothing to remove. A folder that cannot be removed stays;
  // the next run here takes it away once nobody holds it.
  if (folder_) files_->RemoveMadeFolder(*output_, *folder_);
}

void RemoveAbandonedStaging(FileSystem& files, const HeldFolder& output) {
  files.RemoveAbandonedFolders(output, kStagingPrefix, kStagedTemporaryFolder);
}

Published PublishPages(FileSystem& files, const StagingFolder& staging,
                       const GhostscriptCommand& command, std::int32_t format, PathStyle style) {
  Published published;
  for (int page = 1;; ++page) {
    const std::string staged = command.StagedPage(page);
    const std::optional<FileStamp> stamp = files.StampIn(staging.folder(), staged);
    if (!stamp) break;
    published.any_page = true;
    const ReadBytes read = [&](std::uint64_t offset, std::size_t length) {
      const Result<std::string> bytes = files.ReadAtIn(staging.folder(), staged, offset, length);
      return bytes.ok() ? *bytes : std::string();
    };
    const std::string final_path = command.PageFile(page, style);
    if (!ImageLooksComplete(format, static_cast<std::uint64_t>(stamp->size), read)) {
      published.cut_off = final_path;
      break;
    }
    if (Status moved =
            files.RenameBetween(staging.folder(), staged, staging.output(), command.PageName(page));
        !moved.ok()) {
      published.not_placed = final_path + ": " + moved.reason();
      break;
    }
  }
  return published;
}

}  // namespace pagelark
