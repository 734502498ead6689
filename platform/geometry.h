// Rectangles in screen pixels, as Windows gives them.
#pragma once

namespace pagelark {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

}  // namespace pagelark
