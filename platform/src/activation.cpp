#include "platform/activation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>

#if HS_HAVE_X11
#include <X11/Xatom.h>

#include "x11_display.h"
#endif
#if HS_HAVE_X11 && HS_HAVE_QPA
#include <QtGui/private/qtx11extras_p.h>
#endif
#if HS_HAVE_XDG_ACTIVATION
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"
#endif

namespace {

QByteArray& Remembered() {
  static QByteArray token;
  return token;
}

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

#if HS_HAVE_XDG_ACTIVATION

// A token from the compositor, asked for without a surface or an input event:
// a compositor may grant it (the window then comes forward), hand out one
// that it will refuse (and then mark the window as wanting attention), or
// give nothing. Asked on a queue of our own, so that Qt's events stay Qt's.
QByteArray CompositorToken() {
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
  if (display == nullptr) return {};
  struct Asked {
    xdg_activation_v1* activation = nullptr;
    QByteArray token;
    bool done = false;
  } asked;
  wl_event_queue* queue = wl_display_create_queue(display);
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
  wl_registry* registry = wl_display_get_registry(wrapped);
  static const wl_registry_listener registryListener = {
      [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
          static_cast<Asked*>(data)->activation =
              static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
      },
      [](void*, wl_registry*, uint32_t) {}};
  wl_registry_add_listener(registry, &registryListener, &asked);
  wl_display_roundtrip_queue(display, queue);
  if (asked.activation != nullptr) {
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(asked.activation);
    static const xdg_activation_token_v1_listener tokenListener = {
        [](void* data, xdg_activation_token_v1*, const char* token) {
          static_cast<Asked*>(data)->token = token;
          static_cast<Asked*>(data)->done = true;
        }};
    xdg_activation_token_v1_add_listener(request, &tokenListener, &asked);
    const QByteArray appId = QGuiApplication::desktopFileName().toUtf8();
    if (!appId.isEmpty()) xdg_activation_token_v1_set_app_id(request, appId.constData());
    xdg_activation_token_v1_commit(request);
    // The answer comes with the compositor's next events; a few round trips
    // at most, never a wait on a compositor that does not answer at all.
    for (int trip = 0; trip < 3 && !asked.done; ++trip)
      if (wl_display_roundtrip_queue(display, queue) < 0) break;
    xdg_activation_token_v1_destroy(request);
    xdg_activation_v1_destroy(asked.activation);
  }
  wl_registry_destroy(registry);
  wl_proxy_wrapper_destroy(wrapped);
  wl_event_queue_destroy(queue);
  return IsValidActivationToken(asked.token) ? asked.token : QByteArray();
}

#endif

#if HS_HAVE_X11

// The launch's time, from a startup-notification id that ends in
// "_TIME<number>"; 0 when it carries none.
unsigned long LaunchTime(const QByteArray& id) {
  const qsizetype at = id.lastIndexOf("_TIME");
  if (at < 0) return 0;
  bool ok = false;
  const unsigned long time = id.mid(at + 5).toULong(&ok);
  return ok ? time : 0;
}

#if HS_HAVE_QPA

// The time of the user's last action in the window, as the window tells the
// window manager (_NET_WM_USER_TIME, on the window _NET_WM_USER_TIME_WINDOW
// names where there is one); 0 when it tells none.
unsigned long LastUserTime(Display* display, Window window) {
  const std::vector<long> holder = X11Property(display, window, "_NET_WM_USER_TIME_WINDOW", XA_WINDOW, 1);
  const std::vector<long> time = X11Property(display, holder.empty() ? window : static_cast<Window>(holder.front()),
                                             "_NET_WM_USER_TIME", XA_CARDINAL, 1);
  return time.empty() ? 0 : static_cast<unsigned long>(time.front()) & 0xFFFFFFFFUL;
}

#endif

// Asks the window manager to activate the window as a request the user made
// at the given time, which it weighs against its focus-stealing rules.
void RequestActiveWindow(Display* display, Window window, unsigned long time) {
  X11AskManager(display, window, "_NET_ACTIVE_WINDOW", {/*from an application*/ 1, static_cast<long>(time)});
}

// Tells the launcher that the launch it announced is over: "remove: ID=...",
// broadcast in 20-byte pieces, the first as _NET_STARTUP_INFO_BEGIN.
void EndStartupFeedback(Display* display, Window window, const QByteArray& id) {
  QByteArray message = "remove: ID=";
  for (const char c : id) {
    if (c == '"' || c == '\\') message += '\\';
    message += c;
  }
  message += '\0';
  const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
  const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
  for (qsizetype sent = 0; sent < message.size(); sent += 20) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = sent == 0 ? begin : more;
    event.xclient.format = 8;
    const qsizetype piece = std::min<qsizetype>(20, message.size() - sent);
    std::memcpy(event.xclient.data.b, message.constData() + sent, static_cast<std::size_t>(piece));
    XSendEvent(display, DefaultRootWindow(display), False, PropertyChangeMask, &event);
  }
  XFlush(display);
}

