#!/usr/bin/env bash
# Where the real program's window goes under a window manager (run it under
# xvfb-run on a 1280x800 screen; it starts openbox itself): the whole window,
# with the frame openbox draws, is centred in the work area at scale 1, and at
# QT_SCALE_FACTOR=2, where the window is taller than the screen, its title bar
# is on the screen: the frame's top-left corner stays in the work area.
set -uo pipefail

program=$1
title='Расчет свойств воды и пара на линии насыщения'
export LC_ALL=${LC_ALL:-ru_RU.UTF-8}
failures=0
pid=
wm=
runtime=
rc=

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }
stop_program() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=
  [[ -n $runtime ]] && rm -rf "$runtime"
  runtime=
}
cleanup() {
  stop_program
  [[ -n $wm ]] && kill "$wm" 2>/dev/null
  [[ -n $rc ]] && rm -f "$rc"
}
trap cleanup EXIT

# Polls a command until it succeeds, up to the given seconds.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  while ((SECONDS < deadline)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# Ready once it has announced itself and published the work area (it does the
# second a moment after the first).
wm_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
    xprop -root _NET_WORKAREA 2>/dev/null | grep -q '='
}

# Debian's own configuration, less the menu file of a package we lack
# (openbox would say so in a window of its own).
rc=$(mktemp)
grep -v 'debian-menu.xml' /etc/xdg/openbox/rc.xml >"$rc"
openbox --sm-disable --config-file "$rc" >/dev/null 2>&1 &
wm=$!
if ! wait_until 20 wm_running; then
  echo "openbox did not start"
  exit 1
fi

# The work area: x y width height.
read -r area_x area_y area_w area_h < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4)
echo "work area ${area_w}x${area_h}+${area_x}+${area_y}"

window() { xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1; }

# Reads the window's frame, in the screen's pixels, into frame_x, frame_y,
# frame_w and frame_h: the client window and the extents openbox gives its frame.
read_frame() {
  local id=$1 x y w h left right top bottom
  local extents
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep '=' | sed 's/.*= //; s/,//g')
  [[ -n $extents ]] || return 1
  read -r left right top bottom <<<"$extents"
  eval "$(xwininfo -id "$id" | awk -F': *' '/Absolute upper-left X/ {print "x=" $2} /Absolute upper-left Y/ {print "y=" $2}
                                            /^ *Width/ {print "w=" $2} /^ *Height/ {print "h=" $2}')"
  frame_x=$((x - left))
  frame_y=$((y - top))
  frame_w=$((w + left + right))
  frame_h=$((h + top + bottom))
}

# One pixel either way: the window is placed in device-independent pixels.
near() { (($1 - $2 <= 1 && $2 - $1 <= 1)); }

centred() {
  read_frame "$1" || return 1
  near "$frame_x" $((area_x + (area_w - frame_w) / 2)) && near "$frame_y" $((area_y + (area_h - frame_h) / 2))
}

# Centred across, top at the work area's top.
title_bar_on_screen() {
  read_frame "$1" || return 1
  near "$frame_x" $((area_x + (area_w - frame_w) / 2)) && ((frame_y == area_y))
}

has_window() { [[ -n $(window) ]]; }

start() {
  runtime=$(mktemp -d)
  chmod 700 "$runtime"
  env XDG_RUNTIME_DIR="$runtime" "$@" "$program" &
  pid=$!
  wait_until 20 has_window
}

# Scale 1 and 1.5 (from the font resolution): the whole frame centred.
for setting in QT_SCALE_FACTOR=1 QT_FONT_DPI=144; do
  if start "$setting"; then
    id=$(window)
    if wait_until 10 centred "$id"; then
      pass "$setting: frame ${frame_w}x${frame_h}+${frame_x}+${frame_y} centred"
    else
      fail "$setting: frame ${frame_w:-?}x${frame_h:-?}+${frame_x:-?}+${frame_y:-?} not centred"
    fi
  else
    fail "$setting: no window"
  fi
  stop_program
done

# Scale 2: taller than the screen, the title bar on it.
if start QT_SCALE_FACTOR=2; then
  id=$(window)
  if wait_until 10 title_bar_on_screen "$id"; then
    pass "QT_SCALE_FACTOR=2: frame ${frame_w}x${frame_h}+${frame_x}+${frame_y}, title bar on the screen"
  else
    fail "QT_SCALE_FACTOR=2: frame ${frame_w:-?}x${frame_h:-?}+${frame_x:-?}+${frame_y:-?}, title bar not at the top of the work area"
  fi
  if ((${frame_h:-0} > area_h)); then
    pass "QT_SCALE_FACTOR=2: the window is taller than the work area"
  else
    fail "QT_SCALE_FACTOR=2: the window (${frame_h:-?} high) fits the work area: nothing to keep on the screen"
  fi
else
  fail "QT_SCALE_FACTOR=2: no window"
fi
stop_program

if ((failures == 0)); then echo "placement: all passed"; exit 0; fi
echo "placement: $failures failed"
exit 1
