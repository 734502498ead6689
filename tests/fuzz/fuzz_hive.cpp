// The hive parser: whatever it accepts, it writes back in a form that reads
// as the same hive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/hive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pagelark;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Result<Hive> parsed = ParseHive(text, "HKEY_CURRENT_USER");
  if (!parsed.ok()) return 0;
  const std::string written = WriteHive(*parsed);
  const Result<Hive> again = ParseHive(written, "HKEY_CURRENT_USER");
  if (!again.ok() || !(*again == *parsed) || WriteHive(*again) != written) std::abort();
  return 0;
}
