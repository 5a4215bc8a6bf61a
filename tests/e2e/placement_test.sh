#!/usr/bin/env bash
# Where the real program's window goes under a window manager (run it under
# xvfb-run on a 1280x800 screen; it starts the manager itself): the whole
# window, with the frame the manager draws, is centred in the work area where
# it fits, and where it is taller than the work area (QT_SCALE_FACTOR=2) its
# title bar is on the screen: the frame's top at the work area's top.
#
#   placement_test.sh PROGRAM             openbox, as Debian configures it
#   placement_test.sh --icewm PROGRAM     icewm with its task bar (a panel
#       27 px tall, at the bottom and at the top) and its own notification
#       area; each window is also hidden to the tray and brought back with a
#       double-click on the icon, and must come back to the very same pixel.
#       Then icewm started only after the program (a session that starts
#       the program first): with no notification area yet, Hide says so
#       and leaves the window; icewm frames the window where it is, a drag
#       of its title bar puts it elsewhere, and Hide and back bring it to
#       that very pixel, never to a new placement.
set -uo pipefail
# shellcheck source=xdo_search.sh
source "$(dirname "${BASH_SOURCE[0]}")/xdo_search.sh"

manager=openbox
if [[ ${1:-} == --icewm ]]; then
  manager=icewm
  shift
fi
program=$1
title='Расчет свойств воды и пара на линии насыщения'
export LC_ALL=${LC_ALL:-ru_RU.UTF-8}
failures=0
pid=
wm=
runtime=
config=$(mktemp -d)

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }
stop_program() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=
  [[ -n $runtime ]] && rm -rf "$runtime"
  runtime=
}
# What a manager publishes on the root window outlives it: gone with it, so
# that the next one is waited for.
stop_manager() {
  [[ -n $wm ]] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  wm=
  xprop -root -remove _NET_SUPPORTING_WM_CHECK -remove _NET_WORKAREA 2>/dev/null
}
cleanup() {
  stop_program
  stop_manager
  rm -rf "$config"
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

screen_height=$(xwininfo -root | awk -F': *' '/^ *Height/ {print $2}')

# The work area: x y width height, into area_x, area_y, area_w, area_h.
read_area() {
  local line
  line=$(xprop -root _NET_WORKAREA 2>/dev/null | grep '=' | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4)
  [[ -n $line ]] || return 1
  read -r area_x area_y area_w area_h <<<"$line"
}

# Ready once it has announced itself and published the work area (it does the
# second a moment after the first); icewm's once the work area leaves out its
# task bar and its notification area owns the screen's selection.
wm_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && read_area || return 1
  [[ $manager == openbox ]] || { ((area_h < screen_height)) && tray_owns_selection; }
}

# A notification area is there once it owns the screen's tray selection.
tray_owns_selection() { /usr/bin/python3 "$(dirname "$0")/tray_owned.py"; }

# Starts the window manager; for icewm the argument says where its task bar
# goes (top or bottom).
start_manager() {
  if [[ $manager == openbox ]]; then
    # Debian's own configuration, less the menu file of a package we lack
    # (openbox would say so in a window of its own).
    grep -v 'debian-menu.xml' /etc/xdg/openbox/rc.xml >"$config/openbox-rc.xml"
    openbox --sm-disable --config-file "$config/openbox-rc.xml" >"$config/wm.log" 2>&1 &
  else
    # A configuration of our own, nothing of the user's: the task bar with
    # the notification area and nothing that changes by itself (clock,
    # monitors). The tray's icon height sets the bar's: 26 makes it 27 px,
    # an odd number, which halves to no whole pixel at a scale of 2.
    mkdir -p "$config/icewm"
    local top=0
    [[ $1 == top ]] && top=1
    cat >"$config/icewm/preferences" <<EOF
ShowTaskBar=1
TaskBarAtTop=$top
TaskBarAutoHide=0
TaskBarShowTray=1
TaskBarEnableSystemTray=1
TrayIconMaxHeight=26
TaskBarShowClock=0
TaskBarShowAPMStatus=0
TaskBarShowAPMAuto=0
TaskBarShowMailboxStatus=0
TaskBarShowCPUStatus=0
TaskBarShowMEMStatus=0
TaskBarShowNetStatus=0
TaskBarShowWorkspaces=0
EOF
    ICEWM_PRIVCFG=$config/icewm icewm >"$config/wm.log" 2>&1 &
  fi
  wm=$!
  if ! wait_until 20 wm_running; then
    echo "FAIL: $manager did not start: $(cat "$config/wm.log")"
    exit 1
  fi
  echo "$manager${1:+ ($1 panel)}: work area ${area_w}x${area_h}+${area_x}+${area_y}"
}

