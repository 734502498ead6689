// The structure check on images that cannot be had on disk in a test.
#include "core/image_check.h"

#include <gtest/gtest.h>

#include <string>

#include "core/output_format.h"

namespace pagelark {
namespace {

std::string Le32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// A BMP header claiming stored_size, in a file of size bytes.
bool BmpLooksComplete(std::uint32_t stored_size, std::uint64_t size) {
  const std::string header = "BM" + Le32(stored_size);
  return ImageLooksComplete(kFormatBmp, size, [&](std::uint64_t offset, std::size_t length) {
    return offset < header.size() ? header.substr(offset, length) : std::string();
  });
}

TEST(ImageCheck, ABmpsThirtyTwoBitSizeFieldHoldsTheSizeModuloTwoToThe32) {
  const std::uint64_t five_gib = std::uint64_t{5} << 30;
  struct Case {
    std::uint32_t stored;
    std::uint64_t size;
    bool whole;
  } cases[] = {
      {1000, 1000, true},
      {1000, 999, false},   // cut off
      {1000, 1001, false},  // not what it says
      // Over 4 GiB the field wraps: the whole file stores size mod 2^32.
      {static_cast<std::uint32_t>(five_gib + 54), five_gib + 54, true},
      {static_cast<std::uint32_t>(five_gib + 54), five_gib + 53, false},
      {static_cast<std::uint32_t>(five_gib + 54), (std::uint64_t{1} << 32) + 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cases[" << (&c - &cases[0]) << "]");
    EXPECT_EQ(BmpLooksComplete(c.stored, c.size), c.whole) << c.stored << " " << c.size;
  }
}

}  // namespace
}  // namespace pagelark
