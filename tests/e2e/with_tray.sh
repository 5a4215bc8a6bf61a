#!/usr/bin/env bash
# Runs a command on the current X display with trayer as the notification
# area (start it under xvfb-run). Waits for the tray before the command.
set -uo pipefail
trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
  --expand true --transparent false --tint 0xcccccc >/dev/null 2>&1 &
tray=$!
trap 'kill $tray 2>/dev/null' EXIT
for _ in $(seq 300); do
  xdotool search --class trayer >/dev/null 2>&1 && break
  sleep 0.1
done
if ! xdotool search --class trayer >/dev/null 2>&1; then
  echo "trayer did not start"
  exit 1
fi
sleep 1
"$@"
