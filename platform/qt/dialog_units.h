// Dialog units to pixels: a horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its height.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <string>

namespace pagelark {

struct DialogUnits {
  int average_char_width = 0;
  int char_height = 0;

  int X(int units) const { return MulDiv(units, average_char_width, 4); }
  int Y(int units) const { return MulDiv(units, char_height, 8); }
  QRect Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(width), Y(height));
  }
  // Windows' rounding multiply-divide.
  static int MulDiv(int number, int numerator, int denominator);
};

// The template's face at its size, with installed Japanese faces standing in
// where it is missing.
QFont TemplateFont(const std::string& face, int points);

// The units of a font, measured as Windows measures a dialog font.
DialogUnits MeasureDialogUnits(const QFont& font);

}  // namespace pagelark
