#!/usr/bin/env bash
# Screenshots of the real program for the README: on Xvfb with openbox, the
# program driven by keys (xdotool) and accessibility actions, every step
# waiting until the program shows its result (AT-SPI).
#   tools/screenshots.sh [--scale N] [--dark] PROGRAM OUT_DIR
# writes OUT_DIR/states.png (the table of states: 2 and 10 МПа calculated,
# then 1..22 МПа in 12 points) and OUT_DIR/diagram.png (the diagram after
# 2 МПа), each cropped to its window's frame. --dark runs the program with
# qt6ct (package qt6ct) as its platform theme, Fusion with qt6ct's "darker"
# colours, as a desktop that sets Qt's colours through qt6ct shows it.
# The README's pictures: tools/screenshots.sh build/app/parovik docs
set -euo pipefail
scale=1
dark=0
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --scale) scale=$2; shift 2 ;;
    --dark) dark=1; shift ;;
    *) echo "usage: $0 [--scale N] [--dark] PROGRAM OUT_DIR" >&2; exit 2 ;;
  esac
done
[[ $# -eq 2 ]] || { echo "usage: $0 [--scale N] [--dark] PROGRAM OUT_DIR" >&2; exit 2; }
program=$(realpath "$1")
out=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$out"
if [[ -z ${HS_SHOTS_DISPLAY:-} ]]; then
  theme=()
  ((dark)) && theme=(--dark)
  # A screen big enough for both windows at the scale asked for; a session
  # bus of its own, with the accessibility bus, for the waits.
  # Whole pixels for a fractional scale too.
  width=$(awk -v s="$scale" 'BEGIN { printf "%d", 1280 * s + 0.5 }')
  height=$(awk -v s="$scale" 'BEGIN { printf "%d", 900 * s + 0.5 }')
  exec xvfb-run -a -s "-noreset -screen 0 ${width}x${height}x24" \
    env HS_SHOTS_DISPLAY=1 dbus-run-session -- "$0" --scale "$scale" "${theme[@]}" "$program" "$out"
fi

work=$(mktemp -d)
chmod 700 "$work"
openbox_pid=
cleanup() {
  [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LC_ALL=ru_RU.UTF-8 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale
export XDG_RUNTIME_DIR=$work HOME=$work XDG_CONFIG_HOME=$work/config
unset QT_QPA_PLATFORMTHEME
if ((dark)); then
  mkdir -p "$XDG_CONFIG_HOME/qt6ct"
  cat >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf" <<EOF
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion
EOF
  export QT_QPA_PLATFORMTHEME=qt6ct
fi

/usr/bin/python3 - "$program" "$out" "$here/../tests/e2e" "$scale" <<'EOF'
import subprocess
import sys

program, out, e2e, scale = sys.argv[1:5]
scale = float(scale)
sys.path.insert(0, e2e)
import pyatspi  # noqa: E402

import atspi_util as at  # noqa: E402


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=True)


def typed(text):
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)


def need(value, what):
    if not value:
        sys.exit(f"screenshots: {what}")
    return value


def window(name):
    """The program's shown top-level window called name (its accessible name)."""
    return at.wait_for(lambda: next((w for a in at.applications() for w in at.children(a)
                                     if w is not None and w.name == name and at.showing(w)), None), 30)


def x_window(title):
    """The X window of that title (the frame is openbox's, its parent's parent)."""
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True, timeout=30).stdout.split()
    return need(found, f"no window {title!r}")[0]


def shoot(title, path):
    """The window with openbox's frame: the root window cropped to the frame."""
    client = x_window(title)
    frame = subprocess.run(["xwininfo", "-id", client, "-frame"], capture_output=True, text=True).stdout
    values = {}
    for line in frame.splitlines():
        line = line.strip()
        for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            if line.startswith(name + ":"):
                values[name] = int(line.split(":")[1])
    # xwininfo -frame gives the client's place; the frame adds openbox's border and title.
    extents = subprocess.run(["xprop", "-id", client, "_NET_FRAME_EXTENTS"], capture_output=True, text=True).stdout
    left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
    x, y = values["Absolute upper-left X"] - left, values["Absolute upper-left Y"] - top
    width, height = values["Width"] + left + right, values["Height"] + top + bottom
    subprocess.run(["import", "-silent", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                    "-colors", "128", f"PNG8:{path}"], check=True)


process = subprocess.Popen([program])
try:
    frame = need(at.shown_frame(30), "the main window did not come")
    subprocess.run(["xdotool", "windowactivate", "--sync", x_window(at.TITLE)], check=True)
    # Pressure mode, the unit МПа, 2 МПа; then 10 МПа.
    key("Down")
    need(at.wait_for(lambda: at.find(frame, pyatspi.ROLE_RADIO_BUTTON, "Давление").getState()
                     .contains(pyatspi.STATE_CHECKED), 10), "pressure mode")
    key("Tab", "Tab", "Down", "Down")
    need(at.wait_for(lambda: at.unit_list(frame, "Единица давления").name == "МПа", 10), "the unit МПа")
    key("shift+Tab", "shift+Tab")
    need(at.wait_for(lambda: at.edit(frame, "pressure").getState().contains(pyatspi.STATE_FOCUSED), 10),
         "the pressure's field")
    for value in ("10", "2"):
        before = at.text_of(at.edit(frame, "h_water"))
        key("ctrl+a")
        typed(value)
        key("Return")
        need(at.wait_for(lambda: at.text_of(at.edit(frame, "h_water")) not in ("", before), 10), f"{value} МПа")

    key("ctrl+d")
    diagram = need(window("Диаграмма насыщения"), "the diagram did not come")
    need(at.wait_for(lambda: any("Отмечено состояние" in n.description for n in at.descendants(diagram)), 10),
         "the diagram marks the state")
    shoot("Диаграмма", f"{out}/diagram.png")
    key("Escape")
    need(at.wait_for(lambda: not at.showing(diagram), 10), "the diagram closes")

    subprocess.run(["xdotool", "windowactivate", "--sync", x_window(at.TITLE)], check=True)
    key("ctrl+t")
    states = need(window("Таблица состояний"), "the table did not come")
    at.do_action(at.find(states, pyatspi.ROLE_PUSH_BUTTON, "Заполнить…"), "Press")
    fill = need(window("Заполнить таблицу"), "the fill dialog did not come")
    at.do_action(at.find(fill, pyatspi.ROLE_RADIO_BUTTON, "Давление"), "Toggle")
    at.do_action(at.find(fill, pyatspi.ROLE_RADIO_BUTTON, "Число точек:"), "Toggle")
    need(at.wait_for(lambda: at.find(fill, pyatspi.ROLE_TEXT, "Число точек").getState()
                     .contains(pyatspi.STATE_ENABLED), 10), "by count")
    for name, value in (("От", "1"), ("До", "22"), ("Число точек", "12")):
        at.find(fill, pyatspi.ROLE_TEXT, name).queryEditableText().setTextContents(value)
    table = next(n for n in at.descendants(states) if n.getRole() == pyatspi.ROLE_TABLE)
    at.do_action(at.find(fill, pyatspi.ROLE_PUSH_BUTTON, "ОК"), "Press")
    need(at.wait_for(lambda: table.queryTable().nRows == 14, 10), "14 rows in the table")
    # Wide enough for all six columns, as a user would make it.
    def all_columns_shown():
        last = table.queryTable().getColumnHeader(5).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        whole = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return last.x + last.width + 24 * scale <= whole.x + whole.width  # clear of a scroll bar

    client = x_window("Таблица состояний")
    width = 860 * scale
    while not all_columns_shown() and width < 1260 * scale:
        before = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width
        subprocess.run(["xdotool", "windowsize", "--sync", client, str(round(width)), str(round(470 * scale))], check=True)
        at.wait_for(lambda: table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width != before, 5)
        width += 20 * scale
    need(all_columns_shown(), "the table shows all its columns")
    shoot("Таблица состояний", f"{out}/states.png")
finally:
    process.kill()
    process.wait()
EOF
