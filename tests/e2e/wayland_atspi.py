"""The real program on a Wayland compositor, read and driven through AT-SPI
(there is no xdotool on Wayland). Run by wayland_test.sh inside a private
D-Bus session, with WAYLAND_DISPLAY set and DISPLAY unset.

Usage: wayland_atspi.py calculation PROGRAM PROTOCOL_LOG
       wayland_atspi.py locks PROGRAM PROTOCOL_LOG   (weston on the X display HS_X_DISPLAY)
"""

import os
import subprocess
import sys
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


try:
    scenario, program, protocol_log = sys.argv[1:4]
    {"calculation": calculation, "locks": locks}[scenario](program, protocol_log)
except Exception as error:  # a widget not found, an interface missing
    check(False, f"{type(error).__name__}: {error}")
print(f"e2e wayland: {'all passed' if at.failures == 0 else f'{at.failures} failed'}")
sys.exit(1 if at.failures else 0)
