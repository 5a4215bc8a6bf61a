#include "platform/window_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <vector>

#if HS_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "x11_display.h"
#endif

namespace {

constexpr int kStepTimeoutMs = 1500;  // a window manager that has not answered by then will not
constexpr int kPollMs = 10;
constexpr int kRestoreAttempts = 3;

int g_changesUnderWay = 0;

std::deque<std::function<void()>>& Waiting() {
  static std::deque<std::function<void()>> waiting;
  return waiting;
}

// Runs the loop, without user input, until done() holds or the time is up.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  QElapsedTimer elapsed;
  elapsed.start();
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done() || elapsed.elapsed() >= timeoutMs) loop.quit();
  });
  poll.start(kPollMs);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  return done();
}

bool Exposed(QWidget* window) { return window->windowHandle() && window->windowHandle()->isExposed(); }

#if HS_HAVE_X11

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

X11Window X11Of(QWidget* widget) {
  Display* display = ApplicationX11Display();
  if (display == nullptr || widget == nullptr) return {};
  return {display, static_cast<Window>(widget->winId())};
}

// WM_STATE of a client window: NormalState, IconicState, or WithdrawnState
// when the manager has none on it.
long WmState(const X11Window& x) {
  const std::vector<long> state =
      X11Property(x.display, x.window, "WM_STATE", XInternAtom(x.display, "WM_STATE", False), 2);
  return state.empty() ? WithdrawnState : state.front();
}

bool Viewable(const X11Window& x) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(x.display, x.window, &attributes) && attributes.map_state == IsViewable;
}

