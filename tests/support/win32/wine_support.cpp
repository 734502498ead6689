#include "tests/support/win32/wine_support.h"

#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pagelark::testing::win32 {

// The first call measures and the second fills. The length is passed explicitly, so no terminating
// null is counted and the result has exactly the converted characters; empty text gives length 0
// and an empty result.
std::wstring Wide(const std::string& utf8) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

namespace {

// Measures and fills as Wide does. The last two arguments must be null for CP_UTF8, so a character
// the code page lacks is replaced without notice.
std::string Narrow(UINT code_page, const std::wstring& wide) {
  const int length = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(),
                      length, nullptr, nullptr);
  return narrow;
}

std::wstring WideFrom(UINT code_page, const std::string& text) {
  const int length =
      MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      length);
  return wide;
}

}  // namespace

std::string Utf8(const std::wstring& wide) { return Narrow(CP_UTF8, wide); }
// The two byte encodings meet in UTF-16, as Windows converts to and from that form.
std::string ToSystem(const std::string& utf8) { return Narrow(CP_ACP, Wide(utf8)); }
std::string FromSystem(const std::string& text) { return Utf8(WideFrom(CP_ACP, text)); }

// Relies on Wine's usual Z: drive, which stands for the host's root: /tmp/a becomes Z:\tmp\a.
std::wstring DosPath(const std::string& unix_path) {
  std::wstring path = L"Z:" + Wide(unix_path);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

WinTempDir::WinTempDir() {
  wchar_t base[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, base);
  // Shared by the whole process, so two folders alive at once differ; the process id keeps apart
  // test programs that run side by side.
  static unsigned counter = 0;
  for (;;) {
    path_ = std::wstring(base) + L"pagelark-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(counter++);
    // A name that is already taken makes this fail, and the next number is tried.
    if (CreateDirectoryW(path_.c_str(), nullptr)) break;
  }
}

WinTempDir::~WinTempDir() { RemoveTree(path_); }

void WriteFile(const std::wstring& path, const std::string& bytes) {
  std::ofstream(std::filesystem::path(path), std::ios::binary) << bytes;
}

std::string ReadFile(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeDirs(const std::wstring& path) {
  // Starting at 3 skips the drive's root. Z:\a\b makes Z:\a first and then, with no backslash
  // left, the whole path, as substr takes npos for the full length. A folder that exists already
  // just makes its call fail, and the loop goes on.
  for (std::size_t at = path.find(L'\\', 3);; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    if (at == std::wstring::npos) break;
  }
}

// Works from the inside out, because RemoveDirectoryW takes only an empty folder.
void RemoveTree(const std::wstring& path) {
  for (const std::wstring& name : ListFolder(path)) {
    const std::wstring child = path + L"\\" + name;
    const DWORD attributes = GetFileAttributesW(child.c_str());
    // A link is removed as itself. Stepping into it would empty the folder it points to, which may
    // lie outside this tree.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      RemoveLink(child);
      continue;
    }
    // Takes away the read-only attribute, which would make the deletion fail. The kind of entry
    // was read before this, so the test below still holds.
    SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveTree(child);
    } else {
      DeleteFileW(child.c_str());
    }
  }
  RemoveDirectoryW(path.c_str());
}

