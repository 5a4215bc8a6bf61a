#pragma once

// What the X server says of windows, read with the desktop's own tools
// (xprop, xwininfo, xdotool) rather than from the program under test, and
// real pointer input through xdotool. For the end-to-end tests on Xvfb.

#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "gui_test_support.h"

// Standard output of a program run to its end (at most 5 s).
QString Run(const QString& program, const QStringList& args);
bool Xdotool(const QStringList& args);
// Moves the pointer there and clicks the button count times, 100 ms apart.
bool ClickAt(const QPoint& at, int button, int count = 1);

QString Hex(WId id);
// "Normal", "Iconic" or "" (no WM_STATE: withdrawn, or no manager at all).
QString WmState(WId id);
bool HiddenState(WId id);  // _NET_WM_STATE holds _NET_WM_STATE_HIDDEN
// "IsViewable", "IsUnMapped" or "IsUnviewable".
QString MapState(WId id);
bool ManagerRuns();
// An XKB indicator ("Num Lock", "Caps Lock") as the server has it, asked on a
// connection of the probe's own.
bool IndicatorOn(const char* name);
// The keyboard as the server has it, asked on a connection of the probe's
// own: the keys held down, XKB's modifiers and group, and whether a client
// holds the keyboard grabbed (a grab of the probe's own is tried and let go
// at once, which moves the focus for that moment: for failure reports only).
QString KeyboardReport();
// The windows that hold a client window, up to (not including) the root: a
// window manager's frame among them.
QList<WId> FrameChain(WId id);
// Where the tray shows this program's icon: its small viewable window.
QRect TrayIconOnScreen();

// Waits on a condition while Qt processes events, up to ms; answers whether
// it held. Qt's own wait: the application loop's idle passes do not run.
template <class F>
bool WaitFor(F condition, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QTest::qWait(20);
  }
  return true;
}
