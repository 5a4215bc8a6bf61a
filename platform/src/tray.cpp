#include "platform/tray.h"

#include <QSystemTrayIcon>

namespace {

std::function<bool(bool)>& TestService() {
  static std::function<bool(bool)> service;
  return service;
}

}  // namespace

NotifyIcon::NotifyIcon(unsigned id, QIcon icon, QString tip) : id_(id), icon_(std::make_unique<QSystemTrayIcon>(icon)) {
  icon_->setToolTip(tip);
  QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(), [this](QSystemTrayIcon::ActivationReason r) {
    if (!onEvent_) return;
    switch (r) {
      case QSystemTrayIcon::DoubleClick: onEvent_(id_, NotifyIconEvent::LeftDoubleClick); break;
      case QSystemTrayIcon::Context: onEvent_(id_, NotifyIconEvent::RightButtonDown); break;
      default: onEvent_(id_, NotifyIconEvent::Other); break;
    }
  });
}

NotifyIcon::~NotifyIcon() = default;

void NotifyIcon::SetServiceForTesting(std::function<bool(bool)> service) { TestService() = std::move(service); }

bool NotifyIcon::Add() {
  if (shown_) return true;  // the one icon is there already (a second start left it)
  if (TestService()) {
    if (!TestService()(true)) return false;
    shown_ = true;
    return true;
  }
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  icon_->show();
  shown_ = true;
  return true;
}

bool NotifyIcon::Delete() {
  if (TestService()) {
    if (!TestService()(false)) return false;
    shown_ = false;
    return true;
  }
  if (!shown_) return false;
  icon_->hide();
  shown_ = false;
  return true;
}
