#pragma once

// The Qt timer behind a window timer (CWnd::SetTimer): a child of the window,
// so it goes with it. Its own class, so that the idle processing can tell its
// ticks from the caret's and other internal timers.

#include <QTimer>

class WindowTimer : public QTimer {
  Q_OBJECT

 public:
  WindowTimer(QObject* window, unsigned id) : QTimer(window), id_(id) {}
  unsigned Id() const { return id_; }

 private:
  unsigned id_;
};
