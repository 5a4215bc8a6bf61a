#pragma once

// The notification-area icon: added and deleted on request, its mouse events
// handed to a callback. A service that is missing or refuses makes Add and
// Delete answer false.
//
// Qt puts every icon of a process on one kind of tray, chosen when its first
// icon is made: a StatusNotifierItem host on the session bus (D-Bus), where a
// click activates the icon and the host draws the menu itself, or else the
// XEmbed tray of X11, where a double-click activates it and Qt opens the menu
// at the pointer. So the icon is made at the first Add that finds a tray,
// and not earlier: a panel that started after the program still counts.

#include <QIcon>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

// LeftDoubleClick is the icon's "open" gesture on either tray: a double-click
// on XEmbed, a click (Activate) on a StatusNotifierItem host.
enum class NotifyIconEvent { LeftDoubleClick, RightButtonDown, Other };

enum class TrayKind { XEmbed, StatusNotifier };

class NotifyIcon {
 public:
  NotifyIcon(unsigned id, QIcon icon, QString tip);
  ~NotifyIcon();

  bool Add();
  bool Delete();
  bool IsShown() const { return shown_; }
  void OnEvent(std::function<void(unsigned id, NotifyIconEvent event)> fn) { onEvent_ = std::move(fn); }
  // The icon's menu: the tray opens it (at the pointer on XEmbed, drawn by
  // the host on D-Bus); its owner keeps it.
  void SetMenu(QMenu* menu);
  // Null until the first Add.
  QSystemTrayIcon* Icon() const { return icon_.get(); }
  // Which tray the icon lives on; known once it has been made.
  TrayKind Kind() const { return kind_; }

  // What the icon asks of the desktop in place of its tray (a test's stand-in):
  // whether it accepts an add (add true) or a delete, and which kind of tray
  // the icon is on. An empty service goes back to the desktop's tray.
  using Service = std::function<bool(bool add)>;
  void SetService(Service service, TrayKind kind = TrayKind::XEmbed);

 private:
  void Make(TrayKind kind);

  unsigned id_;
  QIcon image_;
  QString tip_;
  QPointer<QMenu> menu_;
  bool shown_ = false;
  TrayKind kind_ = TrayKind::XEmbed;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::function<void(unsigned, NotifyIconEvent)> onEvent_;
  Service service_;
  TrayKind serviceKind_ = TrayKind::XEmbed;
};