std::vector<std::wstring> ListFolder(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    // The entries for the folder itself and its parent must stay out, or RemoveTree would descend
    // into them.
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

namespace {

// The host's name of a Windows path under Wine; empty elsewhere.
std::wstring UnixName(const std::wstring& path) {
  using UnixNameCall = char*(CDECL*)(const wchar_t*);
  // Looked up at run time because the kernel32 of Windows itself has no such function; a direct
  // import would keep the program from starting there.
  const auto call = reinterpret_cast<UnixNameCall>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = call != nullptr ? call(path.c_str()) : nullptr;
  if (name == nullptr) return L"";
  const std::wstring wide = Wide(name);
  // Wine takes the name from the process heap and leaves it to the caller to free.
  HeapFree(GetProcessHeap(), 0, name);
  return wide;
}

}  // namespace

std::string HostPath(const std::wstring& path) { return Utf8(UnixName(path)); }

namespace {

bool IsLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Runs a host program under Wine, which gives no handle that waits for it:
// done says when it has done its work.
bool RunOnHost(const std::vector<std::wstring>& arguments, bool (*done)(const std::wstring&),
               const std::wstring& path) {
  // Nothing inherited: Wine hands a host program only the handles it can
  // give it as descriptors.
  std::wstring line = CommandLineOf(arguments);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  // The line is passed as a writable buffer because CreateProcessW may change it in place.
  if (!CreateProcessW(arguments[0].c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started)) {
    return false;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  // Waits about five seconds at most (250 times 20 ms), then looks one last time. A false result
  // can therefore also mean that the program is still at work.
  for (int attempt = 0; attempt < 250 && !done(path); ++attempt) Sleep(20);
  return done(path);
}

}  // namespace

bool PlantLink(const std::wstring& link, const std::wstring& target, bool folder) {
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | kUnprivileged;
  // The call's word is not enough: the name must also be visible afterwards. Otherwise the host's
  // ln makes the link, which needs no folder flag.
  if (CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && Exists(link)) return true;
  const std::wstring unix_link = UnixName(link);
  const std::wstring unix_target = UnixName(target);
  if (unix_link.empty() || unix_target.empty()) return false;
  // Wine shows a link to a file as that file: there is one once the name
  // reaches the target.
  return RunOnHost({DosPath("/bin/ln"), L"-s", unix_target, unix_link}, Exists, link);
}

namespace {

// A word for /bin/sh: in single quotes, a quote of its own closed and escaped.
std::string ShellWord(const std::string& word) {
  // For example, it's becomes 'it'\''s', which the shell joins back into one word.
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

bool RunOnHostAndWait(const std::vector<std::string>& arguments, const std::string& folder,
                      DWORD timeout_ms) {
  // Wine gives no handle that waits for a host program: the shell leaves
  // the status in a file when the program has ended.
  WinTempDir scratch;
  const std::wstring status = scratch / L"status";
  const std::string host_status = HostPath(status);
  // With no host path this is not Wine, and there is no host shell to run.
  if (HostPath(scratch.path()).empty()) return false;
  // The command hangs on cd by &&, so if the folder cannot be entered the program does not run and
  // the status written below is that of cd.
  std::string command = folder.empty() ? "" : "cd " + ShellWord(folder) + " && ";
  for (const std::string& argument : arguments) command += ShellWord(argument) + " ";
  // The status is written under another name and then renamed. Waiting for the final name thus
  // cannot catch a file that the shell has opened but not yet filled.
  command += "; echo $? > " + ShellWord(host_status + ".part") + " && mv " +
             ShellWord(host_status + ".part") + " " + ShellWord(host_status);
  // RunOnHost gives up after its own five seconds, which a longer program may well need; the wait
  // for timeout_ms comes on top of that.
  if (!RunOnHost({DosPath("/bin/sh"), L"-c", Wide(command)}, Exists, status) &&
      !WaitForFile(status, timeout_ms)) {
    return false;
  }
  // echo ends the number with a newline, so this is exit status 0 exactly.
  return ReadFile(status) == "0\n";
}

std::wstring MapDrive(const std::wstring& folder) {
  // Wine finds its drives as links in dosdevices, beside c:.
  std::string devices = HostPath(L"C:\\");
  const std::size_t c = devices.rfind("/c:");
  if (c == std::string::npos || HostPath(folder).empty()) return L"";
  devices.resize(c + 1);
  // Takes the first letter from P to Y that has no drive. If the link cannot be made there, later
  // letters are not tried.
  for (wchar_t letter = L'P'; letter <= L'Y'; ++letter) {
    const std::wstring drive = std::wstring(1, letter) + L":";
    if (GetDriveTypeW((drive + L"\\").c_str()) != DRIVE_NO_ROOT_DIR) continue;
    // Wine names these links in lower case: P gives p:.
    const std::string link = devices + static_cast<char>(letter - L'A' + 'a') + ":";
    if (RunOnHostAndWait({"/bin/ln", "-s", HostPath(folder), link}) && Exists(drive + L"\\")) {
      return drive;
    }
    return L"";
  }
  return L"";
}

void UnmapDrive(const std::wstring& drive) {
  // Takes the form MapDrive returns, such as P:, and does nothing for the empty string it returns
  // on failure.
  if (drive.size() != 2) return;
  std::string devices = HostPath(L"C:\\");
  const std::size_t c = devices.rfind("/c:");
  if (c == std::string::npos) return;
  devices.resize(c + 1);
  // The sum expects a capital letter, as MapDrive gives it.
  RunOnHostAndWait({"/bin/rm", "-f", devices + static_cast<char>(drive[0] - L'A' + 'a') + ":"});
}

namespace {

// Wine's dosdevices folder, with its closing "/"; empty elsewhere.
std::string DosDevices() {
  std::string devices = HostPath(L"C:\\");
  const std::size_t c = devices.rfind("/c:");
  if (c == std::string::npos) return "";
  devices.resize(c + 1);
  return devices;
}

}  // namespace

std::wstring MapShare(const std::wstring& folder, const std::wstring& name) {
  // Wine finds \\SERVER\SHARE as dosdevices/unc/SERVER/SHARE.
  const std::string devices = DosDevices();
  if (devices.empty() || HostPath(folder).empty()) return L"";
  const std::string server = devices + "unc/localhost";
  const std::wstring share = L"\\\\localhost\\" + name;
  if (RunOnHostAndWait({"/bin/mkdir", "-p", server}) &&
      RunOnHostAndWait({"/bin/ln", "-sfn", HostPath(folder), server + "/" + Utf8(name)}) &&
      Exists(share + L"\\")) {
    return share;
  }
  return L"";
}

void UnmapShare(const std::wstring& name) {
  const std::string devices = DosDevices();
  if (!devices.empty())
    RunOnHostAndWait({"/bin/rm", "-f", devices + "unc/localhost/" + Utf8(name)});
}

void RemoveLink(const std::wstring& link) {
  const std::wstring unix_link = UnixName(link);
  if (unix_link.empty()) {
    // Outside Wine, a link to a folder must be removed as a folder and one to a file as a file.
    // Both calls take away the link and leave its target.
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveDirectoryW(link.c_str());
    } else {
      DeleteFileW(link.c_str());
    }
    return;
  }
  // Asks whether the name is still a link, since rm runs on its own and may finish after this
  // process has gone on.
  RunOnHost(
      {DosPath("/bin/rm"), L"-f", unix_link},
      [](const std::wstring& path) { return !IsLink(path); }, link);
}

// Joins the arguments so that a program using the C runtime's usual splitting gets the same ones
// back. The program's name follows simpler rules: it is put in quotes, with its backslashes left
// single, since they escape nothing there. An empty argument also needs quotes, or it would
// vanish.
std::wstring CommandLineOf(const std::vector<std::wstring>& arguments) {
  std::wstring line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += L' ';
    const std::wstring& argument = arguments[i];
    if (i > 0 && !argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
      line += argument;
      continue;
    }
    line += L'"';
    std::size_t backslashes = 0;
    // Backslashes are held back until the next character is known, as they have a special meaning
    // only before a quote. There they are doubled and one more escapes the quote: a\"b is written
    // a\\\"b, while a\b stays as it is.
    for (wchar_t c : argument) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      line.append(c == L'"' && i > 0 ? 2 * backslashes + 1 : backslashes, L'\\');
      backslashes = 0;
      line += c;
    }
    line.append(i > 0 ? 2 * backslashes : backslashes, L'\\');
    line += L'"';
  }
  return line;
}

// The variables are set in this process just long enough for the child to inherit them, so other
// threads see them too in that time. Returns the process handle, which the caller must close, or
// nullptr when the program did not start.
HANDLE StartProgram(const std::vector<std::wstring>& arguments,
                    const std::vector<std::pair<std::wstring, std::wstring>>& environment,
                    const std::wstring& output_file, const std::wstring& folder,
                    const std::wstring& input_file) {
  std::vector<std::pair<std::wstring, std::wstring>> saved;
  for (const auto& [name, value] : environment) {
    wchar_t old[32768];
    const DWORD length = GetEnvironmentVariableW(name.c_str(), old, 32768);
    // A lone null character, which no real value can contain, stands for a variable to be removed
    // again afterwards.
    saved.emplace_back(name, length > 0 ? std::wstring(old, length) : std::wstring(1, L'\0'));
    SetEnvironmentVariableW(name.c_str(), value.c_str());
  }
  // TRUE makes the file handles inheritable, and CreateProcessW below is told to pass such handles
  // on; the child needs both to use them.
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE output = output_file.empty()
                      ? INVALID_HANDLE_VALUE
                      : CreateFileW(output_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE input = input_file.empty()
                     ? INVALID_HANDLE_VALUE
                     : CreateFileW(input_file.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherited,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (output != INVALID_HANDLE_VALUE) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    // One handle serves both streams, so their text lands in the same file in the order it is
    // written.
    startup.hStdError = output;
  }
  if (input != INVALID_HANDLE_VALUE) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
  }
  std::wstring line = CommandLineOf(arguments);
  PROCESS_INFORMATION started = {};
  const BOOL ok =
      CreateProcessW(arguments[0].c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     folder.empty() ? nullptr : folder.c_str(), &startup, &started);
  // The child has its own copies by now; keeping these would hold the files open here.
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  // Runs before the result is looked at, so a failed start also leaves the environment restored.
  for (const auto& [name, value] : saved) {
    SetEnvironmentVariableW(name.c_str(),
                            value == std::wstring(1, L'\0') ? nullptr : value.c_str());
  }
  if (!ok) return nullptr;
  CloseHandle(started.hThread);
  return started.hProcess;
}

Ran RunProgram(const std::vector<std::wstring>& arguments,
               const std::vector<std::pair<std::wstring, std::wstring>>& environment,
               const std::wstring& folder, DWORD timeout_ms) {
  WinTempDir scratch;
  const std::wstring output = scratch / L"output.txt";
  Ran ran;
  HANDLE process = StartProgram(arguments, environment, output, folder);
  if (process == nullptr) return ran;
  // TerminateProcess only asks for the end and returns. The second wait makes sure the process is
  // gone before its exit code and output are read; a program stopped this way reports 999.
  if (WaitForSingleObject(process, timeout_ms) != WAIT_OBJECT_0) TerminateProcess(process, 999);
  WaitForSingleObject(process, INFINITE);
  GetExitCodeProcess(process, &ran.exit_code);
  CloseHandle(process);
  // Must come before the return, when scratch removes the folder with the file in it.
  ran.output = ReadFile(output);
  return ran;
}

void SetStringValue(HKEY root, const std::wstring& key, const std::wstring& name,
                    const std::wstring& value) {
  HKEY opened = nullptr;
  RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr);
  // The size is in bytes and includes the terminating null, as REG_SZ expects: abc takes 8. An
  // empty name sets the key's default value.
  RegSetValueExW(opened, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(opened);
}

void DeleteKey(HKEY root, const std::wstring& key) {
  // What lies under the key goes first, because RegDeleteKeyW refuses a key that has subkeys.
  RegDeleteTreeW(root, key.c_str());
  RegDeleteKeyW(root, key.c_str());
}

namespace {

// Carries the wanted window into the enumeration callback and the match back out. The strings are
// borrowed from the caller and must outlive the enumeration; an empty one sets no condition.
struct Search {
  DWORD process_id;
  const std::wstring* caption;
  const std::wstring* child_text;
  HWND found = nullptr;
};

std::wstring TextOf(HWND window) {
  // Holds 1023 characters and the null; a longer text is cut, so it cannot equal a longer wanted
  // one.
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

// TRUE moves on to the next window and FALSE ends the enumeration, so the first visible window
// that meets the conditions is the one kept.
BOOL CALLBACK ConsiderWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->process_id || !IsWindowVisible(window)) return TRUE;
  if (!search->caption->empty() && TextOf(window) != *search->caption) return TRUE;
  if (!search->child_text->empty()) {
    bool holds = false;
    for (const std::wstring& text : ChildTexts(window))
      holds = holds || text == *search->child_text;
    if (!holds) return TRUE;
  }
  search->found = window;
  return FALSE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM data) {
  reinterpret_cast<std::vector<std::wstring>*>(data)->push_back(TextOf(window));
  return TRUE;
}

// CRC-32 bit by bit. The mask 0u - (crc & 1u) is all ones when the low bit is set and zero
// otherwise, so the polynomial is mixed in just when it should be. The closing inversion is left
// to the caller, as Chunk does.
std::uint32_t Crc(const std::string& bytes, std::uint32_t crc = 0xFFFFFFFFu) {
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

// Highest byte first, as PNG wants: 258 becomes 00 00 01 02.
std::string BigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// The length counts the data alone, while the checksum covers the type as well.
std::string Chunk(const std::string& type, const std::string& data) {
  return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
         BigEndian(Crc(type + data) ^ 0xFFFFFFFFu);
}

// A PNG of RGB rows, its pixel data in stored (uncompressed) deflate blocks.
std::string Png(int width, int height, const std::string& rows) {
  // The zlib header comes first; a and b gather the Adler-32 checksum of the raw rows, which has
  // to follow the last block.
  std::string deflate = "\x78\x01";
  std::uint32_t a = 1, b = 0;
  for (unsigned char byte : rows) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block holds at most 65535 bytes: 70000 bytes make one of 65535 and a last one of
  // 4465. The test for at == 0 gives empty input its one, empty, last block.
  for (std::size_t at = 0; at < rows.size() || at == 0;) {
    const std::size_t size = std::min<std::size_t>(rows.size() - at, 65535);
    const bool last = at + size >= rows.size();
    deflate += static_cast<char>(last ? 1 : 0);
    // The length goes low byte first, unlike PNG's own numbers, and is repeated with its bits
    // inverted.
    deflate += static_cast<char>(size & 0xFF);
    deflate += static_cast<char>(size >> 8);
    deflate += static_cast<char>(~size & 0xFF);
    deflate += static_cast<char>((~size >> 8) & 0xFF);
    deflate += rows.substr(at, size);
    at += size;
    if (last) break;
  }
  deflate += BigEndian((b << 16) | a);
  // The five bytes say 8 bits a channel, RGB, standard compression and filtering, and no
  // interlacing. Their count is spelled out because the string would otherwise end at the first
  // null byte.
  const std::string header = BigEndian(static_cast<std::uint32_t>(width)) +
                             BigEndian(static_cast<std::uint32_t>(height)) +
                             std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", deflate) +
         Chunk("IEND", "");
}

}  // namespace

HWND WaitForWindow(DWORD process_id, const std::wstring& caption, const std::wstring& child_text,
                   DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  // Looks once before checking the time, so a timeout of 0 still finds a window that is already
  // there.
  do {
    Search search{process_id, &caption, &child_text};
    EnumWindows(&ConsiderWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    Sleep(100);
  } while (GetTickCount64() < deadline);
  return nullptr;
}

namespace {

struct ClassSearch {
  DWORD process_id;
  const std::wstring* window_class;
  HWND found = nullptr;
};

BOOL CALLBACK ConsiderWindowClass(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<ClassSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  // Visibility is not asked for here, so hidden windows match too, unlike in ConsiderWindow.
  if (owner != search->process_id || *search->window_class != name) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

HWND WaitForWindowOfClass(DWORD process_id, const std::wstring& window_class, DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  do {
    ClassSearch search{process_id, &window_class};
    EnumWindows(&ConsiderWindowClass, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    Sleep(50);
  } while (GetTickCount64() < deadline);
  return nullptr;
}

// Takes one snapshot of the running processes and returns handles that the caller must close. They
// carry the SYNCHRONIZE right alone: enough to wait for a child's end, not to read its exit code
// or stop it.
std::vector<HANDLE> ChildProcesses(DWORD process_id, const std::wstring& executable) {
  std::vector<HANDLE> children;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return children;
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless the size is filled in beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID != process_id ||
        _wcsicmp(entry.szExeFile, executable.c_str()) != 0) {
      continue;
    }
    // A child that has ended since the snapshot may no longer open and is then left out.
    if (HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
      children.push_back(child);
    }
  }
  CloseHandle(snapshot);
  return children;
}

bool WaitForFile(const std::wstring& path, DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  // Sees that the name exists, not that its writer has finished; RunOnHostAndWait gets round this
  // by renaming.
  while (!Exists(path)) {
    if (GetTickCount64() >= deadline) return false;
    Sleep(20);
  }
  return true;
}

std::vector<std::wstring> NamesStartingWith(const std::wstring& folder,
                                            const std::wstring& prefix) {
  std::vector<std::wstring> names;
  for (const std::wstring& name : ListFolder(folder)) {
    // Searching backwards from position 0 can match at the very start alone, so this is a test for
    // the prefix; an empty prefix takes in the whole folder.
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

std::vector<std::wstring> ChildTexts(HWND window) {
  std::vector<std::wstring> texts;
  // Goes down to children of children as well, so texts inside nested controls are in the list.
  EnumChildWindows(window, &CollectChild, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// Copies the window's rectangle from the screen, not from the window, so whatever covers it shows
// in the picture.
bool SaveWindowPicture(HWND window, const std::wstring& png_path) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return false;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // With four bytes a pixel, rows need no padding, and a pixel's place is simply (y * width + x) *
  // 4.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  std::string rows;
  for (int y = 0; y < height; ++y) {
    rows += '\0';  // no filter
    for (int x = 0; x < width; ++x) {
      // GDI stores blue, green, red and a fourth byte; PNG wants red, green, blue, so the order is
      // turned and the fourth dropped.
      const std::uint8_t* bgra = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      rows += static_cast<char>(bgra[2]);
      rows += static_cast<char>(bgra[1]);
      rows += static_cast<char>(bgra[0]);
    }
  }
  std::ofstream out(std::filesystem::path(png_path), std::ios::binary);
  out << Png(width, height, rows);
  return static_cast<bool>(out);
}

}  // namespace pagelark::testing::win32
