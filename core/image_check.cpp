/*
 * Judges from a few short reads whether an image file reaches its own end, without decoding its
 * pixels. ImageLooksComplete picks the test by format: BMP compares a stored size, PNG and JPEG
 * their first and last bytes, and TIFF goes through TiffComplete, which follows the header to the
 * directory and from there to the strips. Read16 and Read32 decode numbers in either byte order
 * and give 0 where the bytes run out.
 */
#include "core/image_check.h"

#include <algorithm>
#include <vector>

#include "core/output_format.h"

namespace pagelark {

namespace {

std::uint32_t Read16(const std::string& bytes, std::size_t at, bool little) {
  if (at + 2 > bytes.size()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  return little ? b(0) | b(1) << 8 : b(0) << 8 | b(1);
}

std::uint32_t Read32(const std::string& bytes, std::size_t at, bool little) {
  if (at + 4 > bytes.size()) return 0;
  // Widened to unsigned 32 bits first: as an int, a byte of 0x80 or more shifted by 24 would reach
  // the sign bit.
  const auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
  };
  return little ? b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24
                : b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

bool TiffComplete(std::uint64_t size, const ReadBytes& read) {
  const std::string header = read(0, 8);
  if (header.size() < 8) return false;
  // The explicit lengths keep the zero byte in the comparison. "II" marks little-endian numbers,
  // "MM" big-endian.
  const bool little = header.compare(0, 4, "II*\0", 4) == 0;
  if (!little && header.compare(0, 4, "MM\0*", 4) != 0) return false;
  const std::uint32_t ifd = Read32(header, 4, little);
  const std::string count_bytes = read(ifd, 2);
  const std::uint32_t entries = Read16(count_bytes, 0, little);
  if (count_bytes.size() < 2 || entries == 0) return false;
  // An entry takes 12 bytes: tag at 0, type at 2, count at 4, and at 8 the values or their offset.
  const std::string table = read(ifd + 2, entries * 12);
  if (table.size() < entries * 12u) return false;
  // The strips' offsets and byte counts: inline for one strip, else an array.
  auto values = [&](std::uint16_t tag) {
    std::vector<std::uint64_t> found;
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::size_t at = i * 12;
      if (Read16(table, at, little) != tag) continue;
      const std::uint32_t type = Read16(table, at + 2, little);
      const std::uint32_t count = Read32(table, at + 4, little);
      const std::size_t width = type == 3 ? 2 : 4;
      // Values of up to 4 bytes sit in the entry itself: two of 16 bits do, while two of 32 bits
      // take 8 bytes and are read from the offset.
      const std::string data = count * width <= 4
                                   ? table.substr(at + 8, 4)
                                   : read(Read32(table, at + 8, little), count * width);
      for (std::uint32_t k = 0; k < count && (k + 1) * width <= data.size(); ++k) {
        found.push_back(width == 2 ? Read16(data, k * 2, little) : Read32(data, k * 4, little));
      }
    }
    return found;
  };
  // Tags 273 and 279 are StripOffsets and StripByteCounts, paired by index.
  const std::vector<std::uint64_t> offsets = values(273), counts = values(279);
  if (offsets.empty() || offsets.size() != counts.size()) return false;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    // Both are 64 bits wide, so the sum of two 32-bit values cannot wrap.
    if (offsets[i] + counts[i] > size) return false;
  }
  return true;
}

}  // namespace

bool ImageLooksComplete(std::int32_t format, std::uint64_t size, const ReadBytes& read) {
  switch (format) {
    case kFormatBmp: {
      const std::string header = read(0, 6);
      // The stored size is 32 bits: a whole file over 4 GiB stores its size
      // modulo 2^32.
      return header.size() == 6 && header.compare(0, 2, "BM") == 0 &&
             Read32(header, 2, true) == static_cast<std::uint32_t>(size);
    }
    case kFormatPng: {
      static const std::string kEnd("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
      // 20 is the 8-byte signature plus the 12-byte end chunk; it also keeps the unsigned size -
      // 12 from wrapping.
      return size >= 20 && read(0, 8) == std::string("\x89PNG\r\n\x1a\n", 8) &&
             read(size - 12, 12) == kEnd;
    }
    case kFormatTiff:
      return TiffComplete(size, read);
    default:  // JPEG, the format of code 0 and of unknown codes
      return size >= 4 && read(0, 2) == "\xFF\xD8" && read(size - 2, 2) == "\xFF\xD9";
  }
}

}  // namespace pagelark
