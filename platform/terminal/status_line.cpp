#include "platform/terminal/status_line.h"

#include "platform/system_text.h"
#include "platform/terminal/visible_controls.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace pagelark {

namespace {

// Back to the line's start, and the rest of the line cleared.
constexpr const char* kEraseLine = "\r\x1b[K";
constexpr const char* kCut = "...";
// Between the name and the progress.
constexpr const char* kGap = "  ";
// The columns of a cut name ("..." and its end) that the progress leaves.
constexpr int kNameKept = 12;

struct Character {
  std::string bytes;
  int width;
};

// The characters of text in the locale's encoding, each with the columns it
// takes; a byte that starts no character stands for itself.
std::vector<Character> Characters(const std::string& text) {
  std::vector<Character> characters;
  std::mbstate_t state{};
  for (std::size_t i = 0; i < text.size();) {
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
    if (length == 0 || length == static_cast<std::size_t>(-1) ||
        length == static_cast<std::size_t>(-2)) {
      state = std::mbstate_t{};
      const unsigned char byte = static_cast<unsigned char>(text[i]);
      const bool control = byte < 0x20 || (byte >= 0x7f && byte < 0xa0);
      characters.push_back({control ? "?" : text.substr(i, 1), 1});
      ++i;
      continue;
    }
    const int width = ::wcwidth(wide);
    // A control character would move the cursor or change the terminal.
    if (width < 0) {
      characters.push_back({"?", 1});
    } else {
      characters.push_back({text.substr(i, length), width});
    }
    i += length;
  }
  return characters;
}

int Width(const std::vector<Character>& characters) {
  int width = 0;
  for (const Character& c : characters) width += c.width;
  return width;
}

std::string Joined(const std::vector<Character>& characters, std::size_t first = 0) {
  std::string text;
  for (std::size_t i = first; i < characters.size(); ++i) text += characters[i].bytes;
  return text;
}

}  // namespace

std::string StatusText(int index, int count, const std::string& name, int columns,
                       const std::string& progress) {
  const std::string prefix = "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] ";
  const std::vector<Character> characters = Characters(name);
  const int cut = static_cast<int>(std::char_traits<char>::length(kCut));
  int width = Width(characters);
  std::string tail;
  int room = columns > 0 ? columns - 1 - static_cast<int>(prefix.size()) : -1;
  if (!progress.empty()) {
    // The program's own words, shown as they are: under the C locale they
    // are UTF-8 the locale cannot measure, each byte then taken as a
    // column (more than they take: the line still never wraps).
    const int tail_width =
        static_cast<int>(std::char_traits<char>::length(kGap)) + Width(Characters(progress));
    // Kept while the name keeps its whole or, cut, enough to know it by.
    if (room < 0 || room - tail_width >= std::min(width, kNameKept)) {
      tail = kGap + progress;
      if (room >= 0) room -= tail_width;
    }
  }
  std::size_t first = 0;
  std::string text = prefix;
  if (room >= 0 && width > room) {
    // The end of a name says most: cut its start, and say so where there is room.
    const int keep = room >= cut ? room - cut : room;
    while (first < characters.size() && width > keep) width -= characters[first++].width;
    if (room >= cut) text += kCut;
  }
  return text + Joined(characters, first) + tail;
}

void StatusLine::Erase() {
  if (!status_.empty()) out_ << kEraseLine;
}

void StatusLine::Draw() {
  if (!status_.empty()) out_ << status_;
  out_ << std::flush;
}

void StatusLine::WriteLine(const std::string& text) {
  Erase();
  // On a terminal, what a document wrote is shown, not obeyed.
  out_ << (terminal_ ? WithVisibleControls(text, ActiveCodePage()) : text) << "\n";
  Draw();
}

void StatusLine::Redraw() {
  const std::string status =
      StatusText(index_, count_, name_, columns_ ? columns_() : 0, progress_);
  if (status == status_) return;
  Erase();
  status_ = status;
  Draw();
}

void StatusLine::Starting(int index, int count, const std::string& name) {
  if (!terminal_) return;
  started_ = true;
  index_ = index;
  count_ = count;
  name_ = name;
  Redraw();
}

void StatusLine::Progress(const std::string& text) {
  if (!terminal_) return;
  progress_ = text;
  if (started_) Redraw();
}

void StatusLine::Finish() {
  started_ = false;
  progress_.clear();
  if (status_.empty()) return;
  out_ << "\n" << std::flush;
  status_.clear();
}

}  // namespace pagelark
