"""The real program as a blind user hears it: Orca itself (Russian locale)
reads it on Xvfb with openbox and trayer, the user's keys come from xdotool,
and what is heard is every "SPEECH OUTPUT" of Orca (orca_session.py, which
also makes the session and accessibility buses of the run). The checks of the
accessibility tree itself go through AT-SPI on those buses.

Usage: orca_test.py PROGRAM [LOG_DIR]   (LOG_DIR keeps Orca's debug output)
"""

import os
import re
import subprocess
import sys

from orca_session import OTHER_TITLE, Desktop, SetupError, orca_version, wait_until

# AT-SPI finds the accessibility bus when it is first used: imported once the
# run's buses are up (main).
pyatspi = at = None


def check(ok, what):
    return at.check(ok, what)


def descendants(node):
    return at.descendants(node)


WINDOW_TITLE = "Расчет свойств воды и пара на линии насыщения"
TITLE = re.escape(WINDOW_TITLE)
OTHER = re.escape(OTHER_TITLE)
GROUP = re.escape("1. Выберите независимую переменную и задайте ее значение")
CALCULATE = "2. Нажмите здесь, чтобы выполнить расчет"
# Orca's words (ru): a frame, a dialog, a panel (the group), text, read-only,
# selected, an alert, a radio button.
FRAME, DIALOG, PANEL = "рамка", "диалог", "панель"
ALERT = "тревога"
# The status bar's role: Orca 43 takes role names from ATK's table, whose
# "statusbar" has a Russian name; Orca 48 from AT-SPI's, whose "status bar"
# at-spi2-core's Russian catalogue leaves in English.
STATUS_BAR = {43: "строка состояния", 48: "status bar"}
# What Orca says when text that was selected is deleted.
DELETED = "Выбранное удалено"
STATES_TITLE = "Таблица состояний"
STATES = re.escape(STATES_TITLE)
# The main window's fields in the order of the table's columns.
STATE_FIELDS = ("temperature", "pressure", "h_water", "h_steam", "s_water", "s_steam")


