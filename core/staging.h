// The run's staging folder: made fresh inside the output folder (the same
// disk, so that a rename is atomic), private, with a temporary folder for
// Ghostscript inside; removed, with whatever is left in it, when the run is
// over, on every path. Whole pages are renamed from it to their final names.
#pragma once

#include <cstdint>
#include <string>

#include "base/status.h"
#include "core/ghostscript_command.h"
#include "platform/file_system.h"

namespace pagelark {

class StagingFolder {
 public:
  // A new staging folder inside output_folder, or the reason there is none.
  static Result<StagingFolder> Make(FileSystem& files, const std::string& output_folder,
                                    PathStyle style);
  StagingFolder(StagingFolder&& other) noexcept;
  StagingFolder& operator=(StagingFolder&&) = delete;
  ~StagingFolder();

  const std::string& path() const { return path_; }

 private:
  StagingFolder(FileSystem& files, std::string path) : files_(&files), path_(std::move(path)) {}

  FileSystem* files_;
  std::string path_;
};

// What publishing a run's pages gave.
struct Published {
  bool any_page = false;   // the run wrote at least one page
  std::string cut_off;     // the final name of a page written only in part
  std::string not_placed;  // a whole page that could not be put in place, and why
};

// Renames each whole page the run staged, from the first, to its final name
// (replacing whatever is there, a link too, never writing through it); stops
// at the first page missing, cut off, or that cannot be placed, which is not
// published.
Published PublishPages(FileSystem& files, const StagingFolder& staging,
                       const GhostscriptCommand& command, std::int32_t format, PathStyle style);

}  // namespace pagelark
