// What the file calls do with a file once it is open, whichever way it was
// opened: by path, or by name inside a held folder.
#pragma once

#include <windows.h>
// The interface's own name, not the Win32 call.
#undef ReplaceFile

#include <cstdint>
#include <optional>
#include <string>

#include "base/status.h"
#include "platform/file_system.h"

namespace pagelark::win32 {

// Volume serial and file index: the same for every handle of one file.
struct FileIdentity {
  DWORD volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
};

// The identity and attributes of the open file; nullopt when it cannot be read.
struct HandleFacts {
  FileIdentity identity;
  DWORD attributes = 0;
  bool is_folder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool is_link() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};
std::optional<HandleFacts> FactsOf(HANDLE file);

// The path the open file or folder has now, as the system gives it
// ("\\?\C:\..."); nullopt when it cannot say.
std::optional<std::wstring> FinalPath(HANDLE file);

// The entry opened as name inside the open folder is that entry itself,
// no junction or link, nor what one points to: its attributes show no
// reparse point (Windows opens one as itself) and its path is the folder's
// and the name (Wine 8 follows a Unix link even when asked not to, and
// gives the handle the path of what it found).
bool IsEntryItself(HANDLE folder, const std::wstring& name, HANDLE entry);

// Identity, size and times of the open file (held with FILE_READ_ATTRIBUTES).
std::optional<FileStamp> StampOf(HANDLE file);

// Up to length bytes at offset of the open file; fewer at its end.
Result<std::string> ReadAt(HANDLE file, std::uint64_t offset, std::size_t length,
                           const std::string& shown);

}  // namespace pagelark::win32
