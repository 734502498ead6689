// Files opened, made and renamed relative to a folder's handle. The Win32
// calls take whole paths, which are looked up again from the top each time;
// the native calls of ntdll (found at run time, as it is no import of the
// program's) take a folder's handle and a name inside it.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/unique_handle.h"

namespace pagelark::win32 {

struct RelativeOpen {
  ACCESS_MASK access = 0;
  ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  ULONG disposition = 1;  // FILE_OPEN; FILE_CREATE (2) makes it, failing on one there
  ULONG options = 0;      // FILE_DIRECTORY_FILE, FILE_NON_DIRECTORY_FILE
  // The access list of one that is made; null for what it inherits.
  SECURITY_DESCRIPTOR* security = nullptr;
};

// Opens or makes name inside the folder, a reparse point at the name as
// itself (a junction or a link is never followed); an empty name opens the
// folder itself again. Null, with the thread's last error set, on failure.
UniqueHandle OpenRelative(HANDLE folder, const std::wstring& name, const RelativeOpen& how);

// Moves the open file to name inside to_folder, at once, replacing a file
// or a link there (never writing through it); 0, or the Win32 error.
DWORD RenameRelative(HANDLE file, HANDLE to_folder, const std::wstring& name);

}  // namespace pagelark::win32
