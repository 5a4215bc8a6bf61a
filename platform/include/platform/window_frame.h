#pragma once

// A top-level window's place in the screen's own (device) pixels. Qt places
// windows in device-independent pixels, which at a scale of 1.5 or 2 are not
// whole screen pixels: a work area 773 px high is 386.5 of them, and each
// conversion rounds. Whoever places a window by its work area and frame works
// here in device pixels, and converts once, at the end.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

// The work area of the window's screen (the screen less its panels).
QRect WorkAreaInDevicePixels(QWidget* window);

// The window's client area, without the frame.
QSize SizeInDevicePixels(QWidget* window);

// The frame the window manager puts around the window. On X11 it is read from
// the window (_NET_FRAME_EXTENTS); before the window is first shown it is
// asked for (_NET_REQUEST_FRAME_EXTENTS), waiting up to waitMs for the answer.
// A manager that does not set the property: once the window is shown, the
// frame Qt finds around it. Nothing when a manager runs that has not told: one
// that cannot say before it frames the window, or that did not answer in
// time. No manager, or a platform without one: the frame the platform
// reports, often none.
std::optional<QMargins> FrameInDevicePixels(QWidget* window, int waitMs);

// Puts the window's client area at a point in device pixels, or where device-
// independent pixels come closest to it without going above or left of it.
void MoveClientToDevicePixels(QWidget* window, QPoint topLeft);
