#pragma once

// Bringing a window forward at the request of another start of the program.
// A desktop's launcher hands each program it starts a token that lets that
// program's window take the focus: XDG_ACTIVATION_TOKEN on Wayland, or
// DESKTOP_STARTUP_ID (on Wayland the same token in older launchers; on X11 a
// startup-notification id whose "_TIME" part is the launch's time). A later
// start has no window of its own, so it passes the token on to the running
// instance, which uses it for its window.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QWidget;

// At most this many bytes of a token are passed on.
inline constexpr int kMaxActivationTokenBytes = 512;

// A token as it can travel in one request line: 1 to kMaxActivationTokenBytes
// printable ASCII characters, no blank.
bool IsValidActivationToken(QByteArrayView token);

// Reads what the launcher gave this process, before Qt takes it from the
// environment (Qt's X11 code removes DESKTOP_STARTUP_ID at start-up): call
// before the application object is made. It is kept as it travels: each byte
// that may not stand in a request line (a blank, '%', any non-ASCII byte) as
// %XX; one still too long to travel is dropped. HandOver and Conclude take
// tokens in that form.
void RememberLauncherToken();
QByteArray LauncherToken();
// What a later start passes on: its launcher's token, else (on Wayland) one
// the compositor hands out on request, else nothing.
QByteArray TokenToPassOn();

// What the running instance does with a token, around its usual steps:
// HandOver before it shows, raises and activates the window (on Wayland Qt
// takes the token from XDG_ACTIVATION_TOKEN at the next activation; on X11 a
// shown window's requests then carry the launch's time, or with no token the
// time of the user's last action in the window, for the window manager to
// weigh); Conclude after, which on X11 asks the window manager once more with
// the launch's time and ends the launcher's busy feedback. With no token to
// use, Conclude has the window ask for attention instead (urgent, demands
// attention).
void HandOverActivationToken(QWidget* window, const QString& token);
void ConcludeActivation(QWidget* window, const QString& token);
