#!/usr/bin/env bash
# A display that is set but cannot be reached (an X server that is not
# running, a Wayland socket with no compositor, Wayland without Qt's Wayland
# plugin, a platform named explicitly that cannot start): the program says
# what in one line on stderr and exits 1, with none of Qt's own messages.
set -uo pipefail
program=$1
qt_platforms=$2  # the directory of Qt's platform plugins
work=$(mktemp -d)
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work
passed=0
failed=0

# An X display number with no server behind it (no lock file, no socket).
x=200
while [[ -e /tmp/.X$x-lock || -e /tmp/.X11-unix/X$x ]]; do x=$((x + 1)); done
# A Wayland socket name in our own runtime directory, where nothing listens.
wl=wl-hs-5x-none

source "$(dirname "$0")/without_wayland_plugin.sh"
without_wayland_plugin=$(copy_without_wayland_plugin "$program" "$qt_platforms" "$work")

# name | environment | program | text the line must hold
cases=(
  "X server not running|DISPLAY=:$x|$program|the X11 display :$x cannot be reached"
  "no compositor|WAYLAND_DISPLAY=$wl|$program|the Wayland display $wl cannot be reached; no X11 display is set (DISPLAY)"
  "neither, in a Wayland session|DISPLAY=:$x WAYLAND_DISPLAY=$wl XDG_SESSION_TYPE=wayland|$program|the Wayland display $wl cannot be reached; the X11 display :$x cannot be reached"
  "Wayland named explicitly|WAYLAND_DISPLAY=$wl QT_QPA_PLATFORM=wayland|$program|the Wayland display $wl cannot be reached"
  "no Wayland plugin|WAYLAND_DISPLAY=$wl|$without_wayland_plugin|Qt's Wayland plugin is not installed (package qt6-wayland); no X11 display is set (DISPLAY)"
  "no Wayland plugin, X server not running|WAYLAND_DISPLAY=$wl DISPLAY=:$x|$without_wayland_plugin|Qt's Wayland plugin is not installed (package qt6-wayland); the X11 display :$x cannot be reached"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name environment binary expected <<<"$case"
  # shellcheck disable=SC2086
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE $environment \
             timeout 20 "$binary" 2>&1 >/dev/null)
  rc=$?
  lines=$(printf '%s\n' "$output" | grep -c .)
  if [[ $rc -eq 1 && $lines -eq 1 && $output == "parovik: cannot open a window: $expected" ]]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name: exit code $rc, $lines lines on stderr:"
    printf '%s\n' "$output"
    failed=$((failed + 1))
  fi
done
echo "unreachable display: $passed passed, $failed failed"
((failed == 0))
