#pragma once

// The application's X display, where it runs on X11 (null elsewhere).

#include <QGuiApplication>

#include <X11/Xlib.h>

#include <initializer_list>
#include <vector>

inline Display* ApplicationX11Display() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

// A window manager is the client that redirects the root window's substructure.
inline bool X11ManagerRuns(Display* display) {
  XWindowAttributes root{};
  if (!XGetWindowAttributes(display, DefaultRootWindow(display), &root)) return false;
  return (root.all_event_masks & SubstructureRedirectMask) != 0;
}

// The 32-bit items of a window property, as Xlib hands them over (longs).
inline std::vector<long> X11Property(Display* display, Window window, const char* name, Atom type, long maxItems) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<long> items;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, maxItems, False, type, &actualType,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32)
    items.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
  if (data != nullptr) XFree(data);
  return items;
}

// Asks the window manager for something about a window, as EWMH has
// clients do it: a 32-bit client message to the root window.
inline void X11AskManager(Display* display, Window window, const char* type, std::initializer_list<long> data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  int i = 0;
  for (const long item : data) event.xclient.data.l[i++] = item;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}
