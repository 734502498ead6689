#include "platform/win32/child_folder.h"

#include "platform/system_text.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_held_folder.h"

namespace pagelark::win32 {

namespace {

// "\\?\C:\a" as "C:\a" and "\\?\UNC\host\share" as "\\host\share": the
// forms a child's current folder takes.
std::wstring WithoutLongPrefix(std::wstring path) {
  // Dropping seven characters of "\\?\UNC\host\share" leaves "\host\share", and the added
  // backslash completes the network form.
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  // Only drive paths are shortened; a form such as "\\?\Volume{...}\" has no colon at index 5 and
  // keeps its prefix, without which it would not resolve.
  if (path.rfind(L"\\\\?\\", 0) == 0 && path.size() >= 6 && path[5] == L':') return path.substr(4);
  return path;
}

}  // namespace

Result<std::wstring> ChildFolderPath(const HeldFolder& folder) {
  HANDLE held = HeldFolderHandle(folder);
  if (held == nullptr)
    return Status::Error(folder.path() + Utf8ToSystem(": 保持しているフォルダではありません"));
  const std::optional<HandleFacts> facts = FactsOf(held);
  if (!facts) return Status::Error(LastErrorReason("属性を読めません", folder.path()));
  std::optional<std::wstring> final_path = FinalPath(held);
  if (!final_path) return Status::Error(LastErrorReason("今のパスを得られません", folder.path()));
  const std::wstring path = WithoutLongPrefix(*std::move(final_path));
  // The path names the held folder now, and none of its own links.
  UniqueHandle named(::CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  const std::optional<HandleFacts> found =
      named.valid() ? FactsOf(named.get()) : std::optional<HandleFacts>();
  if (!found || found->is_link() || !(found->identity == facts->identity)) {
    return Status::Error(folder.path() +
                         Utf8ToSystem(": フォルダのパスが今は別のフォルダを指しています"));
  }
  return path;
}

}  // namespace pagelark::win32
