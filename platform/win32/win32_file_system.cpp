#include "platform/win32/win32_file_system.h"

#include <windows.h>
// The interface's own name, not the Win32 call.
#undef ReplaceFile

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <memory>

#include "base/path_rules.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace pagelark::win32 {

Result<std::wstring> WidePath(const std::string& path) {
  if (path.empty()) return Status::Error("empty path");
  std::optional<std::wstring> wide = SystemToWide(path);
  if (!wide) return Status::Error(path + ": not a name in the active code page");
  return *std::move(wide);
}

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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
      return Status::Error(LastErrorReason("write", path));
    }
    done += written;
  }
  return Status::Ok();
}

std::int64_t FileTimeNs(const LARGE_INTEGER& time) { return time.QuadPart * 100; }

// The token user's security identifier, in a buffer the caller keeps.
std::unique_ptr<BYTE[]> CurrentUser() {
  UniqueHandle token;
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return nullptr;
  token.Reset(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return nullptr;
  auto buffer = std::make_unique<BYTE[]>(size);
  if (!::GetTokenInformation(token.get(), TokenUser, buffer.get(), size, &size)) return nullptr;
  return buffer;
}

PSID UserSid(const std::unique_ptr<BYTE[]>& token_user) {
  return reinterpret_cast<TOKEN_USER*>(token_user.get())->User.Sid;
}

// Full control for this user alone, not inherited from the folder above.
Status CreatePrivateDirectory(const std::wstring& path, const std::string& shown) {
  const std::unique_ptr<BYTE[]> user = CurrentUser();
  if (user == nullptr) return Status::Error(LastErrorReason("OpenProcessToken"));
  EXPLICIT_ACCESSW access = {};
  access.grfAccessPermissions = GENERIC_ALL;
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_USER;
  access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(UserSid(user));
  PACL acl = nullptr;
  if (::SetEntriesInAclW(1, &access, nullptr, &acl) != ERROR_SUCCESS) {
    return Status::Error("SetEntriesInAcl: " + shown);
  }
  SECURITY_DESCRIPTOR descriptor;
  ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  ::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  ::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
  const BOOL made = ::CreateDirectoryW(path.c_str(), &attributes);
  const DWORD error = ::GetLastError();
  ::LocalFree(acl);
  if (!made && error != ERROR_ALREADY_EXISTS)
    return Status::Error(ErrorReason(error, "mkdir", shown));
  return Status::Ok();
}

bool OwnedByCurrentUser(const std::wstring& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const std::unique_ptr<BYTE[]> user = CurrentUser();
  const bool same = user != nullptr && owner != nullptr && ::EqualSid(owner, UserSid(user));
  ::LocalFree(descriptor);
  return same;
}

Status RemoveInside(const std::wstring& folder, const std::string& shown) {
  WIN32_FIND_DATAW found;
  const std::wstring pattern = folder + L"\\*";
  HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return Status::Error(LastErrorReason("list", shown));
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
    const BOOL removed = directory ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str());
    if (!removed && status.ok()) status = Status::Error(LastErrorReason("delete", shown_path));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return status;
}

class Win32FileLock : public FileLock {
 public:
  explicit Win32FileLock(UniqueHandle file) : file_(std::move(file)) {}
  ~Win32FileLock() override { Unlock(); }

  // Windows cannot turn a shared lock into an exclusive one: the shared one
  // is let go first, as the interface allows.
  bool TryMakeExclusive() override {
    Unlock();
    OVERLAPPED at = {};
    held_ = ::LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                         &at) != 0;
    return held_;
  }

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
      return Status::Error(LastErrorReason("mkdir", WideToSystemLossy(prefix)));
    }
    if (at == std::wstring::npos) break;
  }
  return IsDirectory(path) ? Status::Ok() : Status::Error("not a folder: " + path);
}

