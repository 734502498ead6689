// Whether an image file Ghostscript wrote is whole: a disk that filled up,
// or a quota, can leave a cut-off file behind a run that ended with 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pagelark {

// Up to length bytes of the file at offset (fewer at its end).
using ReadBytes = std::function<std::string(std::uint64_t offset, std::size_t length)>;

// By the format's own structure: BMP's stored size, JPEG's end marker,
// PNG's end chunk, and for TIFF the strips lying inside the file.
bool ImageLooksComplete(std::int32_t format, std::uint64_t size, const ReadBytes& read);

}  // namespace pagelark
