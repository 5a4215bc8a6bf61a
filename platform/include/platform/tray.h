#pragma once

// The notification-area icon: added and deleted on request, its mouse events
// handed to a callback. A service that is missing or refuses makes Add and
// Delete answer false.

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

class QSystemTrayIcon;

enum class NotifyIconEvent { LeftDoubleClick, RightButtonDown, Other };

class NotifyIcon {
 public:
  NotifyIcon(unsigned id, QIcon icon, QString tip);
  ~NotifyIcon();

  bool Add();
  bool Delete();
  bool IsShown() const { return shown_; }
  void OnEvent(std::function<void(unsigned id, NotifyIconEvent event)> fn) { onEvent_ = std::move(fn); }
  QSystemTrayIcon* Icon() const { return icon_.get(); }

  // Stands in for the desktop's service in tests: answers whether it accepts.
  static void SetServiceForTesting(std::function<bool(bool add)> service);

 private:
  unsigned id_;
  bool shown_ = false;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::function<void(unsigned, NotifyIconEvent)> onEvent_;
};
