#include "platform/tray.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include <optional>

#ifdef HS_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusInterface>
#endif

namespace {

struct TestTray {
  std::function<bool(bool)> service;
  TrayKind kind = TrayKind::XEmbed;
};

TestTray& Test() {
  static TestTray tray;
  return tray;
}

// Asked the way Qt asks, once per process as Qt does, and at the moment Qt
// does: when the first icon is made. Qt keeps its answer for the life of the
// process, so this one is kept too.
TrayKind ProcessTrayKind() {
  static std::optional<TrayKind> kind;
  if (kind) return *kind;
  kind = TrayKind::XEmbed;
#ifdef HS_HAVE_QTDBUS
  const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusInterface host(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    if (host.isValid() && host.property("IsStatusNotifierHostRegistered").toBool()) kind = TrayKind::StatusNotifier;
  }
#endif
  return *kind;
}

NotifyIconEvent Translate(QSystemTrayIcon::ActivationReason reason, TrayKind kind) {
  switch (reason) {
    case QSystemTrayIcon::DoubleClick: return NotifyIconEvent::LeftDoubleClick;
    case QSystemTrayIcon::Context: return NotifyIconEvent::RightButtonDown;
    // A D-Bus host's Activate is its click; the XEmbed tray sends a click
    // ahead of every double-click, which stays ignored.
    case QSystemTrayIcon::Trigger:
      return kind == TrayKind::StatusNotifier ? NotifyIconEvent::LeftDoubleClick : NotifyIconEvent::Other;
    default: return NotifyIconEvent::Other;
  }
}

}  // namespace

NotifyIcon::NotifyIcon(unsigned id, QIcon icon, QString tip) : id_(id), image_(std::move(icon)), tip_(std::move(tip)) {}

NotifyIcon::~NotifyIcon() = default;

void NotifyIcon::SetServiceForTesting(std::function<bool(bool)> service, TrayKind kind) {
  Test().service = std::move(service);
  Test().kind = kind;
}

void NotifyIcon::SetMenu(QMenu* menu) {
  menu_ = menu;
  if (icon_) icon_->setContextMenu(menu);
}

void NotifyIcon::Make() {
  kind_ = Test().service ? Test().kind : ProcessTrayKind();
  icon_ = std::make_unique<QSystemTrayIcon>(image_);
  icon_->setToolTip(tip_);
  // Given before the icon shows, so that a D-Bus host finds it with the item.
  if (menu_) icon_->setContextMenu(menu_);
  QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(), [this](QSystemTrayIcon::ActivationReason r) {
    if (onEvent_) onEvent_(id_, Translate(r, kind_));
  });
}

bool NotifyIcon::Add() {
  if (shown_) return true;  // the one icon is there already (a second start left it)
  if (!icon_) Make();
  if (Test().service) {
    if (!Test().service(true)) return false;
    shown_ = true;
    return true;
  }
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  icon_->show();
  shown_ = true;
  return true;
}

bool NotifyIcon::Delete() {
  if (!shown_) return false;  // nothing there to delete
  if (Test().service) {
    if (!Test().service(false)) return false;
    shown_ = false;
    return true;
  }
  icon_->hide();
  shown_ = false;
  return true;
}
