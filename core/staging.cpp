#include "core/staging.h"

#include "core/image_check.h"

namespace pagelark {

namespace {

// Hidden, and marked as ours for whoever finds one a killed run left.
constexpr const char* kStagingPrefix = ".pagelark-";

}  // namespace

Result<StagingFolder> StagingFolder::Make(FileSystem& files, const std::string& output_folder,
                                          PathStyle style) {
  Result<std::string> made = files.MakeUniqueFolder(output_folder, kStagingPrefix);
  if (!made.ok()) return made.status();
  StagingFolder staging(files, std::move(made).value());
  if (Status temporary =
          files.EnsurePrivateFolder(JoinPath(style, staging.path(), kStagedTemporaryFolder));
      !temporary.ok()) {
    return temporary;
  }
  return staging;
}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : files_(other.files_), path_(std::move(other.path_)) {
  other.path_.clear();
}

StagingFolder::~StagingFolder() {
  if (!path_.empty()) files_->RemoveTree(path_);
}

Published PublishPages(FileSystem& files, const StagingFolder& staging,
                       const GhostscriptCommand& command, std::int32_t format, PathStyle style) {
  Published published;
  for (int page = 1;; ++page) {
    const std::string staged = JoinPath(style, staging.path(), command.StagedPage(page));
    const std::optional<FileStamp> stamp = files.Stamp(staged);
    if (!stamp) break;
    published.any_page = true;
    const ReadBytes read = [&](std::uint64_t offset, std::size_t length) {
      const Result<std::string> bytes = files.ReadAt(staged, offset, length);
      return bytes.ok() ? *bytes : std::string();
    };
    const std::string final_name = command.PageFile(page, style);
    if (!ImageLooksComplete(format, static_cast<std::uint64_t>(stamp->size), read)) {
      published.cut_off = final_name;
      break;
    }
    if (Status moved = files.Rename(staged, final_name); !moved.ok()) {
      published.not_placed = final_name + ": " + moved.reason();
      break;
    }
  }
  return published;
}

}  // namespace pagelark
