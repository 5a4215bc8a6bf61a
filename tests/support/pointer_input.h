#pragma once

// Pointer input through the window system, as the desktop delivers it: to the
// top-level window the widget lies in, at the widget's point. Open popups, the
// menu bar and context menus see it as they see a real pointer (a click sent
// straight to a widget bypasses them).

#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

inline void PointerClick(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseClick(widget->window()->windowHandle(), button, {}, widget->mapTo(widget->window(), pos));
}

inline void PointerMove(QWidget* widget, QPoint pos) {
  QTest::mouseMove(widget->window()->windowHandle(), widget->mapTo(widget->window(), pos));
}
