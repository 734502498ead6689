#include "platform/win32/win32_file_system.h"

#include <windows.h>
// The interface's own name, not the Win32 call.
#undef ReplaceFile

#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/path_rules.h"
#include "platform/system_text.h"
#include "platform/win32/access_lists.h"
#include "platform/win32/error_kind.h"
#include "platform/win32/file_handles.h"
#include "platform/win32/random_suffix.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wait_while_held.h"
#include "platform/win32/wide_text.h"

namespace pagelark::win32 {

Result<std::wstring> WidePath(const std::string& path) {
  if (path.empty()) return Status::Error(Utf8ToSystem("パスが空です"));
  std::optional<std::wstring> wide = SystemToWide(path);
  if (!wide) return Status::Error(path + Utf8ToSystem(": 現在のコードページで表せない名前です"));
  return WithBackslashes(*std::move(wide));
}

namespace {

// Lets others read, write, rename and delete the file while a handle opened here exists, so a slow
// read or a held lock does not by itself stop them from opening it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A path that does not convert gives the same value as one that is not there, so callers have one
// failure to test. GetFileAttributesW describes a link itself and not its target: Exists is true
// for a link whose target is gone.
DWORD Attributes(const std::string& path) {
  const Result<std::wstring> wide = WidePath(path);
  return wide.ok() ? ::GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
}

Status WriteAll(HANDLE file, const char* bytes, std::size_t size, const std::string& path) {
  std::size_t done = 0;
  while (done < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1 << 20));
    DWORD written = 0;
    if (!::WriteFile(file, bytes + done, chunk, &written, nullptr) || written == 0) {
      return Status::Error(LastErrorReason("書き込めません", path));
    }
    done += written;
  }
  return Status::Ok();
}

// Removes a file or an empty folder, waiting for one that is still held for
// a moment (or not yet empty: an entry deleted while another had it open
// goes when that one closes it).
bool RemoveWaiting(const std::wstring& path, bool folder) {
  return RetryWhileHeld(
             [&] {
               // The error is read right after the call, and success is turned into 0, because
               // GetLastError means nothing after a call that succeeded.
               const BOOL removed =
                   folder ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str());
               return removed ? DWORD{0} : ::GetLastError();
             },
             {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED, ERROR_DIR_NOT_EMPTY}) == 0;
}

Status RemoveInside(const std::wstring& folder, const std::string& shown) {
  WIN32_FIND_DATAW found;
  const std::wstring pattern = folder + L"\\*";
  HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return Status::Error(LastErrorReason("中身を一覧できません", shown));
  Status status = Status::Ok();
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    const std::string shown_path = shown + "\\" + WideToSystemLossy(name);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
      ::SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
    }
    const bool directory = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    // A junction or link inside is removed itself, never followed.
    const bool link = found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if (directory && !link) {
      Status inner = RemoveInside(path, shown_path);
      if (!inner.ok() && status.ok()) status = inner;
    }
    if (!RemoveWaiting(path, directory) && status.ok()) {
      status = Status::Error(LastErrorReason("削除できません", shown_path));
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return status;
}

// MoveFileEx; a reader that has the file at the destination open without
// delete sharing (the C runtime's fopen, a viewer) holds it off for a moment.
Status MoveReplacing(const std::wstring& from, const std::wstring& to, DWORD flags,
                     const std::string& shown) {
  const DWORD error = RetryWhileHeld([&] {
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | flags)
               ? DWORD{0}
               : ::GetLastError();
  });
  return error == 0 ? Status::Ok()
                    : Status::Error(ErrorReason(error, "名前を変えられません", shown));
}

// The reparse data of a symbolic link or a junction, as FSCTL_GET_REPARSE_POINT
// gives it (the layout Windows documents as REPARSE_DATA_BUFFER).
struct LinkReparseData {
  // These fields take 16 bytes without padding, and LinkTarget relies on that: the names start at
  // byte 16 for a junction and at byte 20 for a symbolic link, which has four bytes of flags in
  // between. Offsets and lengths are in bytes, not characters.
  DWORD tag;
  WORD data_length;
  WORD reserved;
  WORD substitute_offset;
  WORD substitute_length;
  WORD print_offset;
  WORD print_length;
};
constexpr ULONG kSymbolicLinkRelative = 1;  // SYMLINK_FLAG_RELATIVE

