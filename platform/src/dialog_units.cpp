#include "platform/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>

namespace {

// a * b / c rounded to the nearest integer.
int MulDiv(int a, int b, int c) { return static_cast<int>((static_cast<long long>(a) * b * 2 + c) / (2LL * c)); }

}  // namespace

DialogUnits DialogUnits::ForFont(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average width of the 52 Latin letters, rounded, and the font height.
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnits::ToPixels(const QRect& du) const {
  return {MulDiv(du.x(), cx, 4), MulDiv(du.y(), cy, 8), MulDiv(du.width(), cx, 4), MulDiv(du.height(), cy, 8)};
}

QSize DialogUnits::ToPixels(const QSize& du) const { return {MulDiv(du.width(), cx, 4), MulDiv(du.height(), cy, 8)}; }

QFont TemplateFont(const DialogTemplate& dialog) {
  QFont font(dialog.fontFamily.isEmpty() ? QApplication::font().family() : dialog.fontFamily);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(dialog.fontPointSize > 0 ? dialog.fontPointSize : 8);
  return font;
}
