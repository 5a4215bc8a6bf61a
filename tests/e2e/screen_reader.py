"""The real program on X11 read and driven through AT-SPI as a screen reader
does: the names of its controls, what they read, a calculation and the range
message. Run it under dbus-run-session and xvfb-run, through with_atspi.sh.

Usage: screen_reader.py PROGRAM
"""

import os
import re
import subprocess
import sys
import tempfile

import pyatspi

import atspi_util as at
from atspi_util import check, children, descendants, do_action, edit, find, find_all, text_of, wait_for

CALCULATE = "  2. Нажмите здесь, чтобы выполнить расчет"
RESULT_UNITS = {
    "h_water": "кДж/кг",
    "h_steam": "кДж/кг",
    "s_water": "кДж/(кг*K)",  # Latin K
    "s_steam": "кДж/(кг*K)",
}
TOOLBAR = ["Выход", "Спрятать", "Калькулятор", "О программе.."]
MODE_EDITS = {"Температура": "temperature", "Давление": "pressure"}
PANES = ["Подсказка", "Num Lock", "Caps Lock", "Scroll Lock", "Время"]


def role_name(role):
    return str(role).removeprefix("ROLE_").lower().replace("_", " ")


def only(node, role, name):
    """The one control of that role and name, or None when there are none or several."""
    found = find_all(node, role, name)
    return found[0] if len(found) == 1 else None


def child_of_role(frame, role):
    return next(n for n in descendants(frame) if n.getRole() == role)