// Where the link at path points, as written in it; nullopt when path is no
// symbolic link or junction.
std::optional<std::wstring> LinkTarget(const std::wstring& path) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens the link and not what it points to;
  // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder, which a junction is.
  UniqueHandle link(
      ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!link.valid()) return std::nullopt;
  std::vector<BYTE> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD size = 0;
  // An ordinary file or folder has no reparse data, so the request fails and the path counts as no
  // link.
  if (!::DeviceIoControl(link.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                         static_cast<DWORD>(data.size()), &size, nullptr) ||
      size < sizeof(LinkReparseData)) {
    return std::nullopt;
  }
  LinkReparseData header;
  std::memcpy(&header, data.data(), sizeof header);
  std::size_t names_at = sizeof header;
  ULONG flags = 0;
  if (header.tag == IO_REPARSE_TAG_SYMLINK) {
    std::memcpy(&flags, data.data() + names_at, sizeof flags);
    names_at += sizeof flags;
  } else if (header.tag != IO_REPARSE_TAG_MOUNT_POINT) {
    return std::nullopt;
  }
  // Both names lie in one area after the header. A range that runs past the bytes received gives
  // an empty name, which is then handled like a missing one.
  auto name = [&](WORD offset, WORD length) {
    if (names_at + offset + length > size) return std::wstring();
    std::wstring text(length / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), data.data() + names_at + offset, length);
    return text;
  };
  std::wstring target = name(header.print_offset, header.print_length);
  if (target.empty()) {
    target = name(header.substitute_offset, header.substitute_length);
    if (target.rfind(L"\\??\\", 0) == 0) target.erase(0, 4);
  }
  if (target.empty()) return std::nullopt;
  // A relative target counts from the folder the link is in, not from the current folder:
  // "C:\a\link" pointing to "b" gives "C:\a\b". Any ".." in the target stays in the text.
  if (flags & kSymbolicLinkRelative) {
    const std::size_t slash = path.find_last_of(L'\\');
    target = (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + target;
  }
  return target;
}

// Owns the open file and at most one lock on its byte 0. held_ follows the result of the last lock
// call, so Unlock can be called at any time and does nothing when no lock is held. Windows allows
// a lock past the end of a file, so an empty file will do.
class Win32FileLock : public FileLock {
 public:
  explicit Win32FileLock(UniqueHandle file) : file_(std::move(file)) {}
  ~Win32FileLock() override { Unlock(); }

  // Windows cannot turn a shared lock into an exclusive one: the shared one
  // is let go first, as the interface allows.
  bool TryMakeExclusive() override {
    // If the exclusive lock is then refused, nothing is held any more, the shared lock included. A
    // caller that gets false must not go on as a shared holder.
    Unlock();
    OVERLAPPED at = {};
    held_ = ::LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                         &at) != 0;
    return held_;
  }

  // Waits until the lock is free, since LOCKFILE_FAIL_IMMEDIATELY is not given; TryMakeExclusive
  // returns at once instead. Meant for an object that holds nothing yet.
  bool Take(bool exclusive) {
    OVERLAPPED at = {};
    held_ = ::LockFileEx(file_.get(), exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &at) != 0;
    return held_;
  }

 private:
  void Unlock() {
    if (!held_) return;
    OVERLAPPED at = {};
    ::UnlockFileEx(file_.get(), 0, 1, 0, &at);
    held_ = false;
  }

  // Closed after the destructor's body has run, so Unlock still has an open handle. Closing alone
  // would release the lock too, but Windows does not say how soon.
  UniqueHandle file_;
  bool held_ = false;
};

}  // namespace

