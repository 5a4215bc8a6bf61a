#include "platform/window_frame.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <vector>

#if HS_HAVE_QPA
#include <private/qhighdpiscaling_p.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#endif

#if HS_HAVE_X11
#include <X11/Xatom.h>

#include "x11_display.h"
#endif

namespace {

constexpr int kPollMs = 5;

// The native window exists from here on (unmapped until shown): it has a
// screen, a scale, and on X11 an id the window manager can be asked about.
QWindow* Native(QWidget* window) {
  window->winId();
  return window->windowHandle();
}

const QScreen* ScreenOf(QWidget* window) {
  return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

#if !HS_HAVE_QPA
// Without Qt's private scaling helpers: around the screen's origin by its
// ratio, as Qt does, though the work area may be a rounded one already.
QPoint ToDevice(QPoint point, const QScreen* screen) {
  const QPoint origin = screen->geometry().topLeft();
  return origin + (point - origin) * screen->devicePixelRatio();
}

QPoint FromDevice(QPoint point, const QScreen* screen) {
  const QPoint origin = screen->geometry().topLeft();
  return origin + (point - origin) / screen->devicePixelRatio();
}
#endif

QMargins PlatformFrame(QWidget* window) {
  QWindow* handle = Native(window);
  if (handle == nullptr) return {};
#if HS_HAVE_QPA
  return handle->handle() ? handle->handle()->frameMargins() : QMargins();
#else
  const qreal ratio = handle->devicePixelRatio();
  const QMargins margins = handle->frameMargins();
  return {qRound(margins.left() * ratio), qRound(margins.top() * ratio), qRound(margins.right() * ratio),
          qRound(margins.bottom() * ratio)};
#endif
}

#if HS_HAVE_X11

// _NET_FRAME_EXTENTS is left, right, top, bottom.
std::optional<QMargins> FrameExtents(Display* display, Window window) {
  const std::vector<long> items = X11Property(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
  if (items.size() != 4) return std::nullopt;
  return QMargins(static_cast<int>(items[0]), static_cast<int>(items[2]), static_cast<int>(items[1]),
                  static_cast<int>(items[3]));
}

bool ManagerSupports(Display* display, const char* name) {
  const long atom = static_cast<long>(XInternAtom(display, name, False));
  for (const long item : X11Property(display, DefaultRootWindow(display), "_NET_SUPPORTED", XA_ATOM, 4096))
    if (item == atom) return true;
  return false;
}

bool Unmapped(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsUnmapped;
}

// The manager answers a request by setting the property on the window, which
// is all there is to wait for: read it until it is there.
std::optional<QMargins> AskForFrameExtents(Display* display, Window window, int waitMs) {
  X11AskManager(display, window, "_NET_REQUEST_FRAME_EXTENTS", {});
  QElapsedTimer elapsed;
  elapsed.start();
  while (true) {
    if (std::optional<QMargins> extents = FrameExtents(display, window)) return extents;
    if (elapsed.elapsed() >= waitMs) return std::nullopt;
    QThread::msleep(kPollMs);
  }
}

#endif

}  // namespace

QRect WorkAreaInDevicePixels(QWidget* window) {
  const QScreen* screen = ScreenOf(window);
  if (screen == nullptr) return {};
#if HS_HAVE_QPA
  return screen->handle()->availableGeometry();
#else
  const QRect area = screen->availableGeometry();
  return {ToDevice(area.topLeft(), screen), area.size() * screen->devicePixelRatio()};
#endif
}

QSize SizeInDevicePixels(QWidget* window) {
#if HS_HAVE_QPA
  // As Qt sizes the native window.
  return QHighDpi::toNativeWindowGeometry(window->size(), Native(window));
#else
  return window->size() * Native(window)->devicePixelRatio();
#endif
}

std::optional<QMargins> FrameInDevicePixels(QWidget* window, int waitMs) {
#if HS_HAVE_X11
  if (Display* display = ApplicationX11Display()) {
    const auto id = static_cast<Window>(Native(window)->winId());
    if (!X11ManagerRuns(display)) return QMargins();  // nobody frames it
    if (std::optional<QMargins> extents = FrameExtents(display, id)) return extents;
    if (!Unmapped(display, id)) {
      // A manager that does not tell: the frame Qt finds around the shown
      // window (the parent the manager has put it in).
      const QMargins found = PlatformFrame(window);
      return found.isNull() ? std::nullopt : std::optional<QMargins>(found);
    }
    if (waitMs <= 0 || !ManagerSupports(display, "_NET_REQUEST_FRAME_EXTENTS")) return std::nullopt;
    return AskForFrameExtents(display, id, waitMs);
  }
#else
  (void)waitMs;
#endif
  return PlatformFrame(window);
}

void MoveClientToDevicePixels(QWidget* window, QPoint topLeft) {
  QWindow* handle = Native(window);
  if (handle == nullptr) return;
#if HS_HAVE_QPA
  QPoint at = QHighDpi::fromNativeWindowGeometry(topLeft, handle);
  const QPoint back = QHighDpi::toNativeWindowGeometry(at, handle);
#else
  const QScreen* screen = ScreenOf(window);
  QPoint at = FromDevice(topLeft, screen);
  const QPoint back = ToDevice(at, screen);
#endif
  // Rounded up where it came out before the point: the title bar stays inside.
  if (back.x() < topLeft.x()) at.rx() += 1;
  if (back.y() < topLeft.y()) at.ry() += 1;
  window->setGeometry(QRect(at, window->size()));
}