window() { xdo_search --onlyvisible --name "^${title}\$" | head -1; }

# Reads the window's frame, in the screen's pixels, into frame_x, frame_y,
# frame_w and frame_h: the client window and the extents the manager gives
# its frame.
read_frame() {
  local id=$1 x y w h left right top bottom
  local extents
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep '=' | sed 's/.*= //; s/,//g')
  [[ -n $extents ]] || return 1
  read -r left right top bottom <<<"$extents"
  eval "$(xwininfo -id "$id" 2>/dev/null | awk -F': *' '/Absolute upper-left X/ {print "x=" $2} /Absolute upper-left Y/ {print "y=" $2}
                                                        /^ *Width/ {print "w=" $2} /^ *Height/ {print "h=" $2}')"
  [[ -n ${x:-} && -n ${y:-} ]] || return 1
  frame_x=$((x - left))
  frame_y=$((y - top))
  frame_w=$((w + left + right))
  frame_h=$((h + top + bottom))
}
frame() { echo "${frame_w:-?}x${frame_h:-?}+${frame_x:-?}+${frame_y:-?}"; }

# One pixel either way: a position in device-independent pixels is a whole
# number of them, which at a scale of 1.5 or 2 is not every screen pixel.
near() { (($1 - $2 <= 1 && $2 - $1 <= 1)); }

# Along each axis: centred where the frame fits, else its top-left corner at
# the area's, never before it (the title bar on the screen).
placed() {
  read_frame "$1" || return 1
  if ((frame_w <= area_w)); then
    near "$frame_x" $((area_x + (area_w - frame_w) / 2)) || return 1
  else
    ((frame_x >= area_x && frame_x <= area_x + 1)) || return 1
  fi
  if ((frame_h <= area_h)); then
    near "$frame_y" $((area_y + (area_h - frame_h) / 2))
  else
    ((frame_y >= area_y && frame_y <= area_y + 1))
  fi
}

# The same frame at the same place for three readings in a row: the program
# and the manager are done moving it.
last=
steady=0
settled() {
  local now
  read_frame "$1" || return 1
  now=$(frame)
  if [[ $now == "$last" ]]; then steady=$((steady + 1)); else steady=0; fi
  last=$now
  ((steady >= 3))
}
settle() {
  last=
  steady=0
  wait_until 10 settled "$1"
}

has_window() { [[ -n $(window) ]]; }
no_window() { [[ -z $(window) ]]; }

start() {
  runtime=$(mktemp -d)
  chmod 700 "$runtime"
  env XDG_RUNTIME_DIR="$runtime" "$@" "$program" &
  pid=$!
  wait_until 20 has_window
}

# The icon's window: the program's small viewable one (its other small
# window is a 1x1 helper, the big one the dialog).
tray_icon() {
  local id
  for id in $(xdo_search --onlyvisible --class parovik); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if ((WIDTH > 1 && WIDTH <= 64)); then
      echo "$id"
      return
    fi
  done
}
icon_last=
icon_steady=0
icon_settled() {
  local now icon
  icon=$(tray_icon)
  [[ -n $icon ]] || return 1
  now=$(xdotool getwindowgeometry --shell "$icon" 2>/dev/null | tr '\n' ' ')
  if [[ -n $now && $now == "$icon_last" ]]; then icon_steady=$((icon_steady + 1)); else icon_steady=0; fi
  icon_last=$now
  ((icon_steady >= 3))
}
menu_open() { (($(xdo_search --onlyvisible --class parovik | wc -l) >= 2)); }

