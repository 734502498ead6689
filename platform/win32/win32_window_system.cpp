#include "platform/win32/win32_window_system.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_batch_pump.h"
#include "platform/win32/win32_dialog_host.h"

namespace pagelark::win32 {

namespace {

constexpr const char* kFolderNameRefused =
    "選択したフォルダの名前には、このシステムのコードページで表せない文字が含まれているため、"
    "出力先に指定できません。";

// The data is the lParam of the browse structure: a pointer to the wide start folder, or 0 for
// none. The selection can only be set once the dialog exists, and TRUE says that the data is a
// path, not an item list.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data != 0) {
    ::SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
  }
  return 0;
}

}  // namespace

// "C:\bin\tool.exe" gives "tool". Without a separator npos + 1 is 0 and the whole name is kept; a
// dot in first place does not count as an extension. If the call fails, the length is 0 and the
// fixed name is used.
std::string ExecutableTitle() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  std::wstring name(path, length);
  name = name.substr(name.find_last_of(L"\\/") + 1);
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot != 0) name.resize(dot);
  return name.empty() ? "pagelark" : WideToUtf8(name);
}

std::unique_ptr<DialogHost> Win32WindowSystem::CreateDialogHost(
    const DialogTemplate& dialog_template, DialogEvents& events) {
  return CreateWin32DialogHost(dialog_template, events);
}

std::unique_ptr<BatchPump> Win32WindowSystem::BeginBatch() { return CreateWin32BatchPump(); }

void Win32WindowSystem::OpenWebPage(const std::string& address) {
  ::ShellExecuteW(nullptr, L"open", Utf8ToWide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::optional<std::string> Win32WindowSystem::BrowseForFolder(const std::string& title,
                                                              const std::string& preselect) {
  const std::wstring wide_title = Utf8ToWide(title);
  const std::wstring wide_preselect = WithBackslashes(SystemToWideLossy(preselect));
  wchar_t display_name[MAX_PATH + 1] = {};
  BROWSEINFOW browse = {};
  browse.hwndOwner = ::GetActiveWindow();
  browse.pszDisplayName = display_name;
  browse.lpszTitle = wide_title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  browse.lpfn = &BrowseCallback;
  browse.lParam = preselect.empty() ? 0 : reinterpret_cast<LPARAM>(wide_preselect.c_str());
  PIDLIST_ABSOLUTE item = ::SHBrowseForFolderW(&browse);
  if (item == nullptr) return std::nullopt;
  wchar_t path[MAX_PATH + 1] = {};
  const bool has_path = ::SHGetPathFromIDListW(item, path) != 0;
  ::CoTaskMemFree(item);
  if (!has_path) return std::nullopt;
  std::optional<std::string> folder = WideToSystem(path);
  if (!folder) Show(kFolderNameRefused, application_title_, MessageIcon::kWarning);
  return folder;
}

std::optional<int> Win32WindowSystem::Show(const std::string& text, const std::string& caption,
                                           MessageIcon icon) {
  UINT flags = MB_OK;
  switch (icon) {
    case MessageIcon::kError:
      flags |= MB_ICONERROR;
      break;
    case MessageIcon::kWarning:
      flags |= MB_ICONEXCLAMATION;
      break;
    case MessageIcon::kInformation:
      flags |= MB_ICONINFORMATION;
      break;
    case MessageIcon::kNone:
      break;
  }
  // Without an owner, but above the progress notice, which stays on top of
  // every other window and would cover the box and its OK button.
  flags |= MB_TOPMOST;
  const int result =
      ::MessageBoxW(nullptr, Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(), flags);
  // MessageBox gives 0 when no box could be shown, which counts as answered with OK.
  return result == 0 ? kIdOk : result;
}

}  // namespace pagelark::win32
