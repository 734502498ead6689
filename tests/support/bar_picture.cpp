#include "tests/support/bar_picture.h"

#include <QImage>

namespace pagelark::testing {

namespace {

// The edges and the frame a style draws around a bar.
constexpr int kInset = 4;

bool Holds(const QImage& picture, const PictureArea& area) {
  return !picture.isNull() && area.width > 2 * kInset && area.height > 0 && area.x >= 0 &&
         area.y >= 0 && area.x + area.width <= picture.width() &&
         area.y + area.height <= picture.height();
}

}  // namespace

int FilledLength(const std::string& png, const PictureArea& bar) {
  const QImage picture(QString::fromStdString(png));
  if (!Holds(picture, bar)) return -1;
  const int row = bar.y + bar.height / 2;
  const int last = bar.x + bar.width - 1 - kInset;
  const QRgb empty = picture.pixel(last, row);
  int filled = 0;
  for (int x = bar.x + kInset; x < last; ++x) {
    if (picture.pixel(x, row) != empty) ++filled;
  }
  return filled;
}

long DifferingPixels(const std::string& first_png, const std::string& second_png,
                     const PictureArea& area) {
  const QImage first(QString::fromStdString(first_png));
  const QImage second(QString::fromStdString(second_png));
  if (!Holds(first, area) || first.size() != second.size()) return -1;
  long differing = 0;
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      if (first.pixel(x, y) != second.pixel(x, y)) ++differing;
    }
  }
  return differing;
}

}  // namespace pagelark::testing
