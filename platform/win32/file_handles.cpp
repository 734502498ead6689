#include "platform/win32/file_handles.h"

#include <algorithm>

#include "platform/system_text.h"
#include "platform/win32/wide_text.h"

namespace pagelark::win32 {

namespace {

std::int64_t FileTimeNs(const LARGE_INTEGER& time) { return time.QuadPart * 100; }

}  // namespace

std::optional<HandleFacts> FactsOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(file, &information)) return std::nullopt;
  HandleFacts facts;
  facts.identity.volume = information.dwVolumeSerialNumber;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 2 give 0x100000002.
  facts.identity.index =
      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  facts.attributes = information.dwFileAttributes;
  return facts;
}

std::optional<std::wstring> FinalPath(HANDLE file) {
  std::wstring path(MAX_PATH + 1, L'\0');
  for (;;) {
    // On success the length leaves out the terminator; when the buffer is too small it includes
    // it. A 300-character path first returns 301 against 261, the buffer grows to 302, and the
    // next call returns 300. The loop also copes with a path that grows between calls.
    const DWORD length = ::GetFinalPathNameByHandleW(
        file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

bool IsEntryItself(HANDLE folder, const std::wstring& name, HANDLE entry) {
  const std::optional<HandleFacts> facts = FactsOf(entry);
  if (!facts || facts->is_link()) return false;
  const std::optional<std::wstring> folder_path = FinalPath(folder);
  const std::optional<std::wstring> entry_path = FinalPath(entry);
  if (!folder_path || !entry_path || folder_path->empty()) return false;
  const std::wstring expected = *folder_path + (folder_path->back() == L'\\' ? L"" : L"\\") + name;
  // Names compare without case, as the file system compares them.
  return ::CompareStringOrdinal(expected.c_str(), static_cast<int>(expected.size()),
                                entry_path->c_str(), static_cast<int>(entry_path->size()),
                                TRUE) == CSTR_EQUAL;
}

std::optional<FileStamp> StampOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  // The second query is needed for ChangeTime, which the first structure lacks. Both must succeed,
  // so a stamp is never half filled.
  FILE_BASIC_INFO basic;
  if (!::GetFileInformationByHandle(file, &information) ||
      !::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
    return std::nullopt;
  }
  FileStamp stamp;
  stamp.device = information.dwVolumeSerialNumber;
  stamp.inode = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  stamp.size = static_cast<std::int64_t>((std::uint64_t{information.nFileSizeHigh} << 32) |
                                         information.nFileSizeLow);
  stamp.modified_ns = FileTimeNs(basic.LastWriteTime);
  stamp.changed_ns = FileTimeNs(basic.ChangeTime);
  return stamp;
}

Result<std::string> ReadAt(HANDLE file, std::uint64_t offset, std::size_t length,
                           const std::string& shown) {
  std::string bytes(std::min<std::size_t>(length, 1 << 20), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at = {};
    const std::uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD read = 0;
    if (!::ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read,
                    &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return Status::Error(LastErrorReason("読めません", shown));
    }
    if (read == 0) break;
    done += read;
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace pagelark::win32
