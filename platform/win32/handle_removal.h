// Deleting files and folders through handles, by names inside an open
// folder: a junction or a link met on the way is deleted itself, never
// followed, and a file or folder being deleted cannot be swapped for
// another between its check and its deletion.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/status.h"
#include "platform/win32/unique_handle.h"

namespace pagelark::win32 {

struct FolderEntry {
  std::wstring name;
  DWORD attributes = 0;
};

// The entries of the open folder ("." and ".." left out), listed through a
// handle of their own; the last error is set when the list cannot be read.
bool ListEntries(HANDLE folder, std::vector<FolderEntry>& entries);

// Deletes everything inside the open folder.
Status EmptyFolder(HANDLE folder, const std::string& shown);

// Marks the open file or empty folder (held with DELETE and
// FILE_WRITE_ATTRIBUTES) to be deleted when its last handle closes, read
// only or not; 0, or the error.
DWORD DeleteOpen(HANDLE entry, DWORD attributes);

// Opens name inside the folder to delete it, without delete sharing. With
// wait, one that another holds without delete sharing is waited for, up to
// two seconds: under Wine a folder that was a child's current folder stays
// so for some 40 ms after the child has ended, and on Windows a scanner
// may have a new file open.
UniqueHandle OpenToDelete(HANDLE folder, const std::wstring& name, ULONG options, bool wait,
                          ACCESS_MASK more_access = 0);

}  // namespace pagelark::win32
