#!/usr/bin/env bash
# Runs the XEmbed notification area this release has, on the current X
# display: trayer (Debian 12 and 13), else stalonetray (trayer is gone from
# Debian testing, stalonetray is not in Debian 12). A dock on the top edge,
# grey, sized to its icons. "--edge bottom" puts it on the bottom edge;
# HS_XEMBED_TRAY=stalonetray takes that one where both are there.
set -euo pipefail
edge=top
[[ ${1:-} == --edge ]] && edge=$2
tray=${HS_XEMBED_TRAY:-}
if [[ -z $tray ]]; then
  tray=stalonetray
  command -v trayer >/dev/null && tray=trayer
fi
if [[ $tray == trayer ]]; then
  exec trayer --edge "$edge" --align right --widthtype request --height 24 --SetDockType true \
    --expand true --transparent false --tint 0xcccccc
fi
if [[ $tray == stalonetray ]] && command -v stalonetray >/dev/null; then
  gravity=NE geometry=1x1-0+0
  [[ $edge == bottom ]] && gravity=SE geometry=1x1-0-0
  stalonetray --geometry "$geometry" --grow-gravity "$gravity" --icon-gravity "$gravity" --icon-size 24 \
    --background '#cccccc' --window-type dock --window-strut "$edge" --skip-taskbar true --no-shrink true &
  pid=$!
  trap 'kill "$pid" 2>/dev/null' EXIT TERM INT
  # On every desktop, as trayer's dock is: stalonetray's own --sticky does
  # not take under openbox. Asked of the window manager once the window is
  # there (with none there are no desktops to be on).
  for _ in $(seq 300); do
    id=$(xdotool search --class stalonetray 2>/dev/null | head -n 1) && [[ -n $id ]] && break
    sleep 0.1
  done
  [[ -n ${id:-} ]] && xdotool set_desktop_for_window "$id" -1 2>/dev/null || true
  wait "$pid"
  exit
fi
echo "no XEmbed notification area: install trayer or stalonetray" >&2
exit 1
