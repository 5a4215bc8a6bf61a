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

namespace {

QByteArray& Remembered() {
  static QByteArray token;
  return token;
}

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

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

// Asks the window manager to activate the window as a request the user made
// at the given time, which it weighs against its focus-stealing rules.
void RequestActiveWindow(Display* display, Window window, unsigned long time) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // from an application
  event.xclient.data.l[1] = static_cast<long>(time);
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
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
  Remembered() = IsValidActivationToken(token) ? token : QByteArray();
}

QByteArray LauncherToken() { return Remembered(); }

void HandOverActivationToken(const QString& token) {
  if (token.isEmpty() || !OnWayland()) return;
  qputenv("XDG_ACTIVATION_TOKEN", token.toLatin1());
}

void ConcludeActivation(QWidget* window, const QString& token) {
  if (window == nullptr) return;
  if (OnWayland()) {
    // Qt takes the token only for a window it could ask to activate; one it
    // left (the window was not yet mapped) gets its chance now, and never
    // waits for a later, unrelated activation.
    if (!token.isEmpty() && qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN") && window->isVisible())
      window->activateWindow();
    if (!token.isEmpty() && qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN")) qunsetenv("XDG_ACTIVATION_TOKEN");
    // Without a token Qt asks the compositor for one of its own, which the
    // compositor honours or turns into a request for attention.
    if (token.isEmpty()) QApplication::alert(window, 0);
    return;
  }
#if HS_HAVE_X11
  if (Display* display = ApplicationX11Display(); display != nullptr && !token.isEmpty()) {
    const QByteArray id = token.toLatin1();
    const auto handle = static_cast<Window>(window->winId());
    if (const unsigned long time = LaunchTime(id); time != 0 && !window->isActiveWindow())
      RequestActiveWindow(display, handle, time);
    EndStartupFeedback(display, handle, id);
    return;
  }
#endif
  if (token.isEmpty() && !window->isActiveWindow()) QApplication::alert(window, 0);
}
