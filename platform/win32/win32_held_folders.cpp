// The held-folder calls of the Win32 file form. A folder is opened once and
// reached through its handle from then on (NtCreateFile relative to it), so
// that nobody who may rename entries along its path can make a later step
// land somewhere else. A staging folder is held without delete sharing:
// while it is held nobody can rename or delete it, and that is its lock.
#include <windows.h>
// The interface's own name, not the Win32 call.
#undef ReplaceFile

#include "base/path_rules.h"
#include "platform/system_text.h"
#include "platform/win32/access_lists.h"
#include "platform/win32/handle_removal.h"
#include "platform/win32/nt_files.h"
#include "platform/win32/random_suffix.h"
#include "platform/win32/wait_while_held.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_held_folder.h"

namespace pagelark::win32 {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A hold lists and enters the folder and reads its list; it asks for no
// DELETE, or a child given the folder as its current folder (which Windows
// opens without delete sharing) could not open it.
constexpr ACCESS_MASK kHoldAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;
// Without FILE_SHARE_DELETE: no one can open the folder to rename or delete it.
constexpr DWORD kLockShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
const Win32HeldFolder* Win32(const HeldFolder& folder) {
  return dynamic_cast<const Win32HeldFolder*>(&folder);
}

std::string Inside(const HeldFolder& folder, const std::string& name) {
  return JoinPath(PathStyle::Windows, folder.path(), name);
}

// A name of one entry inside a folder: no separator, no stream, no "..".
Result<std::wstring> EntryName(const HeldFolder& folder, const std::string& name) {
  std::optional<std::wstring> wide = SystemToWide(name);
  if (!wide)
    return Status::Error(Inside(folder, name) +
                         Utf8ToSystem(": 現在のコードページで表せない名前です"));
  if (wide->empty() || *wide == L"." || *wide == L".." ||
      wide->find_first_of(L"\\/:") != std::wstring::npos) {
    return Status::Error(Inside(folder, name) +
                         Utf8ToSystem(": フォルダ内のファイルの名前ではありません"));
  }
  return *std::move(wide);
}

RelativeOpen Plain(ACCESS_MASK access, ULONG options, DWORD share = kShareAll) {
  RelativeOpen how;
  how.access = access;
  how.options = options;
  how.share = share;
  return how;
}

// The regular file name inside the folder, as itself: nothing at all for a
// folder, a link or a device (the last error ERROR_CANT_ACCESS_FILE).
UniqueHandle OpenRegular(const Win32HeldFolder& folder, const std::wstring& name,
                         ACCESS_MASK access) {
  UniqueHandle file = OpenRelative(folder.handle(), name, Plain(access, 0));
  if (!file.valid()) return file;
  const std::optional<HandleFacts> facts = FactsOf(file.get());
  if (!facts || facts->is_folder() || !IsEntryItself(folder.handle(), name, file.get()) ||
      ::GetFileType(file.get()) != FILE_TYPE_DISK) {
    ::SetLastError(ERROR_CANT_ACCESS_FILE);
    return UniqueHandle();
  }
  return file;
}

// The mark (kMadeFolderMark) MakeLockedFolder writes inside each folder it
// makes, through the folder's own handle, names the folder by volume and
// file index. Only this user can write into a private folder, and a copy
// elsewhere names another folder: a folder holding its own mark is one the
// program made, whatever it is called now.
std::string MarkFor(const FileIdentity& folder) {
  return "Pagelark made this folder for one run and removes it: " + std::to_string(folder.volume) +
         ":" + std::to_string(folder.index) + "\n";
}

Status WriteMark(HANDLE folder, const FileIdentity& identity, SECURITY_DESCRIPTOR* security,
                 const std::string& shown) {
  const std::optional<std::wstring> name = SystemToWide(kMadeFolderMark);
  RelativeOpen make = Plain(FILE_WRITE_DATA | FILE_READ_ATTRIBUTES, FILE_NON_DIRECTORY_FILE);
  make.disposition = FILE_CREATE;
  make.security = security;
  const UniqueHandle mark = name ? OpenRelative(folder, *name, make) : UniqueHandle();
  if (!mark.valid()) return Status::Error(LastErrorReason("開けません", shown));
  const std::string text = MarkFor(identity);
  DWORD written = 0;
  if (!::WriteFile(mark.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size()) {
    return Status::Error(LastErrorReason("書き込めません", shown));
  }
  return Status::Ok();
}

// The open folder holds the mark MakeLockedFolder wrote into it: a regular
// file there, its only name, naming this very folder.
bool HoldsItsOwnMark(HANDLE folder, const FileIdentity& identity) {
  const std::optional<std::wstring> name = SystemToWide(kMadeFolderMark);
  if (!name) return false;
  const UniqueHandle mark = OpenRelative(
      folder, *name, Plain(FILE_READ_DATA | FILE_READ_ATTRIBUTES, FILE_NON_DIRECTORY_FILE));
  BY_HANDLE_FILE_INFORMATION info = {};
  const std::optional<HandleFacts> facts = mark.valid() ? FactsOf(mark.get()) : std::nullopt;
  const std::string expected = MarkFor(identity);
  if (!facts || facts->is_folder() || !IsEntryItself(folder, *name, mark.get()) ||
      ::GetFileType(mark.get()) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(mark.get(), &info) || info.nNumberOfLinks != 1 ||
      info.nFileSizeHigh != 0 || info.nFileSizeLow != expected.size()) {
    return false;
  }
  const Result<std::string> read = win32::ReadAt(mark.get(), 0, expected.size() + 1, "");
  return read.ok() && *read == expected;
}

// Empties the held folder, lets the hold go, and removes its entry in
// parent while that still names the same folder (a folder put there under
// the name since is left as it is).
Status RemoveMade(HANDLE parent, const Win32HeldFolder& made) {
  Status status = EmptyFolder(made.handle(), made.path());
  made.LetGo();
  UniqueHandle entry = OpenToDelete(parent, made.name(), FILE_DIRECTORY_FILE, true);
  if (!entry.valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return status;
    return status.ok() ? Status::Error(ErrorReason(error, "開けません", made.path())) : status;
  }
  const std::optional<HandleFacts> facts = FactsOf(entry.get());
  if (!facts || facts->is_link() || !(facts->identity == made.file_identity())) return status;
  // An entry deleted while another still had it open (a scanner) goes when
  // that one closes it; until then the folder is not empty.
  const DWORD error = RetryWhileHeld([&] { return DeleteOpen(entry.get(), facts->attributes); },
                                     {ERROR_DIR_NOT_EMPTY});
  if (error != 0 && status.ok())
    status = Status::Error(ErrorReason(error, "フォルダを削除できません", made.path()));
  return status;
}

}  // namespace

HANDLE HeldFolderHandle(const HeldFolder& folder) {
  const Win32HeldFolder* held = Win32(folder);
  return held != nullptr ? held->handle() : nullptr;
}

Result<std::unique_ptr<HeldFolder>> Win32FileSystem::HoldFolder(const std::string& path) {
  Result<std::wstring> wide = WidePath(path);
  if (!wide.ok()) return wide.status();
  // The user's own link to the folder is followed here, once; the folder
  // stays theirs to rename.
  UniqueHandle folder(::CreateFileW(wide->c_str(), kHoldAccess | SYNCHRONIZE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.valid()) return Status::Error(LastErrorReason("開けません", path));
  const std::optional<HandleFacts> facts = FactsOf(folder.get());
  if (!facts) return Status::Error(LastErrorReason("属性を読めません", path));
  if (!facts->is_folder()) return Status::Error(path + Utf8ToSystem(": フォルダではありません"));
  return std::unique_ptr<HeldFolder>(new Win32HeldFolder(std::move(folder), path, facts->identity));
}

Result<std::unique_ptr<HeldFolder>> Win32FileSystem::MakeLockedFolder(const HeldFolder& parent,
                                                                      const std::string& prefix,
                                                                      const std::string& inner) {
  const Win32HeldFolder* held_parent = Win32(parent);
  if (held_parent == nullptr)
    return Status::Error(parent.path() + Utf8ToSystem(": 保持しているフォルダではありません"));
  const std::optional<std::wstring> wide_prefix = SystemToWide(prefix);
  const std::optional<std::wstring> wide_inner = SystemToWide(inner);
  if (!wide_prefix || !wide_inner)
    return Status::Error(prefix + Utf8ToSystem(": 現在のコードページで表せない文字があります"));
  const std::unique_ptr<PrivateAccess> access = PrivateAccess::ForCurrentUser();
  if (access == nullptr)
    return Status::Error(LastErrorReason("このユーザーだけのアクセス許可を作れません"));

  // Made and opened in one step, held without delete sharing from the
  // first moment, with the access list of this user alone.
  RelativeOpen make = Plain(kHoldAccess, FILE_DIRECTORY_FILE, kLockShare);
  make.disposition = FILE_CREATE;
  make.security = access->descriptor();
  std::wstring name;
  UniqueHandle made;
  for (int attempt = 0; !made.valid(); ++attempt) {
    name = *wide_prefix + RandomSuffix();
    made = OpenRelative(held_parent->handle(), name, make);
    const DWORD error = ::GetLastError();
    if (!made.valid() &&
        ((error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) || attempt == 100)) {
      return Status::Error(
          ErrorReason(error, "フォルダを作成できません", Inside(parent, WideToSystemLossy(name))));
    }
  }
  const std::string shown = Inside(parent, WideToSystemLossy(name));
  // What the name in the parent opens now is the folder held: no link, no
  // other folder put there in between.
  const std::optional<HandleFacts> facts = FactsOf(made.get());
  UniqueHandle again =
      OpenRelative(held_parent->handle(), name, Plain(FILE_READ_ATTRIBUTES, FILE_DIRECTORY_FILE));
  const std::optional<HandleFacts> named =
      again.valid() ? FactsOf(again.get()) : std::optional<HandleFacts>();
  if (!facts || !facts->is_folder() || facts->is_link() || !named || named->is_link() ||
      !(named->identity == facts->identity)) {
    return Status::Error(shown + Utf8ToSystem(": 作ったフォルダが別のものに置き換えられました"));
  }
  again.Reset();
  auto held =
      std::make_unique<Win32HeldFolder>(std::move(made), shown, facts->identity, std::move(name));
  // Held without delete sharing from its making on: that is its lock, and
  // the mark goes in under it.
  Status failed = WriteMark(held->handle(), facts->identity, access->descriptor(),
                            Inside(*held, kMadeFolderMark));
  RelativeOpen make_inner = Plain(FILE_READ_ATTRIBUTES, FILE_DIRECTORY_FILE);
  make_inner.disposition = FILE_CREATE;
  make_inner.security = access->descriptor();
  if (failed.ok() && !OpenRelative(held->handle(), *wide_inner, make_inner).valid()) {
    failed = Status::Error(LastErrorReason("フォルダを作成できません", Inside(*held, inner)));
  }
  if (!failed.ok()) {
    // What was made goes if it can; the failed step is the reason.
    static_cast<void>(RemoveMade(held_parent->handle(), *held));
    return failed;
  }
  return std::unique_ptr<HeldFolder>(std::move(held));
}

std::optional<FileStamp> Win32FileSystem::StampIn(const HeldFolder& folder,
                                                  const std::string& name) {
  const Win32HeldFolder* held = Win32(folder);
  const Result<std::wstring> wide = EntryName(folder, name);
  if (held == nullptr || !wide.ok()) return std::nullopt;
  const UniqueHandle file = OpenRegular(*held, *wide, FILE_READ_ATTRIBUTES);
  if (!file.valid()) return std::nullopt;
  return StampOf(file.get());
}

Result<std::string> Win32FileSystem::ReadAtIn(const HeldFolder& folder, const std::string& name,
                                              std::uint64_t offset, std::size_t length) {
  const Win32HeldFolder* held = Win32(folder);
  if (held == nullptr)
    return Status::Error(folder.path() + Utf8ToSystem(": 保持しているフォルダではありません"));
  const Result<std::wstring> wide = EntryName(folder, name);
  if (!wide.ok()) return wide.status();
  const std::string shown = Inside(folder, name);
  const UniqueHandle file = OpenRegular(*held, *wide, FILE_READ_DATA | FILE_READ_ATTRIBUTES);
  if (!file.valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_CANT_ACCESS_FILE) {
      return Status::Error(shown + Utf8ToSystem(": フォルダ内の通常のファイルではありません"),
                           ErrorKind::kNotRegularFile);
    }
    return Status::Error(ErrorReason(error, "開けません", shown));
  }
  return win32::ReadAt(file.get(), offset, length, shown);
}

Status Win32FileSystem::RenameBetween(const HeldFolder& from_folder, const std::string& from,
                                      const HeldFolder& to_folder, const std::string& to) {
  const Win32HeldFolder* held_from = Win32(from_folder);
  const Win32HeldFolder* held_to = Win32(to_folder);
  if (held_from == nullptr || held_to == nullptr)
    return Status::Error(Utf8ToSystem("保持しているフォルダではありません"));
  const Result<std::wstring> wide_from = EntryName(from_folder, from);
  const Result<std::wstring> wide_to = EntryName(to_folder, to);
  if (!wide_from.ok()) return wide_from.status();
  if (!wide_to.ok()) return wide_to.status();
  const std::string shown = Inside(to_folder, to);
  const UniqueHandle file = OpenRegular(*held_from, *wide_from, DELETE | FILE_READ_ATTRIBUTES);
  if (!file.valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_CANT_ACCESS_FILE) {
      return Status::Error(
          Inside(from_folder, from) + Utf8ToSystem(": フォルダ内の通常のファイルではありません"),
          ErrorKind::kNotRegularFile);
    }
    return Status::Error(ErrorReason(error, "開けません", Inside(from_folder, from)));
  }
  // A viewer or the shell (making a thumbnail) may hold the image it
  // replaces without delete sharing for a moment.
  if (const DWORD error =
          RetryWhileHeld([&] { return RenameRelative(file.get(), held_to->handle(), *wide_to); });
      error != 0) {
    return Status::Error(ErrorReason(error, "名前を変えられません", shown));
  }
  // A file moved within a volume keeps its list; it gets its new folder's,
  // as one made there would have. Through a handle of its own for that:
  // Wine checks those rights by the path the first one was opened by.
  const UniqueHandle lists =
      OpenRelative(file.get(), L"", Plain(READ_CONTROL | WRITE_DAC, FILE_NON_DIRECTORY_FILE));
  if (lists.valid()) InheritFolderAccess(lists.get());
  return Status::Ok();
}

