#include "ghostscript/progress_chatter.h"

#include <cstring>
#include <vector>

#include "base/text_match.h"
#include "ghostscript/font_messages.h"

namespace pagelark {

namespace {

bool IsNumber(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "GPL Ghostscript 10.0.0 (2022-09-21)": a product name, "Ghostscript", a
// version and a date in parentheses.
bool IsBannerTitle(std::string_view line) {
  // The name must start within the first 24 characters; in the example above it starts at 4. A
  // colon anywhere marks the line as a message, which is kept.
  const std::size_t name = line.find("Ghostscript ");
  return name != std::string_view::npos && name < 24 && EndsWith(line, ")") &&
         line.find(" (", name) != std::string_view::npos &&
         line.find(':') == std::string_view::npos;
}

bool IsBannerLine(std::string_view line) {
  return StartsWith(line, "Copyright (C)") || StartsWith(line, "This software ") ||
         StartsWith(line, "see the file ");
}

bool IsProgressLine(std::string_view line) {
  // "Processing pages 1 through 4."
  if (StartsWith(line, "Processing pages ") && EndsWith(line, ".")) {
    const std::string_view range = line.substr(17, line.size() - 18);
    const std::size_t through = range.find(" through ");
    return through != std::string_view::npos && IsNumber(range.substr(0, through)) &&
           IsNumber(range.substr(through + 9));
  }
  // "Page 3"
  if (StartsWith(line, "Page ")) return IsNumber(line.substr(5));
  return false;
}

// The places a font search looked, kept in the text until its outcome
// says whether they go: where each begins there, and its length.
struct HeldStep {
  std::size_t at;
  std::size_t length;  // without its line end
};

// The held steps stay: each one Ghostscript misreported is mended from the
// step after it.
void KeepSteps(char* text, std::vector<HeldStep>& steps) {
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
    MendFontResourcePath(text + steps[i].at, steps[i].length,
                         std::string_view(text + steps[i + 1].at, steps[i + 1].length));
  }
  steps.clear();
}

}  // namespace

std::size_t RemoveProgressChatter(char* text, std::size_t length, const FontNames* names) {
  const std::string_view captured(text, length);
  std::size_t kept = 0;
  bool in_banner = false;
  std::vector<HeldStep> steps;
  for (std::size_t start = 0; start < captured.size();) {
    const std::size_t end = captured.find('\n', start);
    const bool complete = end != std::string_view::npos;
    const std::size_t next = complete ? end + 1 : captured.size();
    std::string_view line = captured.substr(start, next - start);
    if (EndsWith(line, "\n")) line.remove_suffix(1);
    if (EndsWith(line, "\r")) line.remove_suffix(1);
    const std::size_t line_length = line.size();
    bool dropped = false;
    bool step = false;
    if (start == 0 && complete && IsBannerTitle(line)) {
      in_banner = dropped = true;
    } else if (in_banner && complete && IsBannerLine(line)) {
      dropped = true;
    } else {
      in_banner = false;
      const FontLine font = complete ? ClassifyFontLine(line, names) : FontLine::kOther;
      if (font == FontLine::kFound) {
        // The search found the font: the places it looked first go too.
        if (!steps.empty()) kept = steps.front().at;
        steps.clear();
        dropped = true;
      } else if (font == FontLine::kSearchStep) {
        step = true;
      } else {
        dropped = complete && (font == FontLine::kSearching || IsProgressLine(line));
        if (!dropped) KeepSteps(text, steps);
      }
    }
    // Kept bytes move down over dropped ones; they never overtake the reader.
    if (!dropped) {
      if (step) steps.push_back({kept, line_length});
      if (kept != start) std::memmove(text + kept, text + start, next - start);
      kept += next - start;
    }
    start = next;
  }
  KeepSteps(text, steps);
  return kept;
}

std::string WithoutProgressChatter(std::string_view captured, const FontNames* names) {
  std::string copy(captured);
  copy.resize(RemoveProgressChatter(copy.data(), copy.size(), names));
  return copy;
}

}  // namespace pagelark
