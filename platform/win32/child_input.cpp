#include "platform/win32/child_input.h"

#include <cstdint>
#include <cstdio>

#include "platform/system_text.h"
#include "platform/win32/file_handles.h"
#include "platform/win32/wide_text.h"

namespace pagelark::win32 {

std::string HandleDeviceName(HANDLE handle) {
  char name[32];
  // The doubled percent signs print as single ones: handle 0x1A4 gives "%handle%000001A4".
  std::snprintf(name, sizeof name, "%%handle%%%08lX",
                static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(handle)));
  return name;
}

Result<UniqueHandle> OwnHandleOn(HANDLE opened, const std::string& shown) {
  // Shared as the first handle is, as a POSIX open leaves a file to others.
  UniqueHandle own(::ReOpenFile(opened, GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
  if (!own.valid()) return Status::Error(LastErrorReason("開き直せません", shown));
  const std::optional<HandleFacts> first = FactsOf(opened);
  const std::optional<HandleFacts> again = FactsOf(own.get());
  if (!first || !again || !(again->identity == first->identity)) {
    return Status::Error(shown +
                         Utf8ToSystem(": 開いたファイルの名前が今は別のファイルを指しています"));
  }
  return own;
}

std::vector<std::string> NamingOwnHandle(std::vector<std::string> arguments,
                                         const std::string& given_name,
                                         const std::string& own_name) {
  // An empty name matches at every position, so the loop below would never end.
  if (given_name.empty()) return arguments;
  for (std::string& argument : arguments) {
    for (std::size_t at = 0; (at = argument.find(given_name, at)) != std::string::npos;) {
      argument.replace(at, given_name.size(), own_name);
      // Skips the inserted name; if it contains the given one, searching it again would replace
      // without end.
      at += own_name.size();
    }
  }
  return arguments;
}

}  // namespace pagelark::win32
