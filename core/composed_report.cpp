#include "core/composed_report.h"

#include <algorithm>

#include "core/report.h"

namespace pagelark {

void ComposedReport::Append(std::string_view text) {
  if (text.empty()) return;
  if (pieces_.empty() || pieces_.back().is_captured) pieces_.push_back({});
  pieces_.back().own.append(text);
  size_ += text.size();
}

void ComposedReport::Append(CapturedText text) {
  if (text.empty()) return;
  size_ += text.size();
  Piece piece;
  piece.captured = std::move(text);
  piece.is_captured = true;
  pieces_.push_back(std::move(piece));
}

void ComposedReport::Append(ComposedReport other) {
  for (Piece& piece : other.pieces_) {
    if (piece.is_captured) {
      Append(std::move(piece.captured));
    } else {
      Append(piece.own);
    }
  }
}

std::vector<std::string_view> ComposedReport::Pieces() const {
  std::vector<std::string_view> views;
  views.reserve(pieces_.size());
  for (const Piece& piece : pieces_) views.push_back(piece.view());
  return views;
}

std::ostream& operator<<(std::ostream& out, const ComposedReport& report) {
  for (const std::string_view piece : report.Pieces()) out << piece;
  return out;
}

std::string ComposedReport::Joined() const {
  std::string joined;
  joined.reserve(size_);
  for (const Piece& piece : pieces_) joined.append(piece.view());
  return joined;
}

bool ComposedReport::Contains(std::string_view needle, CodePage code_page) const {
  if (needle.empty()) return true;
  const bool multibyte = code_page != CodePage::kUtf8 && code_page != CodePage::kSingleByte;
  // A match lies in one piece, or across a seam: then it starts in the last
  // needle.size() - 1 bytes before the seam. A character that a piece's last
  // byte begins ends in the next piece (carry), which is searched after it.
  std::size_t carry = 0;
  std::string seam;
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    const std::string_view piece =
        pieces_[i].view().substr(std::min(carry, pieces_[i].view().size()));
    carry -= std::min(carry, pieces_[i].view().size());
    if (ContainsAtCharacterBoundary(piece, needle, code_page)) return true;
    // The latest character boundary from which a match could reach past the
    // piece's end, and whether the piece ends inside a character.
    const std::size_t latest = piece.size() >= needle.size() ? piece.size() - needle.size() + 1 : 0;
    std::size_t tail = 0;
    std::size_t at = 0;
    if (multibyte) {
      while (at < piece.size()) {
        if (at <= latest) tail = at;
        at += IsLeadByte(code_page, static_cast<unsigned char>(piece[at])) ? 2 : 1;
      }
      carry += at - piece.size();
    } else {
      tail = latest;
    }
    if (i + 1 == pieces_.size()) break;
    seam.assign(piece.substr(tail));
    for (std::size_t k = i + 1;
         k < pieces_.size() && seam.size() < piece.size() - tail + needle.size(); ++k) {
      seam.append(pieces_[k].view().substr(0, needle.size()));
    }
    if (ContainsAtCharacterBoundary(seam, needle, code_page)) return true;
  }
  return false;
}

void ComposedReport::ConvertToCrLf() {
  size_ = 0;
  // Whether the text so far ends with a carriage return, across the seams.
  bool after_return = false;
  for (Piece& piece : pieces_) {
    const std::string_view text = piece.view();
    const bool ends_with_return = !text.empty() ? text.back() == '\r' : after_return;
    piece.own = WithCrLf(text, after_return);
    after_return = ends_with_return;
    piece.captured = CapturedText();
    piece.is_captured = false;
    size_ += piece.own.size();
  }
}

}  // namespace pagelark
