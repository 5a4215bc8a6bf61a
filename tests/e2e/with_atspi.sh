#!/usr/bin/env bash
# Runs a command with the accessibility bus of the current (private) session
# bus started and the programs it starts exporting their accessibility tree:
# Qt joins the accessibility bus only if it exists when the program starts.
# Start it under dbus-run-session.
set -uo pipefail
if ! dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null; then
  echo "FAIL: the accessibility bus did not start"
  exit 1
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec "$@"
