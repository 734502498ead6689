// What Ghostscript prints about its own progress rather than about the
// document: the banner it starts with, "Processing pages 1 through 4." and
// "Page 3", and its font chatter (font_messages.h: the fonts it found and
// loaded, the folders it scanned, and the places a search looked when the
// search then found the font). Ghostscript runs without -q, because -q would
// also silence its summary of what it repaired or ignored in a damaged PDF,
// and its font warnings; these lines are taken out of the capture instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ghostscript/font_names.h"

namespace pagelark {

// Takes the banner at the text's start and the progress lines out of the
// length bytes at text, in place (a capture can be large); every other byte
// stays as Ghostscript wrote it, but for a font path that Ghostscript
// misreports (MendFontResourcePath). Returns how many bytes remain. The
// font lines are judged by the maps of the run (FontNames; none: nullptr,
// and the PDF interpreter's "(or substitute)" lines count as found).
std::size_t RemoveProgressChatter(char* text, std::size_t length, const FontNames* names);

// The same, on a copy.
std::string WithoutProgressChatter(std::string_view captured, const FontNames* names = nullptr);

}  // namespace pagelark
