#include "platform/win32/win32_registry.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/win32/unique_handle.h"

#include "platform/system_text.h"
#include "platform/win32/error_kind.h"
#include "platform/win32/wide_text.h"

namespace pagelark::win32 {

namespace {

// The settings, and the machine's keys unless another view is asked for,
// are read in the 32-bit view, as the 32-bit program sees them.
constexpr REGSAM kView = KEY_WOW64_32KEY;

REGSAM ViewFlag(RegView view) { return view == RegView::k64Bit ? KEY_WOW64_64KEY : kView; }
// Longest key name, and a value name's room, in characters.
constexpr DWORD kMaxKeyName = 256;

// Any root other than kCurrentUser ends up in HKEY_LOCAL_MACHINE.
HKEY RootKey(RegRoot root) {
  return root == RegRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// Decides, for reading and writing alike, whether a value's data is converted between UTF-16 and
// the code page. REG_EXPAND_SZ data is converted but its variables are not expanded.
bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// A string value's UTF-16 data as the program's bytes: every character in
// the active code page, zeros kept where they were.
std::optional<std::string> StringBytes(const std::vector<BYTE>& data) {
  // Whole characters only: 5 bytes of data give 2 characters, and the odd last byte is left out.
  std::wstring wide(data.size() / 2, L'\0');
  std::memcpy(wide.data(), data.data(), wide.size() * 2);
  std::string bytes;
  std::size_t start = 0;
  // The bound is <= so that data ending in a zero gets one last, empty piece. L"ab\0" has size 3:
  // the first round adds "ab" and a zero and sets start to 3, the second adds nothing and sets it
  // to 4, which ends the loop with 3 bytes.
  while (start <= wide.size()) {
    const std::size_t zero = std::min(wide.find(L'\0', start), wide.size());
    const std::optional<std::string> piece =
        WideToSystem(std::wstring_view(wide).substr(start, zero - start));
    if (!piece) return std::nullopt;
    bytes += *piece;
    if (zero < wide.size()) bytes += '\0';
    start = zero + 1;
  }
  return bytes;
}

// The way back from StringBytes, cut at the same zeros: "a" with its zero, 2 bytes, becomes 4
// bytes of UTF-16. A piece that is no text in the code page fails the whole value.
std::optional<std::vector<BYTE>> StringData(const std::string& bytes) {
  std::wstring wide;
  std::size_t start = 0;
  while (start <= bytes.size()) {
    const std::size_t zero = std::min(bytes.find('\0', start), bytes.size());
    const std::optional<std::wstring> piece =
        SystemToWide(std::string_view(bytes).substr(start, zero - start));
    if (!piece) return std::nullopt;
    wide += *piece;
    if (zero < bytes.size()) wide += L'\0';
    start = zero + 1;
  }
  std::vector<BYTE> data(wide.size() * 2);
  std::memcpy(data.data(), wide.data(), data.size());
  return data;
}

// Keeps the Windows error in three forms: as text with the call and path, as the program's own
// error kind, and as the plain number.
Status KeyError(LONG error, const std::string& what, std::string_view path) {
  return Status::Error(ErrorReason(static_cast<unsigned long>(error), what, std::string(path)),
                       KindOf(static_cast<DWORD>(error)), error);
}

class Win32Key : public RegistryKey {
 public:
  // key is null for a key that Create found missing: it is made at Commit.
  Win32Key(HKEY key, RegRoot root, std::wstring path, bool writable, bool created_new,
           REGSAM view = kView)
      : key_(key),
        root_(root),
        path_(std::move(path)),
        writable_(writable),
        created_new_(created_new),
        view_(view) {}
  ~Win32Key() override {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }

  bool created_new() const override { return created_new_; }

  std::vector<std::string> Subkeys() override {
    std::vector<std::string> names;
    if (key_ == nullptr) return names;
    for (DWORD index = 0;; ++index) {
      wchar_t name[kMaxKeyName];
      // Set anew in each round: the call takes the buffer's room from it and puts the name's
      // length in its place.
      DWORD length = kMaxKeyName;
      const LONG result =
          ::RegEnumKeyExW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr);
      // A name too long for the buffer is passed over and the listing goes on. Any other failure
      // ends it like the regular end does, with the names found so far.
      if (result == ERROR_MORE_DATA) continue;
      if (result != ERROR_SUCCESS) break;
      // A name the code page cannot hold could not be opened by that name.
      if (std::optional<std::string> narrow = WideToSystem(std::wstring_view(name, length))) {
        names.push_back(*narrow);
      }
    }
    return names;
  }

  Result<RegistryKeyPtr> OpenSubkey(std::string_view name) override {
    const std::optional<std::wstring> wide = SystemToWide(name);
    if (!wide || key_ == nullptr) {
      return Status::NotFound(Utf8ToSystem("キーがありません: ") + std::string(name),
                              ERROR_FILE_NOT_FOUND);
    }
    HKEY subkey = nullptr;
    const LONG result = ::RegOpenKeyExW(key_, wide->c_str(), 0, KEY_READ | view_, &subkey);
    if (result != ERROR_SUCCESS) return KeyError(result, "キーを開けません", name);
    return RegistryKeyPtr(new Win32Key(subkey, root_, path_ + L"\\" + *wide, false, false, view_));
  }

  // Looks at the values waiting for Commit first, newest first, so that a name set twice reads as
  // its last value. Names are compared folded on both sides.
  std::optional<RegValue> Read(std::string_view name) override {
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
      if (FoldName(it->first) == FoldName(name)) return it->second;
    }
    const std::optional<std::wstring> wide = SystemToWide(name);
    if (!wide || key_ == nullptr) return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    // The first call only asks for the size. If the value grows before the second call, that one
    // fails and the value counts as not there.
    if (::RegQueryValueExW(key_, wide->c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    std::vector<BYTE> data(size);
    if (::RegQueryValueExW(key_, wide->c_str(), nullptr, &type, data.data(), &size) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    // The second call reports the size it really filled, which is smaller if the value shrank in
    // between.
    data.resize(size);
    RegValue value;
    value.type = type;
    if (IsStringType(type)) {
      std::optional<std::string> bytes = StringBytes(data);
      if (!bytes) return std::nullopt;
      value.bytes = std::move(*bytes);
    } else {
      value.bytes.assign(reinterpret_cast<const char*>(data.data()), data.size());
    }
    return value;
  }

  // Accepts values on a read-only key too; the refusal comes from Commit. A repeated name is not
  // merged: both entries are written in turn and the later one stays.
  void Set(std::string_view name, RegValue value) override {
    pending_.emplace_back(std::string(name), std::move(value));
  }

  Status Commit() override {
    if (!writable_)
      return Status::AccessDenied(Utf8ToSystem("読み取り用に開いたキーです"), ERROR_ACCESS_DENIED);
    // The values are written one by one: commits of this user's instances
    // take turns, so that two writers leave the last writer's whole set.
    UniqueHandle turn(::CreateMutexW(nullptr, FALSE, L"Local\\PagelarkRegistryCommit"));
    if (turn.valid()) ::WaitForSingleObject(turn.get(), INFINITE);
    Status status = WriteCollected();
    if (turn.valid()) ::ReleaseMutex(turn.get());
    return status;
  }

 private:
  Status WriteCollected() {
    if (key_ == nullptr) {
      HKEY made = nullptr;
      DWORD disposition = 0;
      const LONG result =
          ::RegCreateKeyExW(RootKey(root_), path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_READ | KEY_WRITE | kView, nullptr, &made, &disposition);
      if (result != ERROR_SUCCESS)
        return KeyError(result, "キーを作成できません", WideToSystemLossy(path_));
      key_ = made;
    }
    for (const auto& [name, value] : pending_) {
      const std::optional<std::wstring> wide_name = SystemToWide(name);
      std::optional<std::vector<BYTE>> data;
      if (IsStringType(value.type)) {
        data = StringData(value.bytes);
      } else {
        data.emplace(value.bytes.begin(), value.bytes.end());
      }
      if (!wide_name || !data) {
        return Status::Damaged(name + Utf8ToSystem(": 現在のコードページで表せない文字があります"),
                               ERROR_INVALID_DATA);
      }
      const DWORD count = static_cast<DWORD>(data->size());
      // RegSetValueEx counts a zero character that follows a string's data
      // when the string's own count left it out, looking past the data for
      // it: with a character that is no zero always there, a string is
      // stored as given, with its zero or without, whatever memory follows.
      if (IsStringType(value.type)) data->insert(data->end(), {'?', 0});
      const LONG result =
          ::RegSetValueExW(key_, wide_name->c_str(), 0, value.type, data->data(), count);
      if (result != ERROR_SUCCESS) return KeyError(result, "値を書き込めません", name);
    }
    pending_.clear();
    return Status::Ok();
  }

  HKEY key_;
  RegRoot root_;
  std::wstring path_;
  bool writable_;
  bool created_new_;
  REGSAM view_;
  std::vector<std::pair<std::string, RegValue>> pending_;
};

// An existing key, for reading, in that view; its subkeys open in it too.
Result<RegistryKeyPtr> OpenForReading(RegRoot root, std::string_view path, REGSAM view) {
  const std::optional<std::wstring> wide = SystemToWide(path);
  if (!wide) {
    return Status::NotFound(Utf8ToSystem("キーがありません: ") + std::string(path),
                            ERROR_FILE_NOT_FOUND);
  }
  HKEY key = nullptr;
  const LONG result = ::RegOpenKeyExW(RootKey(root), wide->c_str(), 0, KEY_READ | view, &key);
  if (result != ERROR_SUCCESS) return KeyError(result, "キーを開けません", path);
  return RegistryKeyPtr(new Win32Key(key, root, *wide, false, false, view));
}

}  // namespace

Result<RegistryKeyPtr> Win32Registry::Open(RegRoot root, std::string_view path) {
  return OpenForReading(root, path, kView);
}

std::vector<RegView> Win32Registry::MachineViews() const {
#ifdef _WIN64
  return {RegView::k32Bit, RegView::k64Bit};
#else
  // A 32-bit program on 64-bit Windows runs under WOW64; on 32-bit Windows
  // there is one view, and the 64-bit flag would read it again.
  BOOL wow64 = FALSE;
  if (::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64) {
    return {RegView::k32Bit, RegView::k64Bit};
  }
  return {RegView::k32Bit};
#endif
}

Result<RegistryKeyPtr> Win32Registry::OpenMachineKey(std::string_view path, RegView view) {
  return OpenForReading(RegRoot::kLocalMachine, path, ViewFlag(view));
}

Result<RegistryKeyPtr> Win32Registry::Create(RegRoot root, std::string_view path) {
  const std::optional<std::wstring> wide = SystemToWide(path);
  if (!wide)
    return Status::Error(std::string(path) +
                         Utf8ToSystem(": 現在のコードページで表せない名前です"));
  HKEY key = nullptr;
  const LONG result =
      ::RegOpenKeyExW(RootKey(root), wide->c_str(), 0, KEY_READ | KEY_WRITE | kView, &key);
  if (result == ERROR_SUCCESS) return RegistryKeyPtr(new Win32Key(key, root, *wide, true, false));
  if (result != ERROR_FILE_NOT_FOUND) return KeyError(result, "キーを開けません", path);
  return RegistryKeyPtr(new Win32Key(nullptr, root, *wide, true, true));
}

}  // namespace pagelark::win32