# «Программа» → «Спрятать» with the keys, then a double-click on the icon;
# answers with the frame where the window came back.
hide_and_restore() {
  local id=$1 name=$2
  xdotool mousemove --window "$id" 60 60
  xdotool windowactivate --sync "$id"
  # Alt takes the menu bar to «Программа», Down opens it on «Спрятать».
  xdotool key alt Down
  wait_until 10 menu_open || { fail "$name: the menu «Программа» did not open"; return 1; }
  xdotool key Return
  wait_until 10 no_window || { fail "$name: the window did not hide"; return 1; }
  icon_last=
  icon_steady=0
  wait_until 20 icon_settled || { fail "$name: no icon in the notification area"; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$(tray_icon)")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 100 1
  wait_until 10 has_window || { fail "$name: the double-click on the icon did not bring the window back"; return 1; }
}

# Where the client window is on the screen, as x,y.
client_at() {
  xwininfo -id "$1" 2>/dev/null | awk -F': *' '/Absolute upper-left X/ {x = $2} /Absolute upper-left Y/ {y = $2}
                                              END {if (x != "" && y != "") print x "," y}'
}
client_last=
client_steady=0
client_settled() {
  local now
  now=$(client_at "$1")
  [[ -n $now ]] || return 1
  if [[ $now == "$client_last" ]]; then client_steady=$((client_steady + 1)); else client_steady=0; fi
  client_last=$now
  ((client_steady >= 3))
}
windows_named() { xdo_search --onlyvisible --name "^${title}\$" | wc -l; }
box_open() { (($(windows_named) >= 2)); }
box_gone() { (($(windows_named) == 1)); }
extents_set() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }

# «Программа» → «Спрятать» with no notification area and no window manager:
# the keys go where the pointer is; the message box comes, Enter closes it,
# and the window stays where it is.
hide_without_tray() {
  local id=$1 name=$2 at
  at=$(client_at "$id")
  xdotool mousemove --window "$id" 60 60
  xdotool key alt Down
  wait_until 10 menu_open || { fail "$name: the menu «Программа» did not open"; return 1; }
  xdotool key Return
  wait_until 10 box_open || { fail "$name: Hide with no notification area showed no message"; return 1; }
  xdotool key Return
  wait_until 10 box_gone || { fail "$name: the message did not close"; return 1; }
  if [[ -n $(window) && $(client_at "$(window)") == "$at" ]]; then
    pass "$name: Hide with no notification area said so and left the window at $at"
  else
    fail "$name: after Hide with no notification area the window is at $(client_at "$(window)"), was at $at"
  fi
}

# The title bar dragged by (dx, dy) with the pointer, in steps as a hand
# moves it.
drag_title() {
  local id=$1 dx=$2 dy=$3 x y i
  read_frame "$id" || return 1
  x=$((frame_x + frame_w / 2))
  y=$((frame_y + 8))
  xdotool mousemove "$x" "$y" mousedown 1
  for i in 1 2 3 4 5; do
    xdotool mousemove $((x + dx * i / 5)) $((y + dy * i / 5))
    sleep 0.05
  done
  xdotool mouseup 1
}

# Hide and a double-click on the icon: the window must be back at the frame
# given. Fails (and ends the program and the manager) when it does not come.
back_at_same_pixel() {
  local id=$1 name=$2 where=$3
  if ! hide_and_restore "$id" "$name"; then
    stop_program
    stop_manager
    return 1
  fi
  settle "$(window)"
  if [[ $(frame) == "$where" ]]; then
    pass "$name: back from the tray at $(frame)"
  else
    fail "$name: back from the tray at $(frame), was at $where"
  fi
}

