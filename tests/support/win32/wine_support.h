// Helpers for the tests that run as Windows programs under Wine: folders,
// files, programs started and waited for, registry keys, windows found by
// their title and saved as PNG pictures. They use the W calls directly, not
// the code under test.
#pragma once

#include <windows.h>
// FileSystem::ReplaceFile is the interface's own name, not the Win32 call.
#undef ReplaceFile

#include <string>
#include <vector>

namespace pagelark::testing::win32 {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
// UTF-8 (the test's own text) to the active code page, and back.
std::string ToSystem(const std::string& utf8);
std::string FromSystem(const std::string& text);

// The Windows name of a path on the machine Wine runs on (Wine's Z: drive).
std::wstring DosPath(const std::string& unix_path);

// A fresh folder under the Windows temporary folder, removed afterwards.
class WinTempDir {
 public:
  WinTempDir();
  ~WinTempDir();
  WinTempDir(const WinTempDir&) = delete;
  WinTempDir& operator=(const WinTempDir&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

void WriteFile(const std::wstring& path, const std::string& bytes);
std::string ReadFile(const std::wstring& path);
bool Exists(const std::wstring& path);
void MakeDirs(const std::wstring& path);
void RemoveTree(const std::wstring& path);
std::vector<std::wstring> ListFolder(const std::wstring& folder);

// Plants a symbolic link at link to target, as someone sharing the folder
// could: CreateSymbolicLinkW where it makes one, else (Wine 8, whose
// CreateSymbolicLinkW makes nothing) a Unix link made by Wine's host.
// Whether a link is there now.
bool PlantLink(const std::wstring& link, const std::wstring& target, bool folder);
// Deletes the link itself. Under Wine a link is always followed when it is
// opened, and a delete through it deletes what it points to as well, so a
// Unix rm does it there. (Wine shows a link to a file as a plain file.)
void RemoveLink(const std::wstring& link);

// The host's name of a Windows path under Wine (UTF-8); empty elsewhere.
std::string HostPath(const std::wstring& path);
// Runs a program of the machine Wine runs on, its arguments the host's own
// (quoted here for /bin/sh), in the host folder given (else anywhere), and
// waits up to timeout_ms for it to end; whether it ended with 0. Only under
// Wine. (A host name of a Windows path runs through dosdevices/c:, whose
// ":" a host program may read as a list separator: a folder to run in
// keeps such names out of its arguments.)
bool RunOnHostAndWait(const std::vector<std::string>& arguments, const std::string& folder = "",
                      DWORD timeout_ms = 60000);
// Maps a free drive letter to the folder with a link in Wine's dosdevices,
// as a second disk or a network drive is to a user; "X:", empty when none
// could be mapped. UnmapDrive takes the link away again.
std::wstring MapDrive(const std::wstring& folder);
void UnmapDrive(const std::wstring& drive);
// Shares the folder as \\localhost\NAME with a link in Wine's
// dosdevices\unc, as a network share is to a user; the share's path,
// empty when none could be made. UnmapShare takes the link away again.
std::wstring MapShare(const std::wstring& folder, const std::wstring& name);
void UnmapShare(const std::wstring& name);

// The arguments quoted by the C runtime's rules, written out here again so
// that the tests do not rest on the code under test.
std::wstring CommandLineOf(const std::vector<std::wstring>& arguments);

struct Ran {
  DWORD exit_code = 0xFFFFFFFF;
  std::string output;  // standard output and error together
};

// Starts a program with the arguments and environment changes ("NAME" to a
// value), its output into a file; the process handle, or null.
// Its standard input is input_file when one is named.
HANDLE StartProgram(const std::vector<std::wstring>& arguments,
                    const std::vector<std::pair<std::wstring, std::wstring>>& environment,
                    const std::wstring& output_file, const std::wstring& folder = L"",
                    const std::wstring& input_file = L"");
// Starts it and waits up to timeout_ms.
Ran RunProgram(const std::vector<std::wstring>& arguments,
               const std::vector<std::pair<std::wstring, std::wstring>>& environment = {},
               const std::wstring& folder = L"", DWORD timeout_ms = 60000);

// Registry: a key's default or named string value; a key and its subkeys gone.
void SetStringValue(HKEY root, const std::wstring& key, const std::wstring& name,
                    const std::wstring& value);
void DeleteKey(HKEY root, const std::wstring& key);

// The first visible top-level window of the process with this caption
// (any caption when empty) that holds a child with this text (any when
// empty), waiting up to timeout_ms; null when none appears.
HWND WaitForWindow(DWORD process_id, const std::wstring& caption, const std::wstring& child_text,
                   DWORD timeout_ms = 20000);
// A top-level window of the process with this class, shown or not, waiting
// up to timeout_ms; null when none appears.
HWND WaitForWindowOfClass(DWORD process_id, const std::wstring& window_class,
                          DWORD timeout_ms = 20000);
// The processes the process started that run this executable (its file
// name, such as L"gswin32c.exe"), opened for waiting.
std::vector<HANDLE> ChildProcesses(DWORD process_id, const std::wstring& executable);
// Waits until the file exists, up to timeout_ms; whether it does.
bool WaitForFile(const std::wstring& path, DWORD timeout_ms = 20000);
// The names in the folder that begin with prefix.
std::vector<std::wstring> NamesStartingWith(const std::wstring& folder, const std::wstring& prefix);

// The texts of a window's children, in order.
std::vector<std::wstring> ChildTexts(HWND window);
// Saves what the screen shows of the window as a PNG file.
bool SaveWindowPicture(HWND window, const std::wstring& png_path);

}  // namespace pagelark::testing::win32
