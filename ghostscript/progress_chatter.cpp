/*
 * Filters captured Ghostscript output line by line, compacting the kept lines towards the front of
 * the same buffer. Small predicates decide by fixed wording whether a line is chatter, and a flag
 * remembers whether the banner at the start is still running. Lines that do not match exactly are
 * kept, so a doubtful line stays visible.
 */
#include "ghostscript/progress_chatter.h"

#include <cstring>

namespace pagelark {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  // The size check comes first because the unsigned subtraction would wrap for a text shorter than
  // the suffix.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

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
    // 17 is the length of "Processing pages ", and 18 adds the final period. The prefix ends in a
    // space, so a line that also ends in a period has at least 18 characters. The example leaves
    // "1 through 4", split around the 9 characters of " through ".
    const std::string_view range = line.substr(17, line.size() - 18);
    const std::size_t through = range.find(" through ");
    return through != std::string_view::npos && IsNumber(range.substr(0, through)) &&
           IsNumber(range.substr(through + 9));
  }
  // "Page 3"
  if (StartsWith(line, "Page ")) return IsNumber(line.substr(5));
  // "Loading font Helvetica (or substitute) from /usr/share/...",
  // "Loading CIDFont NAME (or substitute) from ...",
  // "Loading NimbusSans-Bold font from /usr/share/...... 4384456 ... 1 done."
  if (StartsWith(line, "Loading ")) {
    return line.find(" (or substitute) from ") != std::string_view::npos ||
           (line.find(" font from ") != std::string_view::npos && EndsWith(line, " done."));
  }
  return line == "Querying operating system for font files...";
}

}  // namespace

std::size_t RemoveProgressChatter(char* text, std::size_t length) {
  const std::string_view captured(text, length);
  std::size_t kept = 0;
  bool in_banner = false;
  for (std::size_t start = 0; start < captured.size();) {
    // A last line without a newline is incomplete and is kept even if it reads "Page 3".
    const std::size_t end = captured.find('\n', start);
    const bool complete = end != std::string_view::npos;
    const std::size_t next = complete ? end + 1 : captured.size();
    std::string_view line = captured.substr(start, next - start);
    // Line ends come off only for matching; a kept line is moved with its own "\n" or "\r\n".
    if (EndsWith(line, "\n")) line.remove_suffix(1);
    if (EndsWith(line, "\r")) line.remove_suffix(1);
    bool dropped = false;
    if (start == 0 && complete && IsBannerTitle(line)) {
      in_banner = dropped = true;
    } else if (in_banner && complete && IsBannerLine(line)) {
      dropped = true;
    } else {
      in_banner = false;
      dropped = complete && IsProgressLine(line);
    }
    // Kept bytes move down over dropped ones; they never overtake the reader.
    if (!dropped) {
      // With "Page 1\nerror\n" the 6 bytes of "error\n" move from 7 to 0. The ranges may overlap,
      // which memmove allows.
      if (kept != start) std::memmove(text + kept, text + start, next - start);
      kept += next - start;
    }
    start = next;
  }
  // Bytes past this count are leftovers and no terminating zero is written, so the caller must cut
  // the text here.
  return kept;
}

std::string WithoutProgressChatter(std::string_view captured) {
  std::string copy(captured);
  copy.resize(RemoveProgressChatter(copy.data(), copy.size()));
  return copy;
}

}  // namespace pagelark
