#include "ui/program_windows.h"

#include <QApplication>
#include <QScreen>

#include <algorithm>
#include <array>

namespace {

bool IsProgramWindow(const QWidget* widget) {
  const Qt::WindowType type = widget->windowType();
  return widget->isWindow() && (type == Qt::Window || type == Qt::Dialog);
}

// How many windows stand between a window and the top: a dialog over a
// window over nothing is 1.
int Depth(const QWidget* window) {
  int depth = 0;
  for (const QWidget* up = window->parentWidget(); up != nullptr; up = up->parentWidget()) ++depth;
  return depth;
}

}  // namespace

std::vector<QWidget*> ShownWindowsOf(const std::vector<QWidget*>& windows) {
  std::vector<QWidget*> shown;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!IsProgramWindow(widget) || !widget->isVisible()) continue;
    const QWidget* top = widget;
    while (top->parentWidget() != nullptr) top = top->parentWidget();
    if (std::find(windows.begin(), windows.end(), top) != windows.end()) shown.push_back(widget);
  }
  return shown;
}

void PlaceBeside(QWidget* window, const QWidget* main, const std::vector<QWidget*>& others) {
  const QScreen* screen = main->screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QRect mainFrame = main->frameGeometry();
  const QRect mainInside = main->geometry();
  // The window manager that framed the calculation window frames this one
  // alike; its size is what it will show at (its own, or its layout's hint).
  const QMargins decoration(mainInside.left() - mainFrame.left(), mainInside.top() - mainFrame.top(),
                            mainFrame.right() - mainInside.right(), mainFrame.bottom() - mainInside.bottom());
  const QSize inside = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
  const QSize frame = inside.grownBy(decoration);
  std::vector<QRect> taken;
  for (const QWidget* other : ShownWindowsOf(others))
    if (other != window && other != main) taken.push_back(other->frameGeometry());
  const std::array<QPoint, 4> beside = {
      QPoint(mainFrame.right() + 1, mainFrame.top()),
      QPoint(mainFrame.left() - frame.width(), mainFrame.top()),
      QPoint(mainFrame.left(), mainFrame.bottom() + 1),
      QPoint(mainFrame.left(), mainFrame.top() - frame.height()),
  };
  for (const QPoint& corner : beside) {
    const QRect place(corner, frame);
    if (!area.contains(place)) continue;
    if (std::any_of(taken.begin(), taken.end(), [&place](const QRect& other) { return other.intersects(place); }))
      continue;
    window->move(corner);
    return;
  }
  // Cascaded: a title bar's height down and right per window already shown,
  // kept on the work area as far as it fits.
  const int step = std::max(decoration.top(), 24);
  QPoint corner = mainFrame.topLeft() + QPoint(step, step) * static_cast<int>(taken.size() + 1);
  corner.setX(std::max(area.left(), std::min(corner.x(), area.right() + 1 - frame.width())));
  corner.setY(std::max(area.top(), std::min(corner.y(), area.bottom() + 1 - frame.height())));
  window->move(corner);
}

void HiddenWindows::HideOthers(const std::vector<QWidget*>& roots) {
  std::vector<QWidget*> windows = ShownWindowsOf(roots);
  // Dialogs first: a window hidden under its shown dialog would take it along.
  std::stable_sort(windows.begin(), windows.end(),
                   [](const QWidget* a, const QWidget* b) { return Depth(a) > Depth(b); });
  for (QWidget* window : windows) {
    hidden_.push_back({window, window->pos()});
    window->hide();
  }
}

void HiddenWindows::ShowAgain() {
  const std::vector<Hidden> hidden = std::move(hidden_);
  hidden_.clear();
  for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) {
    QWidget* window = it->window;
    if (window == nullptr || window->isVisible()) continue;
    // Placed as the user left it: a window manager takes a position the
    // program gives (Wayland compositors place it themselves).
    window->move(it->place);
    const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
  }
}
