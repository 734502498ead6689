#include "platform/terminal/status_line.h"

#include "platform/system_text.h"
#include "platform/terminal/visible_controls.h"

#include <cwchar>
#include <vector>

namespace pagelark {

namespace {

// Back to the line's start, and the rest of the line cleared.
constexpr const char* kEraseLine = "\r\x1b[K";
constexpr const char* kCut = "...";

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

}  // namespace

std::string StatusText(int index, int count, const std::string& name, int columns) {
  const std::string prefix = "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] ";
  const std::vector<Character> characters = Characters(name);
  int width = 0;
  for (const Character& c : characters) width += c.width;
  const int room = columns > 0 ? columns - 1 - static_cast<int>(prefix.size()) : -1;
  std::size_t first = 0;
  std::string text = prefix;
  if (room >= 0 && width > room) {
    // The end of a name says most: cut its start, and say so where there is room.
    const int cut = static_cast<int>(std::char_traits<char>::length(kCut));
    const int keep = room >= cut ? room - cut : room;
    while (first < characters.size() && width > keep) width -= characters[first++].width;
    if (room >= cut) text += kCut;
  }
  for (std::size_t i = first; i < characters.size(); ++i) text += characters[i].bytes;
  return text;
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

void StatusLine::Starting(int index, int count, const std::string& name) {
  if (!terminal_) return;
  Erase();
  status_ = StatusText(index, count, name, columns_ ? columns_() : 0);
  Draw();
}

void StatusLine::Finish() {
  if (status_.empty()) return;
  out_ << "\n" << std::flush;
  status_.clear();
}

}  // namespace pagelark
