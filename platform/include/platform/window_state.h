#pragma once

// Showing, minimising, hiding and restoring a top-level window, one step at a
// time. Under an X11 window manager these requests take effect later, when
// the manager gets to them; a step sent before the previous one has taken
// effect can leave the window iconic and unmapped for good. Each call here
// returns only once the window system reports the change (or at once where
// nothing will report it: no window manager, or a platform that does not
// tell), running the loop meanwhile without user input.
//
// While one window change runs, others wait: RunWhenWindowSettled queues a
// request (a click on the notification icon, a second start) until the
// change under way has finished.

#include <QWidget>

#include <functional>

enum class ShowCmd {
  Minimize,  // iconified by the window manager
  Hide,      // withdrawn: unmapped, no longer managed
  Restore,   // mapped, in the normal state, raised and active
};

// Carries out one step on a top-level window and waits until it has taken
// effect, or until a bounded time has passed; answers whether it took effect.
bool ShowWindowAndWait(QWidget* window, ShowCmd cmd);

// Marks a window change under way for its lifetime; requests made through
// RunWhenWindowSettled meanwhile run, in order, after the outermost one ends.
class WindowChangeScope {
 public:
  WindowChangeScope();
  ~WindowChangeScope();
  WindowChangeScope(const WindowChangeScope&) = delete;
  WindowChangeScope& operator=(const WindowChangeScope&) = delete;
};

// Runs fn now, or once the window change under way has ended.
void RunWhenWindowSettled(std::function<void()> fn);