std::optional<FileStamp> Win32FileSystem::Stamp(const std::string& path) {
  const Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return std::nullopt;
  UniqueHandle file(::CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  FILE_BASIC_INFO basic;
  if (!::GetFileInformationByHandle(file.get(), &information) ||
      !::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic)) {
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

Status Win32FileSystem::AppendLocked(const std::string& path,
                                     const std::vector<std::string_view>& pieces) {
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  UniqueHandle file(::CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return Status::Error(LastErrorReason("open", path));
  // The whole range past any size a log reaches: the appenders of all
  // processes take turns here.
  OVERLAPPED whole = {};
  if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    return Status::Error(LastErrorReason("lock", path));
  }
  LARGE_INTEGER before = {};
  LARGE_INTEGER zero = {};
  Status status = Status::Ok();
  if (!::SetFilePointerEx(file.get(), zero, &before, FILE_END)) {
    status = Status::Error(LastErrorReason("seek", path));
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
  if (length == 0) return Status::Error(LastErrorReason("GetCurrentDirectory"));
  buffer.resize(length);
  std::optional<std::string> folder = WideToSystem(buffer);
  if (!folder) return Status::Error("the current folder has no name in the active code page");
  return *std::move(folder);
}

Result<std::string> Win32FileSystem::ReadFile(const std::string& path) {
  std::string content;
  for (std::uint64_t offset = 0;;) {
    Result<std::string> chunk = ReadAt(path, offset, 1 << 20);
    if (!chunk.ok()) return chunk.status();
    if (chunk->empty()) return content;
    offset += chunk->size();
    content += *chunk;
  }
}

Result<std::string> Win32FileSystem::ReadAt(const std::string& path, std::uint64_t offset,
                                            std::size_t length) {
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  UniqueHandle file(::CreateFileW(wide->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return Status::Error(LastErrorReason("open", path));
  std::string bytes(std::min<std::size_t>(length, 1 << 20), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at = {};
    const std::uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD read = 0;
    if (!::ReadFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read,
                    &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return Status::Error(LastErrorReason("read", path));
    }
    if (read == 0) break;
    done += read;
  }
  bytes.resize(done);
  return bytes;
}

Status Win32FileSystem::ReplaceFile(const std::string& path, const std::string& bytes,
                                    unsigned /*mode*/) {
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
  if (!file.valid()) return Status::Error(LastErrorReason("create", shown));
  Status written = WriteAll(file.get(), bytes.data(), bytes.size(), shown);
  if (written.ok() && !::FlushFileBuffers(file.get())) {
    written = Status::Error(LastErrorReason("flush", shown));
  }
  file.Reset();
  if (written.ok()) {
    // A reader that has the old file open without delete sharing (the C
    // runtime's fopen) holds the rename off for a moment.
    for (int attempt = 0;; ++attempt) {
      if (::MoveFileExW(temporary.c_str(), wide->c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return Status::Ok();
      }
      const DWORD error = ::GetLastError();
      if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 40) {
        written = Status::Error(ErrorReason(error, "rename", path));
        break;
      }
      ::Sleep(50);
    }
  }
  ::DeleteFileW(temporary.c_str());
  return written;
}

Status Win32FileSystem::Rename(const std::string& from, const std::string& to) {
  Result<std::wstring> wide_from = WidePath(from);
  Result<std::wstring> wide_to = WidePath(to);
  if (!wide_from.ok()) return wide_from.status();
  if (!wide_to.ok()) return wide_to.status();
  if (!::MoveFileExW(wide_from->c_str(), wide_to->c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return Status::Error(LastErrorReason("rename", from));
  }
  return Status::Ok();
}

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
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == ".exe" || extension == ".com";
}

Status Win32FileSystem::EnsurePrivateFolder(const std::string& path) {
  if (!IsAbsolutePath(PathStyle::Windows, path)) {
    return Status::Error("not an absolute folder: \"" + path + "\"");
  }
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  if (::GetFileAttributesW(wide->c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (Status made = CreatePrivateDirectory(*wide, path); !made.ok()) return made;
  }
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Status::Error(path + ": not a folder");
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return Status::Error(path + ": a junction or link, not a folder of its own");
  }
  if (!OwnedByCurrentUser(*wide)) return Status::Error(path + ": owned by another user");
  return Status::Ok();
}

Status Win32FileSystem::RemoveTree(const std::string& path) {
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Status::Error(LastErrorReason("open", path));
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return Status::Error(path + ": not a folder of its own");
  }
  Status status = RemoveInside(*wide, path);
  if (!::RemoveDirectoryW(wide->c_str()) && status.ok()) {
    status = Status::Error(LastErrorReason("rmdir", path));
  }
  return status;
}

Result<std::unique_ptr<FileLock>> Win32FileSystem::Lock(const std::string& path, bool exclusive) {
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  UniqueHandle file(::CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                  OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return Status::Error(LastErrorReason("open", path));
  auto lock = std::make_unique<Win32FileLock>(std::move(file));
  if (!lock->Take(exclusive)) return Status::Error(LastErrorReason("lock", path));
  return std::unique_ptr<FileLock>(std::move(lock));
}

}  // namespace pagelark::win32
