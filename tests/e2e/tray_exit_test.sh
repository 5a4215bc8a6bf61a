#!/usr/bin/env bash
# The real program hidden to the notification area (trayer) and ended from
# the icon's menu: "Выход" ends it with exit code 0. Run it through
# with_tray.sh, which also gives it a private runtime directory, and
# with_atspi.sh under dbus-run-session (a session bus, as on a desktop).
# The arguments are the command that runs the program (valgrind and its
# options before it, for the leak check of this path).
set -uo pipefail
# shellcheck source=xdo_search.sh
source "$(dirname "${BASH_SOURCE[0]}")/xdo_search.sh"
title='Расчет свойств воды и пара на линии насыщения'
trap '[[ -n ${pid:-} ]] && kill -9 "$pid" 2>/dev/null' EXIT

wait_until() {  # seconds, command...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS >= deadline)) && return 1
    sleep 0.1
  done
}
main_window() { xdo_search --onlyvisible --name "^${title}\$" | head -1; }
# The icon's window: the program's small viewable one (its other small
# window is a 1x1 helper, the big one the dialog).
tray_icon() {
  local id
  for id in $(xdo_search --onlyvisible --class parovik); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if ((WIDTH > 1 && WIDTH <= 64)); then echo "$id"; return; fi
  done
}
# The icon's menu: the program's one visible window wider than the icon
# while the main window is hidden.
has_menu() {
  local id
  for id in $(xdo_search --onlyvisible --class parovik); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if ((WIDTH > 64)); then return 0; fi
  done
  return 1
}
has_main() { [[ -n $(main_window) ]]; }
no_main() { [[ -z $(main_window) ]]; }
has_icon() { [[ -n $(tray_icon) ]]; }
gone() { ! kill -0 "$pid" 2>/dev/null; }

"$@" &
pid=$!
wait_until 60 has_main || { echo "FAIL: no window"; exit 1; }
# «Программа → Спрятать» by keys, once the window has the keyboard: Alt
# takes the menu bar, Down opens its first menu on its first item, Return
# chooses it. (Not through AT-SPI: under valgrind on a busy machine, the
# accessibility registry, waiting on the slow program, let a client's
# registration time out.)
# With no window manager to give it the focus, the test does, as a click on
# it under a manager would.
focused() { [[ -n $(main_window) && $(xdotool getwindowfocus 2>/dev/null) == "$(main_window)" ]]; }
focus_main() { focused || { timeout 5 xdotool windowfocus "$(main_window)" 2>/dev/null; focused; }; }
wait_until 60 focus_main || { echo "FAIL: the window did not take the keyboard"; exit 1; }
xdotool key Alt_L Down Return && wait_until 60 no_main
no_main || { echo "FAIL: the window did not hide"; exit 1; }
wait_until 10 has_icon || { echo "FAIL: no icon in the tray"; exit 1; }
echo "PASS: hidden to the tray"

# The tray places the icon after embedding it: click where it has settled.
last=
settled=0
icon_settled() {
  local now
  now=$(xdotool getwindowgeometry --shell "$(tray_icon)" 2>/dev/null | tr '\n' ' ')
  if [[ -n $now && $now == "$last" ]]; then settled=$((settled + 1)); else settled=0; fi
  last=$now
  ((settled >= 3))
}
wait_until 30 icon_settled || { echo "FAIL: the icon did not settle"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$(tray_icon)")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
wait_until 30 has_menu || { echo "FAIL: the icon's menu did not open"; exit 1; }
# The menu: Восстановить, separator, Выход; Up from the top wraps to the last item.
xdotool key Up Return
if ! wait_until 60 gone; then echo "FAIL: the program did not end"; exit 1; fi
wait "$pid"
rc=$?
pid=
if [[ $rc -ne 0 ]]; then echo "FAIL: exit code $rc"; exit 1; fi
echo "PASS: \"Выход\" from the icon ends the program with 0"
echo "tray exit: 2 passed, 0 failed"
