#include "platform/qt/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>
#include <cmath>

namespace pagelark {

int DialogUnits::MulDiv(int number, int numerator, int denominator) {
  const long long product = static_cast<long long>(number) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

QFont TemplateFont(const std::string& face, int points) {
  QFont font;
  // The template's face first; where it is missing, Japanese faces that a
  // Linux system has (fonts-ipafont, Noto CJK) stand in.
  font.setFamilies({QString::fromStdString(face), QStringLiteral("MS PGothic"),
                    QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"),
                    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic")});
  // Points at Windows' 96 pixels per inch, as the template was drawn.
  font.setPixelSize(DialogUnits::MulDiv(points, 96, 72));
  font.setWeight(QFont::Normal);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

DialogUnits MeasureDialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogUnits units;
  units.average_char_width = (width / 26 + 1) / 2;
  units.char_height = metrics.height();
  return units;
}

}  // namespace pagelark
