"""The real program on a Wayland compositor, read and driven through AT-SPI
(there is no xdotool on Wayland). Run by wayland_test.sh inside a private
D-Bus session, with WAYLAND_DISPLAY set and DISPLAY unset.

Usage: wayland_atspi.py calculation PROGRAM PROTOCOL_LOG
       wayland_atspi.py locks PROGRAM PROTOCOL_LOG   (weston on the X display HS_X_DISPLAY)
       wayland_atspi.py diagram PROGRAM PROTOCOL_LOG [SHOT.png]
         (with SHOT.png, weston-screenshooter takes the output's picture
         there once the diagram shows a state; weston must run with --debug)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

import atspi_util as at
from atspi_util import check, descendants, do_action, edit, find, frames, text_of, wait_for

APP_ID = "io.github.parovik.Parovik"


def program_env(**extra_env):
    """The program's environment: the Wayland display alone, accessibility on."""
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **extra_env)
    env.pop("DISPLAY", None)
    env.pop("QT_QPA_PLATFORM", None)
    return env


def start(program, protocol_log, **extra_env):
    """Starts the program; answers the process and its shown frame (or None)."""
    with open(protocol_log, "w") as log:
        process = subprocess.Popen([program], env=program_env(**extra_env), stderr=log)
    frame = at.shown_frame(30)
    check(frame is not None, f'a window "{at.TITLE}" is shown')
    return process, frame


def calculation(program, protocol_log):
    first, frame = start(program, protocol_log, WAYLAND_DEBUG="client")
    try:
        if frame is None:
            return
        with open(protocol_log, errors="replace") as log:
            protocol = log.read()
        check(f'set_app_id("{APP_ID}")' in protocol, f"its Wayland app_id is {APP_ID}")

        # Pressure mode, 2 МПа, then «Расчет». The value is given in Па, the
        # unit the list shows: Qt 6.4 offers no accessible way to choose an
        # item of a drop-down list (no Selection interface; an item's Toggle
        # only selects it in the closed list's view), and opening the list
        # through its action crashes QtWayland 6.4 on a compositor without a
        # seat, as the headless weston is.
        do_action(find(frame, pyatspi.ROLE_RADIO_BUTTON, "Давление"), "Toggle")
        pressure_mode = wait_for(lambda: find(frame, pyatspi.ROLE_RADIO_BUTTON, "Давление")
                                 .getState().contains(pyatspi.STATE_CHECKED), 10)
        check(bool(pressure_mode), "«Давление» is checked")
        check(at.unit_list(frame, "Единица давления").name == "Па", "the pressure unit is Па")
        check(edit(frame, "pressure").queryEditableText().setTextContents("2000000"), "2000000 is typed as the pressure")
        do_action(find(frame, pyatspi.ROLE_PUSH_BUTTON, "  2. Нажмите здесь, чтобы выполнить расчет"), "Press")
        expected = {"temperature": "212.37", "h_water": "908.6", "h_steam": "2797.4",
                    "s_water": "2.4468", "s_steam": "6.3373"}
        shown = wait_for(lambda: all(text_of(edit(frame, k)) == v for k, v in expected.items()), 10)
        results = {k: text_of(edit(frame, k)) for k in expected}
        check(bool(shown), f"2000000 Па gives {expected} (shown: {results})")

        # A second start on the same display hands over and exits 0.
        second = subprocess.run([program], env=program_env(), timeout=30)
        check(second.returncode == 0, f"a second start exits 0 (exit code {second.returncode})")
        time.sleep(0.5)  # a window the second start might have opened would be there by now
        count = wait_for(lambda: len(frames()), 5)
        check(count == 1 and len(at.applications()) == 1,
              f"one window of one application afterwards ({count} windows, {len(at.applications())} applications)")
        check(first.poll() is None, "the first instance still runs")

        # «Программа → Выход» ends it with 0.
        do_action(find(frame, pyatspi.ROLE_MENU_ITEM, "Выход"), "Press")
        try:
            code = first.wait(timeout=20)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, f"«Выход» ends the program with 0 (exit code {code})")
    finally:
        if first.poll() is None:
            first.kill()
            first.wait()