Status Win32FileSystem::RemoveMadeFolder(const HeldFolder& parent, const HeldFolder& folder) {
  const Win32HeldFolder* held_parent = Win32(parent);
  const Win32HeldFolder* made = Win32(folder);
  if (held_parent == nullptr || made == nullptr || made->handle() == nullptr ||
      made->name().empty()) {
    return Status::Error(folder.path() + Utf8ToSystem(": ここで作ったフォルダではありません"));
  }
  return RemoveMade(held_parent->handle(), *made);
}

void Win32FileSystem::RemoveAbandonedFolders(const HeldFolder& parent, const std::string& prefix,
                                             const std::string& /*inner*/) {
  const Win32HeldFolder* held_parent = Win32(parent);
  const std::optional<std::wstring> wide_prefix = SystemToWide(prefix);
  std::vector<FolderEntry> entries;
  if (held_parent == nullptr || !wide_prefix || !ListEntries(held_parent->handle(), entries)) {
    return;
  }
  for (const FolderEntry& entry : entries) {
    if (entry.name.compare(0, wide_prefix->size(), *wide_prefix) != 0) continue;
    // Opened to be deleted, and without delete sharing, so that the name
    // names this folder until it is gone. A run under way holds its
    // folder, and so does its Ghostscript as its current folder: neither
    // shares delete, and such a folder does not open here.
    UniqueHandle folder = OpenToDelete(held_parent->handle(), entry.name, FILE_DIRECTORY_FILE,
                                       false, FILE_LIST_DIRECTORY | READ_CONTROL);
    if (!folder.valid()) continue;
    const std::optional<HandleFacts> facts = FactsOf(folder.get());
    // A link or a junction (a mounted volume too), another volume's folder,
    // one open to others, or one the program did not make: left.
    if (!facts || !IsEntryItself(held_parent->handle(), entry.name, folder.get()) ||
        facts->identity.volume != held_parent->file_identity().volume ||
        !IsPrivateToCurrentUser(folder.get()) || !HoldsItsOwnMark(folder.get(), facts->identity)) {
      continue;
    }
    const std::string shown = Inside(parent, WideToSystemLossy(entry.name));
    if (EmptyFolder(folder.get(), shown).ok()) DeleteOpen(folder.get(), facts->attributes);
  }
}

}  // namespace pagelark::win32
