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
  exec stalonetray --geometry "$geometry" --grow-gravity "$gravity" --icon-gravity "$gravity" --icon-size 24 \
    --background '#cccccc' --window-type dock --window-strut "$edge" --skip-taskbar --no-shrink
fi
echo "no XEmbed notification area: install trayer or stalonetray" >&2
exit 1