def panes(frame):
    """What the lock panes read: NUM, CAPS and SCRL while the locks are on.
    A pane is called by what it is and what it shows ("Num Lock: NUM")."""
    bar = next(n for n in descendants(frame) if n.getRole() == pyatspi.ROLE_STATUS_BAR)
    labels = {n.name.split(":")[0]: n for n in descendants(bar) if n.getRole() == pyatspi.ROLE_LABEL}
    return tuple(text_of(labels[name]) for name in ("Num Lock", "Caps Lock", "Scroll Lock"))


def press(key):
    """A key on the keyboard of weston's seat: the X keyboard, weston's X11 window having the focus."""
    x11 = dict(os.environ, DISPLAY=os.environ["HS_X_DISPLAY"])
    subprocess.run(["xdotool", "key", key], env=x11, check=True)


def locks(program, protocol_log):
    x11 = dict(os.environ, DISPLAY=os.environ["HS_X_DISPLAY"])
    window = wait_for(lambda: subprocess.run(["xdotool", "search", "--class", "^weston"], env=x11,
                                             capture_output=True, text=True).stdout.split(), 20)
    check(bool(window), "weston's window is on the X display")
    if not window:
        return
    subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], env=x11, check=True)
    # Num Lock goes on before the program starts.
    press("Num_Lock")
    first, frame = start(program, protocol_log)
    try:
        if frame is None:
            return
        steps = [
            (None, ("NUM", "", ""), "Num Lock, on before the start, is shown with no key pressed since"),
            ("Caps_Lock", ("NUM", "CAPS", ""), "Caps Lock switched on is shown"),
            ("Caps_Lock", ("NUM", "", ""), "Caps Lock switched off goes dark"),
            ("Num_Lock", ("", "", ""), "Num Lock switched off goes dark"),
        ]
        for key, expected, what in steps:
            if key:
                press(key)
            shown = wait_for(lambda: panes(frame) == expected, 10)
            check(bool(shown), f"{what} (panes {panes(frame)})")
    finally:
        first.kill()
        first.wait()


CALCULATE = "  2. Нажмите здесь, чтобы выполнить расчет"
DIAGRAM_TITLE = "Диаграмма"
DIAGRAM_NAME = "Диаграмма насыщения"  # the window's accessible name
CHART_VIEWS = ("Диаграмма T–s", "Диаграмма p–t")
ENTROPY_UNIT = "кДж/(кг*K)"


def calculate(frame, pascals):
    """Pressure mode (Па, the unit shown), the value set, «Расчет» pressed."""
    do_action(find(frame, pyatspi.ROLE_RADIO_BUTTON, "Давление"), "Toggle")
    wait_for(lambda: find(frame, pyatspi.ROLE_RADIO_BUTTON, "Давление").getState().contains(pyatspi.STATE_CHECKED), 10)
    check(edit(frame, "pressure").queryEditableText().setTextContents(pascals), f"{pascals} is typed as the pressure")
    do_action(find(frame, pyatspi.ROLE_PUSH_BUTTON, CALCULATE), "Press")


def diagram_window():
    """The program's shown diagram window, or None."""
    return next((w for a in at.applications() for w in at.children(a)
                 if w is not None and w.name == DIAGRAM_NAME and at.showing(w)), None)


def read(path):
    with open(path, errors="replace") as log:
        return log.read()


def toplevels(protocol_log):
    """The ids of the xdg_toplevel objects the program made, in order."""
    # libwayland writes an object as interface@id, from 1.23 on as interface#id.
    return re.findall(r"xdg_surface[@#]\d+\.get_toplevel\(new id xdg_toplevel[@#](\d+)\)", read(protocol_log))


def diagram_toplevel(protocol_log):
    """The id of the program's second xdg_toplevel, or None."""
    found = toplevels(protocol_log)
    return found[1] if len(found) > 1 else None


def chart_descriptions(window):
    """Each chart view's description by its accessible name."""
    return {n.name: n.description for n in descendants(window) if n.name in CHART_VIEWS}


def state_in_words(frame):
    """The state the main window shows, as the diagram names it: t in °С, p
    in Па, s' and s'' (the window's units here are °С and Па)."""
    t, p, s1, s2 = (text_of(edit(frame, k)) for k in ("temperature", "pressure", "s_water", "s_steam"))
    return f"Отмечено состояние: t = {t} °С, p = {p} Па, s' = {s1}, s'' = {s2} {ENTROPY_UNIT}."


