// The output folders of a batch, each held from the first time an input
// names it: every run into it reaches it through that hold, never by its
// path again. Holding one for the first time also takes away what runs
// killed earlier left in it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/status.h"
#include "platform/file_system.h"

namespace pagelark {

class OutputFolders {
 public:
  explicit OutputFolders(FileSystem& files) : files_(files) {}

  // The folder at path, held; the reason when it cannot be.
  Result<std::shared_ptr<const HeldFolder>> Hold(const std::string& path);

 private:
  FileSystem& files_;
  // Held while a run into it is prepared or under way, not for the whole
  // batch: a batch over many folders keeps few descriptors.
  std::map<std::string, std::weak_ptr<const HeldFolder>> by_path_;
  std::set<std::string> cleaned_;  // identities
};

}  // namespace pagelark
