// The notice's progress bar and counts read off screenshots, for tests that
// check from outside that a notice on a display moves on.
#pragma once

#include <string>

namespace pagelark::testing {

// An area of a picture, in its pixels.
struct PictureArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// How long the filled part of a bar drawn left to right in the area is:
// the pixels along its middle row, a few in from its edges, that differ
// from the colour at its right end (empty until the bar is full). -1 when
// the picture cannot be read or the area is not in it.
int FilledLength(const std::string& png, const PictureArea& bar);

// How many pixels of the area differ between two pictures of one size;
// -1 when they cannot be compared.
long DifferingPixels(const std::string& first_png, const std::string& second_png,
                     const PictureArea& area);

}  // namespace pagelark::testing
