#include "platform/dialog_units.h"

#include <QApplication>
#include <QFontDatabase>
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
  // A face the desktop does not have ("System", "MS Sans Serif") becomes the
  // desktop's own font, as it is: a family that is not installed, or the same
  // one with another style hint, makes Qt search the fallbacks of every
  // installed font once more (a fifth of the start on a machine with many).
  QFont font = QApplication::font();
  if (!dialog.fontFamily.isEmpty() && QFontDatabase::families().contains(dialog.fontFamily, Qt::CaseInsensitive)) {
    font.setFamily(dialog.fontFamily);
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPointSize(dialog.fontPointSize > 0 ? dialog.fontPointSize : 8);
  return font;
}