// A withdrawn window keeps _NET_WM_STATE until its manager clears it, and Qt
// merges what is there when it maps the window: a HIDDEN left from the last
// iconify would bring the window back iconic.
void DropHiddenState(const X11Window& x) {
  const long hidden = static_cast<long>(XInternAtom(x.display, "_NET_WM_STATE_HIDDEN", False));
  std::vector<long> states = X11Property(x.display, x.window, "_NET_WM_STATE", XA_ATOM, 64);
  const auto kept = std::remove(states.begin(), states.end(), hidden);
  if (kept == states.end()) return;
  states.erase(kept, states.end());
  const Atom netWmState = XInternAtom(x.display, "_NET_WM_STATE", False);
  if (states.empty())
    XDeleteProperty(x.display, x.window, netWmState);
  else
    XChangeProperty(x.display, x.window, netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
  XFlush(x.display);
}

// A window on a desktop (workspace) other than the one shown is moved to the
// shown one: to have it back means here. A manager that weighs an
// application's activation does not switch desktops for it (openbox), and Qt
// asks for none at all for a window that is not mapped, which such a window
// is not; so nothing would come back or even be marked.
void BringToShownDesktop(const X11Window& x) {
  const std::vector<long> shown =
      X11Property(x.display, DefaultRootWindow(x.display), "_NET_CURRENT_DESKTOP", XA_CARDINAL, 1);
  const std::vector<long> own = X11Property(x.display, x.window, "_NET_WM_DESKTOP", XA_CARDINAL, 1);
  constexpr unsigned long kAllDesktops = 0xFFFFFFFFUL;
  if (shown.empty() || own.empty() || own.front() == shown.front() ||
      (static_cast<unsigned long>(own.front()) & kAllDesktops) == kAllDesktops)
    return;
  X11AskManager(x.display, x.window, "_NET_WM_DESKTOP", {shown.front(), /*from an application*/ 1});
}

// Qt's X11 plugin takes a lost focus as lost only some 400 ms later, in case
// a FocusIn follows at once. A window hidden and shown again within that time
// gets the X focus back while Qt, which never saw its focus go, leaves the
// widgets inactive: no widget would take the keys. Where the server and Qt's
// focus window agree that the window has the focus, its widgets are made
// active to match. Seen with Qt 6.4 and, more rarely, 6.8.
void MatchActivationToFocus(QWidget* window, const X11Window& x) {
  if (window->isActiveWindow() || QGuiApplication::focusWindow() != window->windowHandle()) return;
  Window focus = 0;
  int revertTo = 0;
  XGetInputFocus(x.display, &focus, &revertTo);
  if (focus != x.window) return;
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  QApplication::setActiveWindow(window);
  QT_WARNING_POP
}

bool X11ShownNormal(QWidget* window, const X11Window& x, bool manager) {
  return Viewable(x) && (!manager || WmState(x) == NormalState) && Exposed(window) && !window->isMinimized();
}

bool X11Step(QWidget* window, const X11Window& x, ShowCmd cmd) {
  const bool manager = X11ManagerRuns(x.display);
  switch (cmd) {
    case ShowCmd::Minimize:
      window->showMinimized();
      // Without a manager nobody iconifies: the request stays a request.
      if (!manager) return true;
      return WaitUntil([&] { return WmState(x) == IconicState && !Exposed(window); }, kStepTimeoutMs);
    case ShowCmd::Hide:
      window->hide();
      return WaitUntil([&] { return !Viewable(x) && (!manager || WmState(x) == WithdrawnState); }, kStepTimeoutMs);
    case ShowCmd::Restore: {
      bool shown = false;
      for (int attempt = 0; attempt < kRestoreAttempts && !shown; ++attempt) {
        if (manager) BringToShownDesktop(x);
        if (!window->isVisible()) {
          DropHiddenState(x);
          window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
          window->show();
        } else if (attempt > 0 || window->isMinimized() || (manager && WmState(x) == IconicState)) {
          // Mapping an iconic window is how a client asks to have it back.
          window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
          XMapWindow(x.display, x.window);
          XFlush(x.display);
        }
        shown = WaitUntil([&] { return X11ShownNormal(window, x, manager); }, kStepTimeoutMs);
      }
      // Asked for even when the window has not shown itself in time (a busy
      // machine): Qt activates it once it is mapped, and a window that comes
      // back late must not come back without the focus.
      window->raise();
      window->activateWindow();
      if (shown)
        WaitUntil(
            [&] {
              MatchActivationToFocus(window, x);
              return window->isActiveWindow();
            },
            kStepTimeoutMs);
      return shown;
    }
  }
  return false;
}

#endif

}  // namespace

bool ShowWindowAndWait(QWidget* window, ShowCmd cmd) {
  if (window == nullptr) return false;
#if HS_HAVE_X11
  if (const X11Window x = X11Of(window); x.display != nullptr) return X11Step(window, x, cmd);
#endif
  // Elsewhere the platform tells nothing more than Qt's own state.
  switch (cmd) {
    case ShowCmd::Minimize:
      window->showMinimized();
      return true;
    case ShowCmd::Hide:
      window->hide();
      return true;
    case ShowCmd::Restore: {
      const bool wasHidden = !window->isVisible();
      window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
      window->show();
      // A compositor activates only a surface it has mapped (Wayland): a
      // window shown again asks once it is on the screen.
      if (wasHidden) WaitUntil([window] { return Exposed(window); }, kStepTimeoutMs);
      window->raise();
      window->activateWindow();
      return window->isVisible();
    }
  }
  return false;
}

WindowChangeScope::WindowChangeScope() { ++g_changesUnderWay; }

WindowChangeScope::~WindowChangeScope() {
  if (--g_changesUnderWay > 0) return;
  // Each waiting request may start a change of its own, which queues the rest.
  while (g_changesUnderWay == 0 && !Waiting().empty()) {
    std::function<void()> next = std::move(Waiting().front());
    Waiting().pop_front();
    next();
  }
}

void RunWhenWindowSettled(std::function<void()> fn) {
  if (g_changesUnderWay > 0)
    Waiting().push_back(std::move(fn));
  else
    fn();
}