# One start with no window manager, icewm (its task bar at the bottom) only
# after it.
check_late_manager() {
  local name=$1
  shift
  if ! start "$@"; then
    fail "$name: no window"
    stop_program
    return
  fi
  local id unframed
  id=$(window)
  client_last=
  client_steady=0
  wait_until 10 client_settled "$id"
  unframed=$(client_at "$id")
  hide_without_tray "$id" "$name"
  start_manager bottom
  if ! wait_until 10 extents_set "$id"; then
    fail "$name: icewm did not frame the window"
    stop_program
    stop_manager
    return
  fi
  settle "$id"
  if [[ $(client_at "$id") == "$unframed" ]]; then
    pass "$name: framed where it was ($unframed)"
  else
    fail "$name: framed at $(client_at "$id"), was at $unframed"
  fi
  local where
  where=$(frame)
  back_at_same_pixel "$id" "$name" "$where" || return
  back_at_same_pixel "$(window)" "$name (again)" "$where" || return
  # Dragged only by a title bar on the screen (at a scale of 2 it was placed
  # with no frame to leave room for).
  id=$(window)
  if ((frame_y >= area_y)); then
    where="${frame_w}x${frame_h}+$((frame_x + 40))+$((frame_y + 30))"
    drag_title "$id" 40 30
    settle "$id"
    if [[ $(frame) == "$where" ]]; then
      pass "$name: dragged to $(frame)"
    else
      fail "$name: dragged to $(frame), meant for $where"
    fi
    back_at_same_pixel "$id" "$name (dragged)" "$where"
  fi
  stop_program
  stop_manager
}

# One start: the window placed, and under icewm back at the same pixel after
# the tray.
check() {
  local name=$1
  shift
  if ! start "$@"; then
    fail "$name: no window"
    stop_program
    return
  fi
  local id
  id=$(window)
  if wait_until 10 placed "$id" && settle "$id" && placed "$id"; then
    pass "$name: frame $(frame) in the work area ${area_w}x${area_h}+${area_x}+${area_y}"
  else
    fail "$name: frame $(frame) in the work area ${area_w}x${area_h}+${area_x}+${area_y}: not centred, or the title bar not at the top"
  fi
  local before
  before=$(frame)
  if [[ $manager == icewm ]] && hide_and_restore "$id" "$name"; then
    id=$(window)
    settle "$id"
    if [[ $(frame) == "$before" ]]; then
      pass "$name: back from the tray at $(frame)"
    else
      fail "$name: back from the tray at $(frame), was at $before"
    fi
  fi
  stop_program
}

if [[ $manager == openbox ]]; then
  start_manager
  # Scale 1 and 1.5 (from the font resolution): the whole frame centred.
  check QT_SCALE_FACTOR=1 QT_SCALE_FACTOR=1
  check QT_FONT_DPI=144 QT_FONT_DPI=144
  # Scale 2: taller than the screen, the title bar on it.
  check QT_SCALE_FACTOR=2 QT_SCALE_FACTOR=2
  if ((${frame_h:-0} > area_h)); then
    pass "QT_SCALE_FACTOR=2: the window is taller than the work area"
  else
    fail "QT_SCALE_FACTOR=2: the window (${frame_h:-?} high) fits the work area: nothing to keep on the screen"
  fi
else
  for panel in bottom top; do
    start_manager $panel
    for scale in 1 1.5 2; do
      check "panel at the $panel, QT_SCALE_FACTOR=$scale" QT_SCALE_FACTOR=$scale
    done
    if ((${frame_h:-0} > area_h)); then
      pass "panel at the $panel, QT_SCALE_FACTOR=2: the window is taller than the work area"
    else
      fail "panel at the $panel, QT_SCALE_FACTOR=2: the window (${frame_h:-?} high) fits the work area"
    fi
    stop_manager
  done
  for scale in 1 2; do
    check_late_manager "icewm after the program, QT_SCALE_FACTOR=$scale" QT_SCALE_FACTOR=$scale
  done
fi

if ((failures == 0)); then echo "placement: all passed"; exit 0; fi
echo "placement: $failures failed"
exit 1