def names(frame):
    controls = [
        (pyatspi.ROLE_RADIO_BUTTON, "Температура"),
        (pyatspi.ROLE_RADIO_BUTTON, "Давление"),
        (pyatspi.ROLE_PUSH_BUTTON, CALCULATE),
    ] + [(pyatspi.ROLE_TEXT, name) for name in at.EDIT_NAMES.values()]
    for role, name in controls:
        check(only(frame, role, name) is not None, f"one {role_name(role)} «{name}»")
    # Qt on Linux reads a list's current item as its name; what the list is
    # comes as its description.
    for what, unit in [("Единица температуры", "°С"), ("Единица давления", "Па")]:
        lists = [n.name for n in descendants(frame) if n.getRole() == pyatspi.ROLE_COMBO_BOX and n.description == what]
        check(lists == [unit], f"one combo box described as «{what}», reading «{unit}» ({lists})")

    # What each result reads after its name: its unit, and the label it is labelled by.
    for which, unit in RESULT_UNITS.items():
        node = edit(frame, which)
        check(node.description == unit, f"«{node.name}» is described as «{unit}» ({node.description!r})")
        labels = [target for relation in node.getRelationSet()
                  if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
        label_names = [(label.getRoleName(), label.name) for label in labels]
        check(label_names == [("label", node.name)], f"«{node.name}» is labelled by its label ({label_names})")

    toolbar = child_of_role(frame, pyatspi.ROLE_TOOL_BAR)
    buttons = [n.name for n in children(toolbar) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and at.showing(n)]
    check(buttons == TOOLBAR, f"the toolbar's buttons are {TOOLBAR} ({buttons})")

    # A pane is called by what it is and what it shows ("Время: 10:05:07"),
    # as a screen reader reads a label by its name; its text is what it shows.
    bar = child_of_role(frame, pyatspi.ROLE_STATUS_BAR)
    panes = {n.name.split(":")[0]: n for n in children(bar) if n.getRole() == pyatspi.ROLE_LABEL}
    check(list(panes) == PANES, f"the status bar's panes are {PANES} ({list(panes)})")
    # Xvfb starts with every lock off; the panes show the locks' state and
    # the time from the window's first idle pass and clock tick on.
    for name in ["Num Lock", "Caps Lock", "Scroll Lock"]:
        if name in panes:
            wait_for(lambda: text_of(panes[name]) == "", 5)
            shown = text_of(panes[name])
            check(shown == "", f"«{name}» reads empty while the lock is off ({shown!r})")
            said = panes[name].name
            check(said == f"{name}: выключен", f"«{name}» says it is off ({said!r})")
    if "Время" in panes:
        def clock():
            return re.fullmatch(r"\d\d:\d\d:\d\d", text_of(panes["Время"]))
        wait_for(clock, 5)
        check(clock() is not None, f"«Время» reads HH:MM:SS ({text_of(panes['Время'])!r})")
        said = panes["Время"].name
        check(re.fullmatch(r"Время: \d\d:\d\d:\d\d", said) is not None, f"«Время» says the time ({said!r})")


def select_mode(frame, name):
    do_action(find(frame, pyatspi.ROLE_RADIO_BUTTON, name), "Toggle")
    checked = wait_for(lambda: find(frame, pyatspi.ROLE_RADIO_BUTTON, name)
                       .getState().contains(pyatspi.STATE_CHECKED), 10)
    check(bool(checked), f"«{name}» is checked through its action")
    # Only the chosen quantity's edit takes a value.
    read_only = {other: edit(frame, which).getState().contains(pyatspi.STATE_READ_ONLY)
                 for other, which in MODE_EDITS.items()}
    check(read_only == {other: other != name for other in MODE_EDITS},
          f"the text «{name}» alone is editable (read-only: {read_only})")


def calculation(frame):
    """2 МПа given as 2000000 Па in pressure mode, through the edit's EditableText."""
    select_mode(frame, "Давление")
    unit = at.unit_list(frame, "Единица давления").name
    check(unit == "Па", f"the pressure is given in Па ({unit!r})")
    check(edit(frame, "pressure").queryEditableText().setTextContents("2000000"), "2000000 is set as the pressure")
    do_action(find(frame, pyatspi.ROLE_PUSH_BUTTON, CALCULATE), "Press")
    expected = {"temperature": "212.37", "h_water": "908.6", "h_steam": "2797.4",
                "s_water": "2.4468", "s_steam": "6.3373"}
    wait_for(lambda: all(text_of(edit(frame, k)) == v for k, v in expected.items()), 10)
    for which, value in expected.items():
        shown = text_of(edit(frame, which))
        check(shown == value, f"2000000 Па: «{at.EDIT_NAMES[which]}» reads {value} ({shown!r})")


def messages(frame):
    """A value the program refuses: a modal alert reads why, and its OK button closes it."""
    cases = [
        ("Температура", "temperature", "1000",
         "Значение температуры должно находится в пределах от 0°С до 374.12°С!"),
        ("Давление", "pressure", "два", "Please enter a number."),
    ]
    for mode, which, typed, message in cases:
        select_mode(frame, mode)
        check(edit(frame, which).queryEditableText().setTextContents(typed), f"{typed} is set as the {which}")
        do_action(find(frame, pyatspi.ROLE_PUSH_BUTTON, CALCULATE), "Press")
        alert = wait_for(lambda: next(iter(at.alerts()), None), 10)
        if not check(alert is not None, f"{typed} in «{mode}»: an alert appears"):
            continue
        texts = [n.name for n in descendants(alert) if n.getRole() == pyatspi.ROLE_LABEL and n.name]
        check(texts == [message], f"the alert reads «{message}» ({texts})")
        do_action(find(alert, pyatspi.ROLE_PUSH_BUTTON, "OK"), "Press")
        check(bool(wait_for(lambda: not at.alerts(), 10)), "its OK button's action closes it")


def main(program):
    with tempfile.TemporaryDirectory() as runtime:
        os.chmod(runtime, 0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb")
        process = subprocess.Popen([program], env=env)
        try:
            frame = at.shown_frame(30)
            if not check(frame is not None, f"a window «{at.TITLE}» is shown"):
                return
            for part in (names, calculation, messages):
                try:
                    part(frame)
                except Exception as error:  # a control not found, an interface missing
                    check(False, f"{part.__name__}: {type(error).__name__}: {error}")
            check(process.poll() is None, "the program still runs")
        finally:
            process.kill()
            process.wait()


main(sys.argv[1])
print(f"e2e screen reader: {'all passed' if at.failures == 0 else f'{at.failures} failed'}")
sys.exit(1 if at.failures else 0)
