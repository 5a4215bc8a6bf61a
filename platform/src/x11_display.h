#pragma once

// The application's X display, where it runs on X11 (null elsewhere).

#include <QGuiApplication>

#include <X11/Xlib.h>

inline Display* ApplicationX11Display() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}
