#include "platform/win32/handle_removal.h"

#include "platform/system_text.h"
#include "platform/win32/file_handles.h"
#include "platform/win32/nt_files.h"
#include "platform/win32/wait_while_held.h"
#include "platform/win32/wide_text.h"

namespace pagelark::win32 {

bool ListEntries(HANDLE folder, std::vector<FolderEntry>& entries) {
  // A handle of the listing's own: the position of a listing is the
  // handle's, and the folder's hold may be listed elsewhere at once.
  RelativeOpen how;
  how.access = FILE_LIST_DIRECTORY;
  how.options = FILE_DIRECTORY_FILE;
  UniqueHandle listing = OpenRelative(folder, L"", how);
  if (!listing.valid()) return false;
  // Aligned as the entries must be.
  std::vector<LONGLONG> buffer(8192);
  const DWORD size = static_cast<DWORD>(buffer.size() * sizeof(LONGLONG));
  const BYTE* bytes = reinterpret_cast<const BYTE*>(buffer.data());
  // The first call starts the listing from the top; later calls must use the continuing class, or
  // the loop would fetch the first batch for ever.
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (::GetFileInformationByHandleEx(listing.get(), kind, buffer.data(), size)) {
    kind = FileIdBothDirectoryInfo;
    for (std::size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + at);
      // The length is in bytes and the name has no terminator: 10 bytes are 5 characters.
      std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..")
        entries.push_back({std::move(name), entry->FileAttributes});
      if (entry->NextEntryOffset == 0) break;
      // The offset counts from the current entry, not from the start of the buffer.
      at += entry->NextEntryOffset;
    }
  }
  // The loop ends when a call fails, and only this error means the list is complete. After any
  // other, entries may hold part of it.
  return ::GetLastError() == ERROR_NO_MORE_FILES;
}

DWORD DeleteOpen(HANDLE entry, DWORD attributes) {
  // Windows refuses to mark a read-only file for deletion, so the attribute is cleared first.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    // Zero times leave the times as they are.
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = attributes & ~FILE_ATTRIBUTE_READONLY;
    // Zero would mean "leave the attributes alone": a file with only the read-only bit (0x01)
    // comes to 0 and has to be given NORMAL for the bit to go.
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return ::SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition)
             ? 0
             : ::GetLastError();
}

UniqueHandle OpenToDelete(HANDLE folder, const std::wstring& name, ULONG options, bool wait,
                          ACCESS_MASK more_access) {
  RelativeOpen how;
  // Reading attributes serves FactsOf on this handle, and writing them lets DeleteOpen clear the
  // read-only bit.
  how.access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | more_access;
  how.share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  how.options = options;
  UniqueHandle entry;
  RetryWhileHeld(
      [&] {
        entry = OpenRelative(folder, name, how);
        return entry.valid() ? DWORD{0} : ::GetLastError();
      },
      wait ? kHeldByAnother : std::initializer_list<DWORD>{});
  return entry;
}

Status EmptyFolder(HANDLE folder, const std::string& shown) {
  std::vector<FolderEntry> entries;
  if (!ListEntries(folder, entries))
    return Status::Error(LastErrorReason("中身を一覧できません", shown));
  Status status = Status::Ok();
  const auto keep_first = [&status](Status next) {
    if (status.ok() && !next.ok()) status = std::move(next);
  };
  for (const FolderEntry& found : entries) {
    const std::string shown_entry = shown + "\\" + WideToSystemLossy(found.name);
    UniqueHandle entry = OpenToDelete(folder, found.name, 0, true);
    if (!entry.valid()) {
      keep_first(Status::Error(LastErrorReason("開けません", shown_entry)));
      continue;
    }
    const std::optional<HandleFacts> facts = FactsOf(entry.get());
    if (!facts) {
      keep_first(Status::Error(LastErrorReason("属性を読めません", shown_entry)));
      continue;
    }
    if (!facts->is_link() && !IsEntryItself(folder, found.name, entry.get())) {
      // What a link points to, opened in its place (as Wine opens one):
      // neither emptied nor deleted.
      keep_first(
          Status::Error(shown_entry + Utf8ToSystem(": リンクそのものとして開けないリンクです")));
      continue;
    }
    // A junction or a link is opened as itself: deleted, not emptied.
    if (facts->is_folder() && !facts->is_link()) keep_first(EmptyFolder(entry.get(), shown_entry));
    if (const DWORD error = DeleteOpen(entry.get(), facts->attributes); error != 0) {
      keep_first(Status::Error(ErrorReason(error, "削除できません", shown_entry)));
    }
  }
  return status;
}

}  // namespace pagelark::win32
