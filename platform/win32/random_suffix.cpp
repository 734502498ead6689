#include "platform/win32/random_suffix.h"

#include <windows.h>

#include <ntsecapi.h>

#include <atomic>
#include <cstdint>
#include <iterator>

namespace pagelark::win32 {

std::wstring RandomSuffix() {
  static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (!RtlGenRandom(bytes, sizeof bytes)) {
    // No random source: at least no two calls alike, so that a caller that
    // tries again on a name taken gets another.
    static std::atomic<std::uint32_t> calls{0};
    LARGE_INTEGER now = {};
    ::QueryPerformanceCounter(&now);
    const std::uint64_t mixed = static_cast<std::uint64_t>(now.QuadPart) ^
                                (std::uint64_t{::GetCurrentProcessId()} << 32) ^ calls++;
    for (std::size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] ^= static_cast<unsigned char>(mixed >> (8 * i));
  }
  std::wstring suffix;
  for (unsigned char byte : bytes) suffix += kLetters[byte % (std::size(kLetters) - 1)];
  return suffix;
}

}  // namespace pagelark::win32
