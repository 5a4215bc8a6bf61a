#!/usr/bin/env bash
# With no graphical session the program says so in one line and exits 1.
program=$1
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1)
rc=$?
lines=$(printf '%s\n' "$output" | grep -c .)
if [[ $rc -eq 1 && $lines -eq 1 && $output == *"graphical session"* ]]; then
  echo "no display: 1 passed, 0 failed"
  exit 0
fi
echo "FAIL: exit code $rc, output: $output"
exit 1
