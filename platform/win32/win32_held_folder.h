// A folder held by its handle, for the Win32 file and process forms.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/win32/file_handles.h"
#include "platform/win32/unique_handle.h"

namespace pagelark::win32 {

class Win32HeldFolder : public HeldFolder {
 public:
  Win32HeldFolder(UniqueHandle handle, std::string path, FileIdentity identity,
                  std::wstring name = L"")
      : handle_(std::move(handle)),
        path_(std::move(path)),
        name_(std::move(name)),
        identity_(identity) {}

  const std::string& path() const override { return path_; }
  std::string identity() const override {
    return std::to_string(identity_.volume) + ":" + std::to_string(identity_.index);
  }

  HANDLE handle() const { return handle_.get(); }
  // Its name in the folder it was made in; empty for one held by path.
  const std::wstring& name() const { return name_; }
  const FileIdentity& file_identity() const { return identity_; }
  // Lets the hold go. A made folder's own entry can only be deleted once no
  // handle that refuses delete sharing is open on it, the hold's included.
  void LetGo() const { handle_.Reset(); }

 private:
  mutable UniqueHandle handle_;
  std::string path_;
  std::wstring name_;
  FileIdentity identity_;
};

// The handle of a folder held by the Win32 file form; null for another's.
HANDLE HeldFolderHandle(const HeldFolder& folder);

}  // namespace pagelark::win32
