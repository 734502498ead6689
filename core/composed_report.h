// The report as the pieces it is made of: the program's own texts, and each
// run's captured text moved in whole, never copied, so that a loud run costs
// its size once. The log is written from the same pieces.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/capture_buffer.h"

namespace pagelark {

class ComposedReport {
 public:
  // The program's own text (small), copied.
  void Append(std::string_view text);
  // A run's captured text, moved in.
  void Append(CapturedText text);
  // Another report's pieces, moved in.
  void Append(ComposedReport other);

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // The pieces in order; valid until the report changes.
  std::vector<std::string_view> Pieces() const;
  // The whole text in one string (a copy: for a window that shows it).
  std::string Joined() const;
  // Every "\n" replaced by "\r\n", left to right, piece by piece.
  void ConvertToCrLf();

  friend bool operator==(const ComposedReport& report, std::string_view text) {
    return report.Joined() == text;
  }
  friend std::ostream& operator<<(std::ostream& out, const ComposedReport& report);

 private:
  struct Piece {
    std::string own;        // the program's own text, or a converted one
    CapturedText captured;  // a run's text, when own is not used
    bool is_captured = false;
    std::string_view view() const { return is_captured ? captured.view() : own; }
  };
  std::vector<Piece> pieces_;
  std::size_t size_ = 0;
};

}  // namespace pagelark
