// Output format codes and the Ghostscript device and file extension of each.
#pragma once

#include <cstdint>
#include <string_view>

namespace pagelark {

// 1 BMP, 2 JPEG, 3 PNG, 4 TIFF. Code 0 (and any code outside 0 to 4, which
// only a stored setting can hold) behaves as JPEG.
enum OutputFormat : std::int32_t {
  kFormatNone = 0,
  kFormatBmp = 1,
  kFormatJpeg = 2,
  kFormatPng = 3,
  kFormatTiff = 4,
};

// "bmp16m", "jpeg", "png16m" or "tiff24nc".
std::string_view DeviceName(std::int32_t format);
// ".bmp", ".jpg", ".png" or ".tiff".
std::string_view FileExtension(std::int32_t format);

}  // namespace pagelark
