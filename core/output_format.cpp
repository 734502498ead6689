#include "core/output_format.h"

#include <array>

namespace pagelark {

namespace {

constexpr std::array<std::string_view, 5> kDeviceTable = {"jpeg", "bmp16m", "jpeg", "png16m",
                                                          "tiff24nc"};
constexpr std::array<std::string_view, 5> kExtensionTable = {".jpg", ".bmp", ".jpg", ".png",
                                                             ".tiff"};

// A code past the tables reads as code 0, so no code can index past them.
std::size_t TableSlot(std::int32_t format) {
  return format >= 0 && format < static_cast<std::int32_t>(kDeviceTable.size())
             ? static_cast<std::size_t>(format)
             : 0;
}

}  // namespace

std::string_view DeviceName(std::int32_t format) { return kDeviceTable[TableSlot(format)]; }

std::string_view FileExtension(std::int32_t format) { return kExtensionTable[TableSlot(format)]; }

}  // namespace pagelark
