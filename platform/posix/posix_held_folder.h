// A folder held by its descriptor, for the POSIX file and process forms.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/file_system.h"
#include "platform/posix/unique_fd.h"

namespace pagelark {

class PosixHeldFolder : public HeldFolder {
 public:
  PosixHeldFolder(UniqueFd fd, std::string path, dev_t device, ino_t inode, std::string name = "")
      : fd_(std::move(fd)),
        path_(std::move(path)),
        name_(std::move(name)),
        device_(device),
        inode_(inode) {}

  const std::string& path() const override { return path_; }
  std::string identity() const override {
    return std::to_string(device_) + ":" + std::to_string(inode_);
  }

  int fd() const { return fd_.get(); }
  // Its name in the folder it was made in; empty for one held by path.
  const std::string& name() const { return name_; }
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }

 private:
  UniqueFd fd_;
  std::string path_;
  std::string name_;
  dev_t device_;
  ino_t inode_;
};

// The descriptor of a folder held by the POSIX file form; -1 for another's.
int HeldFolderDescriptor(const HeldFolder& folder);

}  // namespace pagelark
