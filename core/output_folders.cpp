/*
 * Shares one hold among the runs into a folder, found again by path while some run still keeps it.
 * Once the last lets go, the next request opens the folder anew, but its identity stays in
 * cleaned_, so it is not cleaned again.
 */
#include "core/output_folders.h"

#include "core/staging.h"

namespace pagelark {

Result<std::shared_ptr<const HeldFolder>> OutputFolders::Hold(const std::string& path) {
  if (const auto found = by_path_.find(path); found != by_path_.end()) {
    if (std::shared_ptr<const HeldFolder> held = found->second.lock()) return held;
  }
  Result<std::unique_ptr<HeldFolder>> opened = files_.HoldFolder(path);
  if (!opened.ok()) return opened.status();
  std::shared_ptr<const HeldFolder> held = std::move(opened).value();
  // Two spellings of one folder are cleaned once.
  if (cleaned_.insert(held->identity()).second) RemoveAbandonedStaging(files_, *held);
  by_path_[path] = held;
  return held;
}

}  // namespace pagelark
