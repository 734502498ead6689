// Who may use the program's files and folders: the access list of its
// private folders, the checks that a folder is this user's own and closed
// to others, and the list a file moved into another folder takes there.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace pagelark::win32 {

// A security descriptor owned by this user that gives this user alone full
// control, passed on to what is made inside and not inherited from above.
class PrivateAccess {
 public:
  // Null when this user's identity or the list cannot be had; the thread's
  // last error says why.
  static std::unique_ptr<PrivateAccess> ForCurrentUser();
  ~PrivateAccess();
  PrivateAccess(const PrivateAccess&) = delete;
  PrivateAccess& operator=(const PrivateAccess&) = delete;

  SECURITY_DESCRIPTOR* descriptor() { return &descriptor_; }

 private:
  PrivateAccess() = default;
  std::unique_ptr<BYTE[]> user_;
  PACL list_ = nullptr;
  SECURITY_DESCRIPTOR descriptor_ = {};
};

// Makes the folder with PrivateAccess's list; 0, or the error.
DWORD CreatePrivateDirectory(const std::wstring& path);

bool OwnedByCurrentUser(const std::wstring& path);

// The open folder (held with READ_CONTROL) is this user's, and its list
// lets nobody else in: every entry that allows is this user's or the
// system account's, which may enter any folder anyway.
bool IsPrivateToCurrentUser(HANDLE folder);

// The file's list made that of its folder: its own entries dropped, the
// folder's inheritable ones applied. Where the folder passes on none, the
// file keeps what it had rather than being closed to everyone. By path, or
// through a handle held with READ_CONTROL and WRITE_DAC.
void InheritFolderAccess(const std::wstring& path);
void InheritFolderAccess(HANDLE file);

}  // namespace pagelark::win32
