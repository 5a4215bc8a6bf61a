#pragma once

// The program's other windows (the table of states, the diagram, and the
// dialogs over them) beside the calculation window. Each is a top-level
// window of its own, not a dialog of the calculation window: a window with a
// transient parent stays above that parent on KWin and GNOME, so the
// calculation window, once activated, would be active behind them.

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <vector>

// Where a window goes the first time it is shown: beside main (right, left,
// below, above) where the screen's work area has room and no other window of
// the program stands, else cascaded down from main's corner. Only where the
// window system lets a client place its windows (X11); on Wayland the
// compositor places them and this changes nothing.
void PlaceBeside(QWidget* window, const QWidget* main, const std::vector<QWidget*>& others);

// The shown top-level windows among the windows given and the dialogs and
// messages over them (only these: Qt's own windows, such as an XEmbed tray
// icon's, are not the program's to hide).
std::vector<QWidget*> ShownWindowsOf(const std::vector<QWidget*>& windows);

// Hides them all as the calculation window goes to the notification area,
// and shows each again, where it was, as it comes back.
class HiddenWindows {
 public:
  // Hides the windows given that are shown, with their dialogs, dialogs
  // before the windows they stand over.
  void HideOthers(const std::vector<QWidget*>& windows);
  // Shows again what HideOthers hid and is still there, each window before
  // its dialogs, without taking the focus (the calculation window has it).
  void ShowAgain();
  bool Empty() const { return hidden_.empty(); }

 private:
  struct Hidden {
    QPointer<QWidget> window;
    QPoint place;  // of its frame
  };
  std::vector<Hidden> hidden_;  // in the order hidden
};
