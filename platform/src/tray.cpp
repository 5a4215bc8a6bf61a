#include "platform/tray.h"

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <optional>
#include <string>

#ifdef HS_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusInterface>
#endif
#if HS_HAVE_X11
#include "x11_display.h"
#endif

namespace {

// Whether a StatusNotifierItem host runs, asked the way Qt asks when it makes
// its first icon.
TrayKind SessionTrayKind() {
#ifdef HS_HAVE_QTDBUS
  const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusInterface host(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    if (host.isValid() && host.property("IsStatusNotifierHostRegistered").toBool()) return TrayKind::StatusNotifier;
  }
#endif
  return TrayKind::XEmbed;
}

// Whether an XEmbed tray owns its selection on the display, as Qt's own
// XEmbed tray looks for it; asked without Qt's tray code, which would settle
// Qt's choice of tray for the process.
bool XEmbedTrayRuns() {
#if HS_HAVE_X11
  if (Display* display = ApplicationX11Display()) {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, name.c_str(), False)) != None;
  }
#endif
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  return false;  // no X11 display (Wayland): no XEmbed tray
#else
  return QSystemTrayIcon::isSystemTrayAvailable();
#endif
}

// Qt's choice, made with the process's first icon, holds for the process.
std::optional<TrayKind>& ProcessTrayKind() {
  static std::optional<TrayKind> kind;
  return kind;
}

NotifyIconEvent Translate(QSystemTrayIcon::ActivationReason reason, TrayKind kind) {
  switch (reason) {
    case QSystemTrayIcon::DoubleClick:
      return NotifyIconEvent::LeftDoubleClick;
    case QSystemTrayIcon::Context:
      return NotifyIconEvent::RightButtonDown;
    // A D-Bus host's Activate is its click; the XEmbed tray sends a click
    // ahead of every double-click, which stays ignored.
    case QSystemTrayIcon::Trigger:
      return kind == TrayKind::StatusNotifier ? NotifyIconEvent::LeftDoubleClick : NotifyIconEvent::Other;
    default:
      return NotifyIconEvent::Other;
  }
}

}  // namespace

NotifyIcon::NotifyIcon(unsigned id, QIcon icon, QString tip) : id_(id), image_(std::move(icon)), tip_(std::move(tip)) {}

NotifyIcon::~NotifyIcon() = default;

void NotifyIcon::SetService(Service service, TrayKind kind) {
  service_ = std::move(service);
  serviceKind_ = kind;
}

void NotifyIcon::SetMenu(QMenu* menu) {
  menu_ = menu;
  if (icon_) icon_->setContextMenu(menu);
}

void NotifyIcon::Make(TrayKind kind) {
  kind_ = kind;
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
  if (service_) {
    if (!icon_) Make(serviceKind_);
    if (!service_(true)) return false;
    shown_ = true;
    return true;
  }
  if (!icon_) {
    std::optional<TrayKind> kind = ProcessTrayKind();
    if (!kind) {
      // With no tray at all nothing is made, so that Qt's choice stays open
      // for a panel that starts later.
      const TrayKind session = SessionTrayKind();
      if (session == TrayKind::XEmbed && !XEmbedTrayRuns()) return false;
      kind = ProcessTrayKind() = session;
    }
    Make(*kind);
  }
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  icon_->show();
  shown_ = true;
  return true;
}

bool NotifyIcon::Delete() {
  if (!shown_) return false;  // nothing there to delete
  if (service_) {
    if (!service_(false)) return false;
    shown_ = false;
    return true;
  }
  icon_->hide();
  shown_ = false;
  return true;
}
