/*
 * Keeps text as an ordered list of pieces, with size_ the sum of their lengths. Own texts gather
 * in one piece until a captured one comes between, while captured blocks only change owner.
 * Conversion turns every piece into an own one.
 */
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

void ComposedReport::ConvertToCrLf() {
  size_ = 0;
  // Whether the text so far ends with a carriage return, across the seams.
  bool after_return = false;
  for (Piece& piece : pieces_) {
    const std::string_view text = piece.view();
    // Read before own is assigned, since text may point into it. For "a\r" followed by "\nb", the
    // second piece is converted with after_return true; an empty piece passes the flag on.
    const bool ends_with_return = !text.empty() ? text.back() == '\r' : after_return;
    piece.own = WithCrLf(text, after_return);
    after_return = ends_with_return;
    // Frees the captured block before the next piece is converted, so the report is never held
    // twice in full.
    piece.captured = CapturedText();
    piece.is_captured = false;
    size_ += piece.own.size();
  }
}

}  // namespace pagelark
