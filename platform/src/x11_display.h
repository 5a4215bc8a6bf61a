#pragma once

// The application's X display, where it runs on X11 (null elsewhere).

#include <QGuiApplication>

#include <X11/Xlib.h>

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
