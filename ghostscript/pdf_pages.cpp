#include "ghostscript/pdf_pages.h"

#include <charconv>
#include <string>

#include "ghostscript/progress_chatter.h"

namespace pagelark {

namespace {

constexpr std::string_view kAnnouncementStart = "Processing pages 1 through ";
constexpr std::string_view kPageLineStart = "Page ";
// The PDF interpreter looks for its header in a string of this length.
constexpr std::size_t kHeaderWindow = 1023;

// The number the whole of text is, when it is one (no sign, no blanks).
bool ParseCount(std::string_view text, int& number) {
  if (text.empty() || text.size() > 9) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Calls each(line, start) for every complete line until it returns false.
template <typename Each>
void ForCompleteLines(std::string_view text, Each each) {
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return;
    if (!each(WithoutLineEnd(text.substr(start, end + 1 - start)), start)) return;
    start = end + 1;
  }
}

}  // namespace

bool GhostscriptRunsAsPdf(std::string_view start) {
  std::size_t first = 0;
  while (first < start.size() && static_cast<unsigned char>(start[first]) <= ' ') ++first;
  if (first == start.size() || first + kHeaderWindow > kPdfRuleBytes) return false;
  const std::string_view rest = start.substr(first);
  if (rest.substr(0, 2) == "%!" || rest.substr(0, 2) == "%%") return false;
  const std::string_view window = rest.substr(0, kHeaderWindow);
  const std::size_t header = window.find("%PDF-");
  return header != std::string_view::npos &&
         window.substr(0, header).find("%!PS") == std::string_view::npos;
}

bool PdfRunReader::OnlyChatter(std::string_view text) const {
  return WithoutProgressChatter(text, names_).empty();
}

void PdfRunReader::Read(std::string_view said) {
  const std::size_t end = said.rfind('\n');
  if (end == std::string_view::npos || end < read_) return;
  const std::string_view lines = said.substr(read_, end + 1 - read_);
  ForCompleteLines(lines, [&](std::string_view line, std::size_t start) {
    int page = 0;
    if (line.substr(0, kPageLineStart.size()) == kPageLineStart &&
        ParseCount(line.substr(kPageLineStart.size()), page)) {
      if (page > last_page_) last_page_ = page;
      return true;
    }
    int pages = 0;
    const bool announcement =
        announced_ == 0 && line.substr(0, kAnnouncementStart.size()) == kAnnouncementStart &&
        line.back() == '.' &&
        ParseCount(
            line.substr(kAnnouncementStart.size(), line.size() - kAnnouncementStart.size() - 1),
            pages) &&
        pages >= 1;
    if (announcement) announced_ = pages;
    if (count_ == Count::kNotYet) {
      if (announcement) {
        // The banner is told by its place at the start: what came before
        // is read again as a whole.
        const bool clean = OnlyChatter(said.substr(0, read_ + start));
        count_ = clean ? Count::kAnnounced : Count::kSaidOtherwise;
        pages_ = clean ? pages : 0;
      }
      return true;
    }
    if (announcement) return true;
    // Once it said more, no later line changes that: a flood of text is
    // not copied line by line.
    if (!said_more_ && !OnlyChatter(std::string(line) + "\n")) said_more_ = true;
    return true;
  });
  read_ = end + 1;
  if (count_ == Count::kNotYet && !OnlyChatter(said.substr(0, read_))) {
    count_ = Count::kSaidOtherwise;
  }
}

}  // namespace pagelark