#endif

}  // namespace

bool IsValidActivationToken(QByteArrayView token) {
  if (token.isEmpty() || token.size() > kMaxActivationTokenBytes) return false;
  return std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

void RememberLauncherToken() {
  QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
  if (token.isEmpty()) token = qgetenv("DESKTOP_STARTUP_ID");
  // A startup id names the program in the launcher's words, blanks and
  // letters of any script included (GNOME Shell's on X11): it travels with
  // every byte that may not stand in a request line written as %XX.
  static const QByteArray kPunctuationButPercent = "!\"#$&'()*+,/:;<=>?@[\\]^`{|}";
  const QByteArray travelling = token.toPercentEncoding(kPunctuationButPercent);
  Remembered() = IsValidActivationToken(travelling) ? travelling : QByteArray();
}

QByteArray LauncherToken() { return Remembered(); }

QByteArray TokenToPassOn() {
  if (!Remembered().isEmpty()) return Remembered();
#if HS_HAVE_XDG_ACTIVATION
  if (OnWayland()) return CompositorToken();
#endif
  return {};
}

void HandOverActivationToken(QWidget* window, const QString& travelled) {
  const QByteArray token = QByteArray::fromPercentEncoding(travelled.toLatin1());
  if (OnWayland()) {
    if (!token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token);
    return;
  }
#if HS_HAVE_X11 && HS_HAVE_QPA
  // Qt stamps its raise and activation requests with the time of the last
  // event it saw, whatever it was: a window manager that weighs them (mutter)
  // then grants, refuses or, with the focus change dropped as older than the
  // last one, silently ignores them by chance. They go with the time of the
  // user's act instead: the launch's, or with no launch, the user's last
  // action in the window, which the manager refuses if the user has acted
  // elsewhere since, marking the window as wanting attention. A window that
  // is not shown keeps Qt's time: showing it is this program's own doing.
  // (Qt's time is set through its private X11 helpers: a build without them
  // keeps Qt's.)
  if (Display* display = ApplicationX11Display(); display != nullptr && window != nullptr && window->isVisible()) {
    unsigned long time = LaunchTime(token);
    if (time == 0) time = LastUserTime(display, static_cast<Window>(window->winId()));
    if (time != 0) QX11Info::setAppTime(static_cast<quint32>(time));
  }
#else
  Q_UNUSED(window);
#endif
}

void ConcludeActivation(QWidget* window, const QString& travelled) {
  if (window == nullptr) return;
  const QByteArray token = QByteArray::fromPercentEncoding(travelled.toLatin1());
  if (OnWayland()) {
    // Qt takes the token only for a window it could ask to activate; one it
    // left (the window was not yet mapped) gets its chance now, and never
    // waits for a later, unrelated activation.
    if (!token.isEmpty() && qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN") && window->isVisible())
      window->activateWindow();
    if (!token.isEmpty() && qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN")) qunsetenv("XDG_ACTIVATION_TOKEN");
    // A start of ours always brings a token where the compositor has
    // xdg-activation; for any other request, ask for attention where Qt can.
    if (token.isEmpty()) QApplication::alert(window, 0);
    return;
  }
#if HS_HAVE_X11
  if (Display* display = ApplicationX11Display(); display != nullptr && !token.isEmpty()) {
    const QByteArray& id = token;
    const auto handle = static_cast<Window>(window->winId());
    if (const unsigned long time = LaunchTime(id); time != 0 && !window->isActiveWindow())
      RequestActiveWindow(display, handle, time);
    EndStartupFeedback(display, handle, id);
    return;
  }
#endif
  // With no launch to go by (X11), the window asks for attention as well:
  // not every window manager marks a window whose activation it refuses.
  // Qt asks only for a window that is not active, and the mark goes once
  // the window is.
  if (token.isEmpty()) QApplication::alert(window, 0);
}