bool Win32FileSystem::Exists(const std::string& path) {
  return Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool Win32FileSystem::IsDirectory(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Opens the path, unlike IsDirectory, because attributes alone describe a link and not its target,
// and do not tell a disk file from a device. The checks run left to right: information is filled
// only once the third has succeeded.
bool Win32FileSystem::IsRegularFile(const std::string& path) {
  const Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return false;
  UniqueHandle file(::CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION information;
  return file.valid() && ::GetFileType(file.get()) == FILE_TYPE_DISK &&
         ::GetFileInformationByHandle(file.get(), &information) &&
         !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

Status Win32FileSystem::CreateDirectories(const std::string& path) {
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  // Every folder along the path after its root ("C:\", "\\server\share\").
  std::size_t start = 0;
  if (wide->size() >= 2 && (*wide)[1] == L':') {
    start = 2;
  } else if (wide->rfind(L"\\\\", 0) == 0) {
    const std::size_t server_end = wide->find(L'\\', 2);
    start = server_end == std::wstring::npos ? wide->size() : wide->find(L'\\', server_end + 1);
    if (start == std::wstring::npos) start = wide->size();
  }
  for (std::size_t at = wide->find(L'\\', start + 1);; at = wide->find(L'\\', at + 1)) {
    const std::wstring prefix = wide->substr(0, at);
    if (!prefix.empty() && prefix.back() != L':' && !::CreateDirectoryW(prefix.c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_ACCESS_DENIED) {
      return Status::Error(LastErrorReason("フォルダを作成できません", WideToSystemLossy(prefix)));
    }
    if (at == std::wstring::npos) break;
  }
  return IsDirectory(path) ? Status::Ok()
                           : Status::Error(path + Utf8ToSystem(": フォルダではありません"));
}

std::optional<FileStamp> Win32FileSystem::Stamp(const std::string& path) {
  const Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return std::nullopt;
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be stamped as well; a link is followed to its target.
  UniqueHandle file(::CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return std::nullopt;
  return StampOf(file.get());
}

Status Win32FileSystem::AppendLocked(const std::string& path,
                                     const std::vector<std::string_view>& pieces) {
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  UniqueHandle file(::CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return Status::Error(LastErrorReason("開けません", path));
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    // A pipe or a device (NUL, a console): written to as it is, with no
    // range to lock and nothing to take back.
    for (std::string_view piece : pieces) {
      if (Status written = WriteAll(file.get(), piece.data(), piece.size(), path); !written.ok()) {
        return written;
      }
    }
    return Status::Ok();
  }
  // The whole range past any size a log reaches: the appenders of all
  // processes take turns here.
  OVERLAPPED whole = {};
  if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    return Status::Error(LastErrorReason("ロックできません", path));
  }
  LARGE_INTEGER before = {};
  LARGE_INTEGER zero = {};
  Status status = Status::Ok();
  if (!::SetFilePointerEx(file.get(), zero, &before, FILE_END)) {
    status = Status::Error(LastErrorReason("読み書きの位置を移せません", path));
  }
  for (std::string_view piece : pieces) {
    if (!status.ok()) break;
    status = WriteAll(file.get(), piece.data(), piece.size(), path);
    if (!status.ok()) {
      // A full disk: no half record stays behind.
      ::SetFilePointerEx(file.get(), before, nullptr, FILE_BEGIN);
      ::SetEndOfFile(file.get());
    }
  }
  OVERLAPPED unlock = {};
  ::UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &unlock);
  return status;
}

Result<std::string> Win32FileSystem::CurrentDirectory() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  if (length == 0) return Status::Error(LastErrorReason("カレントフォルダを得られません"));
  buffer.resize(length);
  std::optional<std::string> folder = WideToSystem(buffer);
  if (!folder)
    return Status::Error(Utf8ToSystem("カレントフォルダの名前を現在のコードページで表せません"));
  return *std::move(folder);
}

Result<std::string> Win32FileSystem::ReadFile(const std::string& path, std::size_t limit) {
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Status::Error(path + Utf8ToSystem(": 通常のファイルではありません"),
                         ErrorKind::kNotRegularFile);
  }
  UniqueHandle file(::CreateFileW(wide->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = ::GetLastError();
    return Status::Error(ErrorReason(error, "開けません", path), KindOf(error), error);
  }
  LARGE_INTEGER size = {};
  if (::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.get(), &size)) {
    return Status::Error(path + Utf8ToSystem(": 通常のファイルではありません"),
                         ErrorKind::kNotRegularFile);
  }
  const std::string too_large = path + Utf8ToSystem(": ") + std::to_string(limit) +
                                Utf8ToSystem(" バイトより大きいファイルです");
  if (static_cast<std::uint64_t>(size.QuadPart) > limit) {
    return Status::Error(too_large, ErrorKind::kNotRegularFile);
  }
  std::string content;
  std::string chunk(65536, '\0');
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr)) {
      return Status::Error(LastErrorReason("読めません", path));
    }
    if (read == 0) return content;
    content.append(chunk, 0, read);
    if (content.size() > limit) return Status::Error(too_large, ErrorKind::kNotRegularFile);
  }
}

