#!/usr/bin/env bash
# Runs a command on the current X display with an XEmbed notification area
# (xembed_tray.sh: trayer or stalonetray; start it under xvfb-run), and with
# --wm first openbox as the window manager, configured as Debian ships it. Waits
# for each before the command.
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

bash "$(dirname "$0")/xembed_tray.sh" >"$runtime/tray.log" 2>&1 &
pids+=($!)
# A notification area is there once the tray owns the screen's selection
# (as Qt asks for it); no tool of x11-utils reads a selection's owner.
tray_owns_selection() { /usr/bin/python3 "$(dirname "$0")/tray_owned.py"; }
wait_until 30 tray_owns_selection || { echo "the tray did not take the notification area's selection within 30 s: $(cat "$runtime/tray.log")"; exit 1; }
"$@"
