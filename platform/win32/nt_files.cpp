#include "platform/win32/nt_files.h"

#include <winternl.h>

#include <cstring>
#include <vector>

namespace pagelark::win32 {

namespace {

using NtCreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                          PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG, ULONG,
                                          ULONG, PVOID, ULONG);
using NtSetInformationFileCall = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG,
                                                  FILE_INFORMATION_CLASS);
using RtlNtStatusToDosErrorCall = ULONG(NTAPI*)(NTSTATUS);

struct NativeCalls {
  NtCreateFileCall create_file = nullptr;
  NtSetInformationFileCall set_information = nullptr;
  RtlNtStatusToDosErrorCall to_win32_error = nullptr;
};

// A call of the module by its name; through a function type of no
// arguments, as the compiler asks of a cast between unlike ones.
template <typename Call>
Call Find(HMODULE module, const char* name) {
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// Every process has ntdll loaded; its calls are looked up once.
const NativeCalls& Native() {
  static const NativeCalls calls = [] {
    NativeCalls found;
    if (HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll")) {
      found.create_file = Find<NtCreateFileCall>(ntdll, "NtCreateFile");
      found.set_information = Find<NtSetInformationFileCall>(ntdll, "NtSetInformationFile");
      found.to_win32_error = Find<RtlNtStatusToDosErrorCall>(ntdll, "RtlNtStatusToDosError");
    }
    return found;
  }();
  return calls;
}

DWORD Win32Error(NTSTATUS status) {
  const NativeCalls& native = Native();
  return native.to_win32_error != nullptr ? native.to_win32_error(status) : ERROR_GEN_FAILURE;
}

UNICODE_STRING Counted(const std::wstring& name) {
  UNICODE_STRING counted;
  counted.Buffer = const_cast<wchar_t*>(name.c_str());
  counted.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  counted.MaximumLength = counted.Length;
  return counted;
}

}  // namespace

UniqueHandle OpenRelative(HANDLE folder, const std::wstring& name, const RelativeOpen& how) {
  const NativeCalls& native = Native();
  if (native.create_file == nullptr) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return UniqueHandle();
  }
  if (name.size() > 32767) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return UniqueHandle();
  }
  UNICODE_STRING counted = Counted(name);
  // Names compare without case, as the Win32 calls compare them.
  OBJECT_ATTRIBUTES attributes = {sizeof attributes,    folder,       &counted,
                                  OBJ_CASE_INSENSITIVE, how.security, nullptr};
  IO_STATUS_BLOCK io = {};
  HANDLE opened = nullptr;
  const NTSTATUS status =
      native.create_file(&opened, how.access | SYNCHRONIZE, &attributes, &io, nullptr,
                         FILE_ATTRIBUTE_NORMAL, how.share, how.disposition,
                         how.options | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT |
                             FILE_SYNCHRONOUS_IO_NONALERT,
                         nullptr, 0);
  if (status < 0) {
    ::SetLastError(Win32Error(status));
    return UniqueHandle();
  }
  return UniqueHandle(opened);
}

DWORD RenameRelative(HANDLE file, HANDLE to_folder, const std::wstring& name) {
  const NativeCalls& native = Native();
  if (native.set_information == nullptr) return ERROR_PROC_NOT_FOUND;
  // FILE_RENAME_INFORMATION: the name follows the fixed part.
  const std::size_t name_bytes = name.size() * sizeof(wchar_t);
  std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = to_folder;
  rename->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(rename->FileName, name.data(), name_bytes);
  const DWORD size = static_cast<DWORD>(buffer.size());
  if (::SetFileInformationByHandle(file, FileRenameInfo, rename, size)) return 0;
  const DWORD error = ::GetLastError();
  // Wine's SetFileInformationByHandle makes the name a full path under the
  // current folder before it hands it on, and so refuses one relative to
  // RootDirectory (an invalid parameter; a system that does the same would
  // find the path's syntax or the name bad). The native call it ends in
  // takes the name as it is, on Windows and on Wine alike.
  if (error != ERROR_INVALID_PARAMETER && error != ERROR_BAD_PATHNAME &&
      error != ERROR_INVALID_NAME) {
    return error;
  }
  IO_STATUS_BLOCK io = {};
  const NTSTATUS status = native.set_information(
      file, &io, rename, size, static_cast<FILE_INFORMATION_CLASS>(FileRenameInformation));
  return status < 0 ? Win32Error(status) : 0;
}

}  // namespace pagelark::win32
