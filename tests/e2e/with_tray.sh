#!/usr/bin/env bash
# Runs a command on the current X display with trayer as the notification
# area (start it under xvfb-run), and with --wm first openbox as the window
# manager, configured as Debian ships it. Waits for each before the command.
# The command gets a private runtime directory of its own.
set -uo pipefail

pids=()
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$runtime"' EXIT

wait_until() {  # seconds, command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS >= deadline)) && return 1
    sleep 0.1
  done
}

if [[ ${1:-} == --wm ]]; then
  shift
  # Debian's own configuration, less the menu file of a package we lack
  # (openbox would say so in a window of its own).
  grep -v 'debian-menu.xml' /etc/xdg/openbox/rc.xml >"$runtime/openbox-rc.xml"
  openbox --config-file "$runtime/openbox-rc.xml" >"$runtime/openbox.log" 2>&1 &
  pids+=($!)
  # Ready once it has announced itself and published the work area.
  wait_until 30 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" &&
                         xprop -root _NET_WORKAREA | grep -q "="' ||
    { echo "openbox did not start: $(cat "$runtime/openbox.log")"; exit 1; }
fi

trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
  --expand true --transparent false --tint 0xcccccc >/dev/null 2>&1 &
pids+=($!)
wait_until 30 xdotool search --onlyvisible --class trayer || { echo "trayer did not start"; exit 1; }
# A notification area is there once the tray owns the screen's selection
# (as Qt asks for it); no tool of x11-utils reads a selection's owner.
tray_owns_selection() {
  /usr/bin/python3 -c '
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultScreen.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
selection = x.XInternAtom(display, b"_NET_SYSTEM_TRAY_S%d" % x.XDefaultScreen(display), 0)
owner = x.XGetSelectionOwner(display, selection)
x.XCloseDisplay(display)
sys.exit(0 if owner else 1)'
}
wait_until 30 tray_owns_selection || { echo "trayer did not take the notification area's selection within 30 s"; exit 1; }
"$@"