// Follows links at the end of the path only; a link among its parent folders stays as written.
// Where a step cannot go on, the path reached so far is returned, so the result may itself still
// be a link.
std::string Win32FileSystem::ResolveLinks(const std::string& path) {
  std::string resolved = path;
  // As many reparse points as Windows follows in one name.
  for (int hop = 0; hop < 63; ++hop) {
    const Result<std::wstring> wide = WidePath(resolved);
    if (!wide.ok()) return resolved;
    const std::optional<std::wstring> target = LinkTarget(*wide);
    if (!target) return resolved;
    const std::optional<std::string> narrow = WideToSystem(*target);
    if (!narrow) return resolved;
    resolved = *narrow;
  }
  return resolved;
}

Result<std::string> Win32FileSystem::ReadAt(const std::string& path, std::uint64_t offset,
                                            std::size_t length) {
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  UniqueHandle file(::CreateFileW(wide->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return Status::Error(LastErrorReason("開けません", path));
  return win32::ReadAt(file.get(), offset, length, path);
}

namespace {

// Through a temporary file beside path and a move over it; flushed to the
// disk before the move, and the move written through, when durable.
Status ReplaceThroughMove(const std::string& path, const std::string& bytes, bool durable) {
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  // A temporary name of six characters behind the path and a dot, as on POSIX.
  std::wstring temporary;
  UniqueHandle file;
  for (unsigned attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
    wchar_t suffix[8];
    const unsigned long noise =
        (::GetTickCount() ^ (::GetCurrentProcessId() << 12)) + attempt * 7919u;
    swprintf(suffix, 8, L"%06lx", noise & 0xFFFFFF);
    temporary = *wide + L"." + suffix;
    file.Reset(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  const std::string shown = WideToSystemLossy(temporary);
  if (!file.valid()) return Status::Error(LastErrorReason("作成できません", shown));
  Status written = WriteAll(file.get(), bytes.data(), bytes.size(), shown);
  if (durable && written.ok() && !::FlushFileBuffers(file.get())) {
    written = Status::Error(LastErrorReason("ディスクに書き出せません", shown));
  }
  file.Reset();
  if (written.ok()) {
    written = MoveReplacing(temporary, *wide, durable ? MOVEFILE_WRITE_THROUGH : 0, path);
    if (written.ok()) return written;
  }
  ::DeleteFileW(temporary.c_str());
  return written;
}

}  // namespace

Status Win32FileSystem::ReplaceFile(const std::string& path, const std::string& bytes,
                                    unsigned /*mode*/) {
  return ReplaceThroughMove(path, bytes, true);
}

Status Win32FileSystem::ReplaceCache(const std::string& path, const std::string& bytes,
                                     unsigned /*mode*/) {
  return ReplaceThroughMove(path, bytes, false);
}

Status Win32FileSystem::Rename(const std::string& from, const std::string& to) {
  Result<std::wstring> wide_from = WidePath(from);
  Result<std::wstring> wide_to = WidePath(to);
  if (!wide_from.ok()) return wide_from.status();
  if (!wide_to.ok()) return wide_to.status();
  // Order matters: the access list is set on the destination's name, which names the moved file
  // only after the move. ReplaceThroughMove has no such step, as its temporary file is created in
  // the destination's folder and inherits there.
  if (Status moved = MoveReplacing(*wide_from, *wide_to, 0, from); !moved.ok()) return moved;
  InheritFolderAccess(*wide_to);
  return Status::Ok();
}

// A folder that cannot be listed gives an empty list, the same as an empty folder. The order is
// that of the code-page bytes, so capitals come before small letters.
std::vector<std::string> Win32FileSystem::ListFolder(const std::string& path) {
  std::vector<std::string> names;
  const Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return names;
  WIN32_FIND_DATAW found;
  const std::wstring pattern = *wide + (wide->back() == L'\\' ? L"*" : L"\\*");
  HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // A name the code page cannot hold could not be opened again: left out.
    if (std::optional<std::string> narrow = WideToSystem(name)) names.push_back(*narrow);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

bool Win32FileSystem::IsExecutableFile(const std::string& path) {
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  std::string extension = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  // Only A to Z are folded, whatever the locale, so "SETUP.EXE" matches.
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == ".exe" || extension == ".com";
}

Result<std::string> Win32FileSystem::MakeUniqueFolder(const std::string& parent,
                                                      const std::string& prefix) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string folder =
        JoinPath(PathStyle::Windows, parent, prefix + WideToSystemLossy(RandomSuffix()));
    Result<std::wstring> wide = WidePath(folder);
    if (!wide.ok()) return wide.status();
    const DWORD error = CreatePrivateDirectory(*wide);
    if (error == 0) return folder;
    if (error != ERROR_ALREADY_EXISTS)
      return Status::Error(ErrorReason(error, "フォルダを作成できません", folder));
  }
  return Status::Error(parent + Utf8ToSystem(": ") + prefix +
                       Utf8ToSystem(" で始まる空いている名前がなく、フォルダを作成できません"));
}

Status Win32FileSystem::EnsurePrivateFolder(const std::string& path) {
  if (!IsAbsolutePath(PathStyle::Windows, path)) {
    return Status::Error(Utf8ToSystem("絶対パスではないフォルダです: \"") + path +
                         Utf8ToSystem("\""));
  }
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  if (::GetFileAttributesW(wide->c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (const DWORD error = CreatePrivateDirectory(*wide);
        error != 0 && error != ERROR_ALREADY_EXISTS) {
      return Status::Error(ErrorReason(error, "フォルダを作成できません", path));
    }
  }
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Status::Error(path + Utf8ToSystem(": フォルダではありません"));
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return Status::Error(
        path + Utf8ToSystem(": ジャンクションかリンクで、それ自体のフォルダではありません"));
  }
  if (!OwnedByCurrentUser(*wide))
    return Status::Error(path + Utf8ToSystem(": 別のユーザーのものです"));
  return Status::Ok();
}

Status Win32FileSystem::RemoveTree(const std::string& path) {
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return Status::Error(LastErrorReason("開けません", path));
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return Status::Error(path + Utf8ToSystem(": それ自体のフォルダではありません"));
  }
  Status status = RemoveInside(*wide, path);
  if (!RemoveWaiting(*wide, true) && status.ok()) {
    status = Status::Error(LastErrorReason("フォルダを削除できません", path));
  }
  return status;
}

Result<std::unique_ptr<FileLock>> Win32FileSystem::Lock(const std::string& path, bool exclusive) {
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  UniqueHandle file(::CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                  OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return Status::Error(LastErrorReason("開けません", path));
  auto lock = std::make_unique<Win32FileLock>(std::move(file));
  if (!lock->Take(exclusive)) return Status::Error(LastErrorReason("ロックできません", path));
  return std::unique_ptr<FileLock>(std::move(lock));
}

}  // namespace pagelark::win32
