// The run's staging folder: made fresh inside the output folder (the same
// disk, so that a rename is atomic), private, with a temporary folder for
// Ghostscript inside; removed, with whatever is left in it, when the run is
// over, on every path. Whole pages are renamed from it to their final names.
// Both folders are held from the start: no step reaches them by path again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/status.h"
#include "core/ghostscript_command.h"
#include "platform/file_system.h"

namespace pagelark {

class StagingFolder {
 public:
  // A new staging folder inside the output folder, or the reason there is none.
  static Result<StagingFolder> Make(FileSystem& files, std::shared_ptr<const HeldFolder> output);
  StagingFolder(StagingFolder&& other) noexcept = default;
  StagingFolder& operator=(StagingFolder&&) = delete;
  ~StagingFolder();

  const HeldFolder& folder() const { return *folder_; }
  const HeldFolder& output() const { return *output_; }

 private:
  StagingFolder(FileSystem& files, std::shared_ptr<const HeldFolder> output,
                std::unique_ptr<HeldFolder> folder)
      : files_(&files), output_(std::move(output)), folder_(std::move(folder)) {}

  FileSystem* files_;
  std::shared_ptr<const HeldFolder> output_;
  std::unique_ptr<HeldFolder> folder_;
};

// Removes the staging folders that runs killed before they could clean up
// left in the output folder; those of runs under way stay.
void RemoveAbandonedStaging(FileSystem& files, const HeldFolder& output);

// What publishing a run's pages gave.
struct Published {
  bool any_page = false;   // the run wrote at least one page
  std::string cut_off;     // the final name of a page written only in part
  std::string not_placed;  // a whole page that could not be put in place, and why
};

// How many pages the run staged are whole, from its first on (up to its
// last page, when it has one), and whether the one after them is there but
// cut off.
struct StagedCount {
  int whole = 0;
  bool cut_off = false;
};
StagedCount CountStagedPages(FileSystem& files, const StagingFolder& staging,
                             const GhostscriptCommand& command, std::int32_t format);

// Renames each whole page the run staged, from the first (up to its last
// page, when it has one), to its final name
// (replacing whatever is there, a link too, never writing through it); stops
// at the first page missing, cut off, or that cannot be placed, which is not
// published.
Published PublishPages(FileSystem& files, const StagingFolder& staging,
                       const GhostscriptCommand& command, std::int32_t format, PathStyle style);

}  // namespace pagelark