def described(window, words):
    """Both chart views are there and their descriptions name words."""
    found = chart_descriptions(window)
    return sorted(found) == sorted(CHART_VIEWS) and all(words in d for d in found.values())


def take_picture(path):
    """weston-screenshooter writes wayland-screenshot-*.png into its working
    directory: the one picture it makes there becomes path."""
    with tempfile.TemporaryDirectory() as folder:
        done = subprocess.run(["weston-screenshooter"], cwd=folder, timeout=30).returncode == 0
        pictures = os.listdir(folder)
        if check(done and len(pictures) == 1, f"weston-screenshooter takes one picture ({pictures})"):
            shutil.move(os.path.join(folder, pictures[0]), path)


def diagram(program, protocol_log, shot=None):
    """«Данные» → «Диаграмма…» after a calculation: a second top-level
    window whose chart views name the state in words; a new calculation and
    a failed one change what they say."""
    first, frame = start(program, protocol_log, WAYLAND_DEBUG="client")
    try:
        if frame is None:
            return
        calculate(frame, "2000000")
        check(bool(wait_for(lambda: text_of(edit(frame, "h_water")) == "908.6", 10)), "2 МПа is calculated")
        words = state_in_words(frame)
        check(diagram_window() is None, "no diagram before it is asked for")
        do_action(find(frame, pyatspi.ROLE_MENU_ITEM, "Диаграмма…"), "Press")
        window = wait_for(diagram_window, 30)
        if not check(window is not None, f"a window «{DIAGRAM_NAME}» is shown"):
            return
        tops = [w.name for a in at.applications() for w in at.children(a) if w is not None and at.showing(w)]
        check(sorted(tops) == sorted([at.TITLE, DIAGRAM_NAME]),
              f"the diagram is a second window of the one program ({tops})")
        # On Wayland a top-level of its own, titled «Диаграмма».
        titled = wait_for(lambda: diagram_toplevel(protocol_log) and re.search(
            rf'xdg_toplevel[@#]{diagram_toplevel(protocol_log)}\.set_title\("{DIAGRAM_TITLE}"\)', read(protocol_log)), 10)
        check(bool(titled) and len(toplevels(protocol_log)) == 2,
              f"a second xdg_toplevel titled «{DIAGRAM_TITLE}» ({toplevels(protocol_log)})")
        check(bool(wait_for(lambda: described(window, words), 10)),
              f"the chart views {CHART_VIEWS} name the state: {words!r} ({chart_descriptions(window)})")
        if shot:
            take_picture(shot)

        calculate(frame, "1000000")
        check(bool(wait_for(lambda: text_of(edit(frame, "temperature")) != "212.37", 10)), "1 МПа is calculated")
        new_words = state_in_words(frame)
        check(new_words != words, f"another state ({new_words!r})")
        check(bool(wait_for(lambda: described(window, new_words), 10)),
              f"the description follows the new calculation: {new_words!r} ({chart_descriptions(window)})")

        # Out of range: the message, and the diagram marks no state.
        calculate(frame, "30000000")
        alert = wait_for(lambda: next(iter(at.alerts()), None), 10)
        if check(alert is not None, "30 МПа is refused with a message"):
            do_action(find(alert, pyatspi.ROLE_PUSH_BUTTON, "OK"), "Press")
        check(bool(wait_for(lambda: described(window, "Состояние не рассчитано."), 10)),
              f"after a failed calculation no state is named ({chart_descriptions(window)})")
        check(first.poll() is None, "the program still runs")
    finally:
        first.kill()
        first.wait()


try:
    scenario, program, protocol_log = sys.argv[1:4]
    {"calculation": calculation, "locks": locks, "diagram": diagram}[scenario](program, protocol_log, *sys.argv[4:])
except Exception as error:  # a widget not found, an interface missing
    check(False, f"{type(error).__name__}: {error}")
print(f"e2e wayland: {'all passed' if at.failures == 0 else f'{at.failures} failed'}")
sys.exit(1 if at.failures else 0)
