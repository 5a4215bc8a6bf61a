#pragma once

// Opening the display. Qt tries the platforms of the session in turn (Wayland
// where WAYLAND_DISPLAY or XDG_SESSION_TYPE says so, then X11 where DISPLAY is
// set; or those QT_QPA_PLATFORM names) and aborts when none opens. Called
// before the application object is made, this holds Qt's messages back while
// the platform starts: if none opens, the program prints one line naming what
// could not be reached and exits with 1; if one opens after others failed,
// the failed attempts' warnings are dropped and the rest are shown.
void GuardDisplayStartup(const char* programName);
