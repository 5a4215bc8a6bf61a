/*
 * Gives a control bar its window and reserves the bar's height at the top or bottom edge of a
 * parent rectangle during layout.
 */
#include "platform/controlbar.h"

#include <QApplication>

void CControlBar::AdoptWindow(QWidget* bar, unsigned id) {
  bar->setFont(QApplication::font());
  SetControlId(bar, id);
  Attach(bar);
  bar->show();
}

int CControlBar::BarHeight() const {
  QWidget* bar = GetSafeHwnd();
  return (bar && !bar->isHidden()) ? bar->sizeHint().height() : 0;
}

bool CControlBar::OnSizeParent(QRect& rect, bool queryOnly) {
  QWidget* bar = GetSafeHwnd();
  if (bar == nullptr || bar->isHidden()) return false;
  const int height = BarHeight();
  QRect place;
  if (IsDockedBottom()) {
    // For example, rect rows 0..99 and height 20 put the bar on rows 80..99 and leave rect as rows
    // 0..79.
    place = QRect(rect.left(), rect.bottom() + 1 - height, rect.width(), height);
    rect.setBottom(rect.bottom() - height);
  } else {
    place = QRect(rect.left(), rect.top(), rect.width(), height);
    rect.setTop(rect.top() + height);
  }
  // A query only shrinks rect, so a caller can measure the bar without moving it.
  if (!queryOnly) bar->setGeometry(place);
  return true;
}