class Run:
    def __init__(self, desktop, program, orca):
        self.d = desktop
        self.program = program
        # Orca 48 and later as 48.
        self.orca = 43 if orca < 48 else 48
        self.status_bar_role = STATUS_BAR[self.orca]

    # --- hearing -------------------------------------------------------------

    def hear(self, what, action, *phrases, timeout=10):
        """Does action (a function), waits until the phrases are said in
        order and Orca is quiet again; answers what was said meanwhile."""
        since = self.d.mark()
        action()
        heard = self.d.heard(since, *phrases, timeout=timeout)
        quiet = self.d.settle()
        said = self.d.said(since)
        check(heard, f"{what}: Orca says {' … '.join(phrases)}" + ("" if heard else f" (heard {said})"))
        if not quiet:
            check(False, f"{what}: Orca goes quiet (heard {said})")
        return said

    def never(self, what, said, *phrases):
        """None of the phrases (regular expressions) is in what was said."""
        found = [p for p in phrases if any(re.search(p, s) for s in said)]
        check(not found, f"{what}: Orca never says {', '.join(phrases)}" + (f" (heard {said})" if found else ""))

    def key(self, *keys):
        return lambda: self.d.key(*keys)

    def radio(self, mode):
        """A radio button given the focus: Orca 43 says its name, then its
        state and role; Orca 48 all of it at once."""
        if self.orca == 43:
            return [mode + r"\.", "выбрано радио-кнопка"]
        return [mode + r" выбрано радио-кнопка\."]

    # --- what the accessibility tree has ---------------------------------------

    def window(self):
        return at.shown_frame(10)

    def focused(self):
        """The accessible that has the focus in the program, or None."""
        found = self.all_focused()
        return found[0] if found else None

    def all_focused(self):
        """Every accessible of the program that claims the focus, in the
        order a screen reader looking for the focus meets them, but for the
        items of closed unit lists (Qt 6.8 marks a closed list's current item
        focused; see docs/desktops.md)."""
        def in_closed_list(node):
            parent = node.parent
            while parent is not None:
                if parent.getRole() == pyatspi.ROLE_COMBO_BOX:
                    return not parent.getState().contains(pyatspi.STATE_EXPANDED)
                parent = parent.parent
            return False
        return [node for frame in at.frames() + at.alerts() for node in descendants(frame)
                if node.getState().contains(pyatspi.STATE_FOCUSED) and not in_closed_list(node)]

    def pane(self, name):
        """The status bar's pane whose accessible name starts with name, or None."""
        for node in descendants(self.window()):
            if node.getRole() == pyatspi.ROLE_LABEL and node.name.startswith(name):
                return node
        return None

    def pane_text(self, name):
        node = self.pane(name)
        return at.text_of(node) if node is not None else None

    # --- the cases -----------------------------------------------------------

    def start(self):
        """The window's title and the focused control, and the window is a frame."""
        said = self.hear("start", lambda: self.d.start_program([self.program]),
                         TITLE + " " + FRAME, GROUP + " " + PANEL, "Температура", "выбрано радио-кнопка", timeout=60)
        self.never("start", said, DIALOG)
        window = self.window()
        check(window is not None and window.getRole() == pyatspi.ROLE_FRAME,
              f"the main window is a frame ({window and window.getRoleName()})")
        # A screen reader that starts, or loses track, takes the first control
        # that claims the focus for the focus.
        claims = [(n.getRoleName(), n.name) for n in self.all_focused()]
        check(claims == [("radio button", "Температура")], f"only the focused control claims the focus ({claims})")

    def status_bar(self):
        """Orca's status bar command reads what every pane shows; a lock that
        is off says so, and Caps Lock on shows in its pane. Orca 43 reads each
        pane by its name; Orca 48 by the text it shows (the name only where it
        shows none) and passes over a pane that shows nothing: of these, the
        time and a lock that is on."""
        read = lambda: self.d.orca_key("KP_Enter", 2)  # noqa: E731
        if self.orca == 43:
            self.hear("the status bar", read, self.status_bar_role, r"Подсказка\.", r"Num Lock: выключен\.",
                      r"Caps Lock: выключен\.", r"Scroll Lock: выключен\.", r"Время: \d\d:\d\d:\d\d\.")
        else:
            said = self.hear("the status bar", read, self.status_bar_role, r"\b\d\d:\d\d:\d\d\.")
            self.never("the status bar", said, "NUM", "CAPS", "SCRL")
        for lock, shown in [("on", "CAPS"), ("off", "")]:
            self.d.key("Caps_Lock")
            check(wait_until(lambda: self.pane_text("Caps Lock") == shown, 10),
                  f"Caps Lock {lock}: its pane shows {shown!r}")
            self.d.settle()
            if self.orca == 43:
                self.hear(f"the status bar, Caps Lock {lock}", read, self.status_bar_role,
                          r"Caps Lock: " + (shown or "выключен") + r"\.")
            elif shown:
                self.hear(f"the status bar, Caps Lock {lock}", read, self.status_bar_role, r"\bCAPS\.",
                          r"\b\d\d:\d\d:\d\d\.")
            else:
                said = self.hear(f"the status bar, Caps Lock {lock}", read, self.status_bar_role,
                                 r"\b\d\d:\d\d:\d\d\.")
                self.never(f"the status bar, Caps Lock {lock}", said, "CAPS")

    def menus(self):
        """The menus by Alt and the arrows, each item's prompt in the status
        bar. Orca 43 reads it there by its status bar command while the menu
        is open. Orca 48 on X11 cannot: it takes its commands by key grabs,
        which the open menu's grab of the keyboard overrides, so the keys
        would go to the menu and choose the item; there the prompt is checked
        where any screen reader finds it, in the pane's accessible name."""
        self.hear("Alt", self.key("Alt"), r"Программа")
        self.hear("Down into «Программа»", self.key("Down"), r"Спрятать")
        self.prompt("«Спрятать»", "Свернуть программу к часам")
        self.hear("Down", self.key("Down"), r"Выход")
        self.prompt("«Выход»", "Выход из программы")
        self.hear("Right to «Вид»", self.key("Right"), r"Строка состояния")
        self.hear("Escape twice", self.key("Escape", "Escape"), "Температура", "выбрано радио-кнопка")
        # The menu's prompt goes with the menu.
        if self.orca == 43:
            self.hear("the status bar after the menu", lambda: self.d.orca_key("KP_Enter", 2),
                      self.status_bar_role, r"Подсказка\.", r"Num Lock")
        else:
            said = self.hear("the status bar after the menu", lambda: self.d.orca_key("KP_Enter", 2),
                             self.status_bar_role, r"\b\d\d:\d\d:\d\d\.")
            self.never("the status bar after the menu", said, "Свернуть программу", "Выход из программы")
        check(wait_until(lambda: self.pane("Подсказка").name == "Подсказка", 10),
              f"after the menu the prompt's pane is empty ({self.pane('Подсказка').name!r})")

    def prompt(self, item, text):
        """The prompt of the menu item selected, in the status bar."""
        if self.orca == 43:
            self.hear(f"the prompt of {item}", lambda: self.d.orca_key("KP_Enter", 2),
                      self.status_bar_role, "Подсказка: " + re.escape(text) + r"\.")
            return
        name = "Подсказка: " + text
        check(wait_until(lambda: self.pane("Подсказка").name == name, 10),
              f"the prompt of {item}: the pane is named {name!r} ({self.pane('Подсказка').name!r})")

    def mode_changes(self):
        """The arrow keys in the radio group change the mode: the new value's
        edit is heard by name, with its value, and nothing is said deleted."""
        # The key, the mode, its value, and the way back to its radio button
        # (the temperature's edit comes before the pressure's).
        modes = [("Down", "Давление", "1000", ["shift+Tab", "shift+Tab"]),
                 ("Up", "Температура", "6.982", ["shift+Tab"])]
        for round in range(3):
            for key, mode, value, back in modes:
                said = self.hear(f"{key} to «{mode}» ({round + 1})", self.key(key),
                                 mode + r" текст\.", re.escape(value) + " выделен")
                self.never(f"{key} to «{mode}»", said, DELETED, "только для чтения")
                check(bool(said) and said[0].startswith(mode),
                      f"{key} to «{mode}»: the first thing said names it ({said[:1]})")
                self.hear(f"back to the radio «{mode}»", self.key(*back), *self.radio(mode))

    def not_a_number(self):
        """"Please enter a number.": an alert, and after OK the focus is in the
        edit, as Orca tells and as where-am-I says, whichever way the user
        left it."""
        self.hear("Tab into the temperature", self.key("Tab"), r"Температура текст\.", r"6\.982 выделен")
        self.d.type("abc")
        self.d.settle()
        for attempt in range(6):
            leave = "Tab" if attempt % 2 == 0 else "shift+Tab"
            self.hear(f"{leave} from «abc» ({attempt + 1})", self.key(leave),
                      ALERT + " " + TITLE, r"Please enter a number\.", "OK")
            said = self.hear(f"OK ({attempt + 1})", self.key("Return"), r"Температура текст\.", r"abc выделен")
            # Nothing of where the user was going: the list, or the radio button.
            self.never(f"after OK ({attempt + 1})", said, "°С", "Единица температуры", "радио-кнопка")
            focused = self.focused()
            check(focused is not None and focused.name == "Температура" and focused.getRole() == pyatspi.ROLE_TEXT,
                  f"after OK ({attempt + 1}): the temperature's edit has the focus "
                  f"({focused and (focused.getRoleName(), focused.name)})")
            said = self.hear(f"where am I ({attempt + 1})", self.key("KP_Enter"),
                             r"Температура текст\.", r"abc выделен")
            self.never(f"where am I ({attempt + 1})", said, "°С", "радио-кнопка")

    def range_message(self):
        """A temperature out of range: the range as an alert, then the edit again."""
        self.d.type("1000")
        self.hear("1000 °С and Enter", self.key("Return"), ALERT + " " + TITLE,
                  re.escape("Значение температуры должно находится в пределах от 0°С до 374.12°С!"), "OK")
        self.hear("OK", self.key("Return"), r"Температура текст\.", r"1000 выделен")

    def calculation(self):
        """2 МПа: the unit chosen, the value typed, Enter; every result by Tab
        with its name, its whole value and its unit, and the group's caption
        as the focus enters the group again."""
        self.hear("Shift+Tab to the radio", self.key("shift+Tab"), *self.radio("Температура"))
        self.hear("Down to «Давление»", self.key("Down"), r"Давление текст\.", r"1000 выделен")
        self.hear("Tab", self.key("Tab"), "°С")
        self.hear("Tab", self.key("Tab"), "Па", "Единица давления")
        self.d.key("Down", "Down")  # кПа, МПа
        check(wait_until(lambda: at.unit_list(self.window(), "Единица давления").name == "МПа", 10),
              "МПа is chosen")
        self.d.settle()
        self.hear("Shift+Tab to the pressure", self.key("shift+Tab", "shift+Tab"), r"Давление текст\.", r"0\.001 выделен")
        self.d.type("2")
        self.d.key("Return")
        check(wait_until(lambda: at.text_of(at.edit(self.window(), "h_water")) == "908.6", 10), "2 МПа is calculated")
        self.d.settle()
        self.hear("Tab", self.key("Tab"), "°С")
        self.hear("Tab", self.key("Tab"), "МПа", "Единица давления")
        self.hear("Tab", self.key("Tab"), re.escape(CALCULATE))
        results = [("Энтальпия насыщенной воды", "908.6", "кДж/кг"),
                   ("Энтальпия насыщенного пара", "2797.4", "кДж/кг"),
                   ("Энтропия насыщенной воды", "2.4468", r"кДж/\(кг\*K\)"),
                   ("Энтропия насыщенного пара", "6.3373", r"кДж/\(кг\*K\)")]
        for name, value, unit in results:
            self.hear(f"Tab to {name}", self.key("Tab"), name + r" только для чтения текст\.",
                      re.escape(value) + " выделен", unit)
        # Round to the group: its caption as the focus enters it.
        self.hear("Tab into the group", self.key("Tab"), GROUP + " " + PANEL, *self.radio("Давление"))
        self.hear("Tab", self.key("Tab"), r"Температура только для чтения текст\.", r"212\.37 выделен")
        # Orca passes over a focus that has moved on before it got to it, so
        # the user hears the button before going back into the group.
        self.hear("Tab to the button", self.key("Tab", "Tab", "Tab", "Tab"), re.escape(CALCULATE))
        # Orca 48 reads a list that gets the focus with no context around it,
        # so it does not tell the group entered there.
        into_group = [GROUP + " " + PANEL, "МПа"] if self.orca == 43 else ["МПа", "Единица давления"]
        self.hear("Shift+Tab from the button into the group", self.key("shift+Tab"), *into_group)

    def states_table(self):
        """«Таблица состояний» by Ctrl+T after the 2 МПа calculation: its
        title, then Tab into the table; along its one row each cell is read
        with its column's header, both ways, with the values the main window
        shows; Escape closes it and Orca is back on the main window's list."""
        window = self.window()
        values = [at.text_of(at.edit(window, k)) for k in STATE_FIELDS]
        units = [at.unit_list(window, "Единица температуры").name, at.unit_list(window, "Единица давления").name]
        headers = ["t, " + units[0], "p, " + units[1], "h', кДж/кг", "h'', кДж/кг", "s', кДж/(кг*K)",
                   "s'', кДж/(кг*K)"]
        # The window opens on its first control, the temperature's unit list.
        self.hear("Ctrl+T", self.key("ctrl+t"), STATES + " " + DIALOG, "Единица температуры")
        states = self.states_window()
        if not check(states is not None, f"a window «{STATES_TITLE}» is shown"):
            return
        table = next((n for n in descendants(states) if n.getRole() == pyatspi.ROLE_TABLE), None)
        # Only the 2 МПа calculation has succeeded in this run: one row.
        rows = table.queryTable().nRows if table is not None else None
        check(rows == 1, f"the table has one row ({rows})")
        self.hear("Tab", self.key("Tab"), "Единица давления")
        # Into the table: the table, then its current cell, the first (a new
        # row for Orca, which may go on to read the row).
        self.hear("Tab into the table", self.key("Tab"), STATES, re.escape(values[0]))
        cell = self.focused_cell(states)
        check(cell == values[0], f"the focus is on the first cell, {values[0]} ({cell})")
        column = 0
        for to in list(range(1, len(headers))) + list(range(len(headers) - 2, -1, -1)):
            key = "Right" if to > column else "Left"
            said = self.hear(f"{key} to «{headers[to]}»", self.key(key),
                             re.escape(headers[to]), re.escape(values[to]))
            self.never(f"{key} to «{headers[to]}»", said, *[re.escape(h) for h in headers if h != headers[to]])
            column = to
            cell = self.focused_cell(states)
            check(cell == values[to], f"{key}: the focus is on {values[to]} ({cell})")
        back = [TITLE + " " + FRAME, "МПа"]
        said = self.hear("Escape", self.key("Escape"), *back)
        self.never("after the table", said, STATES)
        check(wait_until(lambda: self.states_window() is None, 10), "the table's window is closed")
        focused = [(n.getRoleName(), n.name) for n in self.all_focused()]
        check(focused == [("combo box", "МПа")], f"the focus is back on «МПа» ({focused})")

    def states_window(self):
        """The program's shown window «Таблица состояний», or None."""
        return next((w for a in at.applications() for w in at.children(a)
                     if w is not None and w.name == STATES_TITLE and at.showing(w)), None)

    def focused_cell(self, states):
        """The text of the table's cell that has the focus, or None."""
        return wait_until(lambda: next((n.name for n in descendants(states) if n.getRole() == pyatspi.ROLE_TABLE_CELL
                                        and n.getState().contains(pyatspi.STATE_FOCUSED)), None), 10)

    def about_box(self):
        """The About box is a dialog; the main window's title comes back after it."""
        self.hear("Alt", self.key("Alt"), r"Программа")
        self.hear("Left to «?»", self.key("Left"), r"\?")
        self.hear("Down", self.key("Down"), r"О программе")
        said = self.hear("Enter", self.key("Return"), "About Parovik " + DIALOG, "OK")
        box = wait_until(lambda: next((w for a in at.applications() for w in at.children(a)
                                       if w is not None and w.name == "About Parovik"), None), 10)
        check(box is not None and box.getRole() == pyatspi.ROLE_DIALOG,
              f"the About box is a dialog ({box and box.getRoleName()})")
        self.never("the About box", said, FRAME)
        # Orca 48 tells a window that becomes active only if it had not
        # already found it active when it took the key that closed the box,
        # which is as the box and the key race; and the list that gets the
        # focus back it reads with no context.
        back = [TITLE + " " + FRAME, "МПа"] if self.orca == 43 else ["МПа", "Единица давления"]
        said = self.hear("OK", self.key("Return"), *back)
        self.never("after the About box", said, "About Parovik")

        def back_in_the_window():
            return self.window().getState().contains(pyatspi.STATE_ACTIVE) and any(
                n.getRole() == pyatspi.ROLE_COMBO_BOX and n.name == "МПа" for n in self.all_focused())

        check(wait_until(back_in_the_window, 10), "after the About box the main window is active, the focus on «МПа» "
              f"({[(n.getRoleName(), n.name) for n in self.all_focused()]})")

    def back_from_the_tray(self):
        """Hidden to the tray and back by a double click on the icon: the
        title is heard again."""
        self.hear("Alt", self.key("Alt"), r"Программа")
        self.hear("Down", self.key("Down"), r"Спрятать")
        said = self.hear("Enter on «Спрятать»", self.key("Return"), OTHER + " " + FRAME)
        self.never("hidden", said, TITLE)
        check(wait_until(lambda: not any(at.showing(f) for f in at.frames()), 10), "the window is hidden")
        icon = self.settled_tray_icon()
        if not check(icon is not None, "the icon is in the tray"):
            return
        x, y = icon
        said = self.hear("a double click on the icon",
                         lambda: self.d.xdotool("mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1"),
                         TITLE + " " + FRAME, "МПа")
        self.never("back from the tray", said, DIALOG)

    def settled_tray_icon(self):
        """Where to click the icon: the tray places it after embedding it, so
        once it is at the same place three looks in a row; None if never."""
        places = []

        def settled():
            places.append(self.tray_icon())
            return places[-1] is not None and places[-3:] == [places[-1]] * 3

        return places[-1] if wait_until(settled, 15, 0.2) else None

    def tray_icon(self):
        """The centre of the program's icon in the tray, or None."""
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "parovik"], env=self.d.env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
        for window in ids:
            shape = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.d.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
            values = dict(line.split("=", 1) for line in shape.split() if "=" in line)
            width, height = int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))
            if 1 < width <= 64:
                return int(values["X"]) + width // 2, int(values["Y"]) + height // 2
        return None

    def second_start(self):
        """Minimised, then started again: the window comes back and its title is heard."""
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + WINDOW_TITLE + "$"], env=self.d.env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
        if not check(len(window) == 1, f"one main window on the screen ({window})"):
            return
        self.hear("minimised", lambda: self.d.xdotool("windowminimize", window[0]), OTHER + " " + FRAME)
        minimised = wait_until(lambda: "_NET_WM_STATE_HIDDEN" in subprocess.run(
            ["xprop", "-id", window[0], "_NET_WM_STATE"], env=self.d.env, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True).stdout, 10)
        check(minimised and len(at.frames()) == 1, "the window is minimised, and still called by its title")
        second = []
        said = self.hear("a second start", lambda: second.append(subprocess.Popen([self.program],
                                                                                   env=self.d.program_env())),
                         TITLE + " " + FRAME, "МПа")
        self.never("a second start", said, DIALOG)
        check(second[0].wait(30) == 0, "the second start ends with 0")


def main(program, log_dir):
    global pyatspi, at
    try:
        with Desktop(log_dir=log_dir) as desktop:
            os.environ.update(desktop.client_env())
            import pyatspi  # noqa: F811
            import atspi_util as at  # noqa: F811
            run = Run(desktop, program, orca_version())
            run.start()
            for case in (run.status_bar, run.menus, run.mode_changes, run.not_a_number, run.range_message,
                         run.calculation, run.states_table, run.about_box, run.back_from_the_tray, run.second_start):
                if desktop.program.poll() is not None:
                    check(False, f"the program is gone before {case.__name__}")
                    break
                try:
                    case()
                except Exception as error:  # a control not found, the tree changing under a query
                    check(False, f"{case.__name__}: {type(error).__name__}: {error}")
            check(desktop.program.poll() is None, "the program still runs")
            # What Orca said went to a real speech server.
            check(desktop.speech_server_got(WINDOW_TITLE), "speech-dispatcher was given the title to speak")
    except SetupError as error:
        print(f"FAIL: setting up: {error}", flush=True)
        return 1
    print(f"e2e Orca: {'all passed' if at.failures == 0 else f'{at.failures} failed'}")
    return 1 if at.failures else 0


sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None))
