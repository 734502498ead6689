// What Ghostscript prints about its own progress rather than about the
// document: the banner it starts with, "Processing pages 1 through 4." and
// "Page 3", and the notes on the fonts it loads. Ghostscript runs without
// -q, because -q would also silence its summary of what it repaired or
// ignored in a damaged PDF; these lines are taken out of the capture instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pagelark {

// Takes the banner at the text's start and the progress lines out of the
// length bytes at text, in place (a capture can be large); every other byte
// stays as Ghostscript wrote it. Returns how many bytes remain.
std::size_t RemoveProgressChatter(char* text, std::size_t length);

// The same, on a copy.
std::string WithoutProgressChatter(std::string_view captured);

}  // namespace pagelark
