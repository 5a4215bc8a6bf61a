"""The table of states of the real program, worked as a user works it: a
calculation typed into the window and the table opened with Ctrl+T, where
its row must equal the window's fields; «Заполнить…» with faulty fields typed
in (each named in a message box, the dialog kept open, the table unchanged)
and a good series; «Сохранить…» through Qt's own file dialog into a folder
the program may not write to, onto a full disk and over an existing file.

Run under dbus-run-session, xvfb-run and with_atspi.sh:
  states_test.py PROGRAM
Controls are found through AT-SPI; keys and clicks go through the X server.

Root writes anywhere, so the program runs without CAP_DAC_OVERRIDE and
CAP_DAC_READ_SEARCH (setpriv); it runs in a mount namespace of its own
(unshare; a user namespace too when not root) holding a 64 KiB tmpfs, the
full disk. Where no namespace can be made the full disk is skipped.
"""

import csv
import errno
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

import atspi_util as at
from atspi_util import check, wait_for
from x11_input import click, start_window_manager, type_text, xdotool

ORDER = ["temperature", "pressure", "h_water", "h_steam", "s_water", "s_steam"]
STATES = "Таблица состояний"
FILL = "Заполнить таблицу"
SAVE = "Сохранить таблицу"
CELSIUS = "°С"
KELVIN = "K"
NO_DAC = ["setpriv", "--inh-caps=-dac_override,-dac_read_search", "--bounding-set=-dac_override,-dac_read_search",
          "--"]


# --- finding and reading ------------------------------------------------------

def top_windows():
    return [w for app in at.applications() for w in at.children(app) if w is not None]


def shown_window(name, role=pyatspi.ROLE_DIALOG, seconds=10):
    return wait_for(lambda: next((w for w in top_windows()
                                  if w.name == name and w.getRole() == role and at.showing(w)), None), seconds)


def gone(node):
    try:
        return not at.showing(node)
    except Exception:  # the object went with its window
        return True


def alerts():
    return [w for w in at.alerts() if at.showing(w)]


def alert_text(alert):
    return " ".join(n.name for n in at.descendants(alert) if n.getRole() == pyatspi.ROLE_LABEL and n.name)


def focused(node):
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def table_of(states):
    return at.find(states, pyatspi.ROLE_TABLE, STATES)


def row_count(table):
    return table.queryTable().nRows


def cells(table):
    t = table.queryTable()
    return [[t.getAccessibleAt(r, c).name for c in range(t.nColumns)] for r in range(t.nRows)]


def headers(table):
    t = table.queryTable()
    return [t.getColumnHeader(c).name for c in range(t.nColumns)]


def shown_values(frame):
    return [at.text_of(at.edit(frame, which)) for which in ORDER]


# --- keys ---------------------------------------------------------------------

def type_into(node, text):
    """Clicks the field, replaces its text by typing, and waits until it reads text."""
    click(node)
    if not wait_for(lambda: focused(node), 10):
        return False
    xdotool("key", "ctrl+a")
    if text:
        type_text(text)
    else:
        xdotool("key", "BackSpace")
    return bool(wait_for(lambda: at.text_of(node) == text, 10))


def answer(alert, key="Return", button="OK"):
    """Presses key (or keys, a tuple) once the box has the keyboard (button focused), and waits until it is gone."""
    ok = wait_for(lambda: next((b for b in at.find_all(alert, pyatspi.ROLE_PUSH_BUTTON, button) if focused(b)), None),
                  10)
    if ok is None:
        return False
    xdotool("key", *(key if isinstance(key, tuple) else (key,)))
    return bool(wait_for(lambda: gone(alert), 10))


def calculate(frame, value):
    """Types the temperature into its field and presses Enter."""
    edit = at.edit(frame, "temperature")
    before = at.text_of(at.edit(frame, "h_steam"))
    type_into(edit, value)
    xdotool("key", "Return")
    return wait_for(lambda: at.text_of(at.edit(frame, "h_steam")) not in ("", before), 10)


def range_message(frame, typed):
    """The window's own message for a temperature out of range, answered with Enter."""
    type_into(at.edit(frame, "temperature"), typed)
    xdotool("key", "Return")
    alert = wait_for(lambda: next(iter(alerts()), None), 10)
    if not check(alert is not None, f"{typed} {CELSIUS} in the window: a message box"):
        return ""
    text = alert_text(alert)
    check(answer(alert), "the window's message box closes with Enter")
    return text


def in_kelvin(message):
    """The range message with its Celsius bounds re-expressed in kelvins,
    three decimals at most and no trailing zeros, as the engine writes them."""
    def kelvin(match):
        text = f"{float(match.group(1)) + 273.15:.3f}".rstrip("0").rstrip(".")
        return text + KELVIN
    return re.sub(r"(-?[0-9.]+)" + CELSIUS, kelvin, message)


# --- the fill dialog ----------------------------------------------------------

class Fill:
    """«Заполнить таблицу» and its controls."""

    def __init__(self, dialog):
        self.dialog = dialog

    def field(self, name):
        return at.find(self.dialog, pyatspi.ROLE_TEXT, name)

    def radio(self, name):
        return at.find(self.dialog, pyatspi.ROLE_RADIO_BUTTON, name)

    def choose(self, name):
        button = self.radio(name)
        if not button.getState().contains(pyatspi.STATE_CHECKED):
            click(button)
        return wait_for(lambda: button.getState().contains(pyatspi.STATE_CHECKED), 10)

    def unit(self):
        return next(n for n in at.descendants(self.dialog) if n.getRole() == pyatspi.ROLE_COMBO_BOX)

    def current_unit(self):
        combo = self.unit()
        return combo.name if combo.name in (CELSIUS, KELVIN) else at.text_of(combo)

    def choose_unit(self, unit):
        """By keys: Shift+Tab from «От» to the list, then Down or Up, as a user picks without opening it."""
        if self.current_unit() == unit:
            return True
        click(self.field("От"))
        wait_for(lambda: focused(self.field("От")), 10)
        xdotool("key", "shift+Tab")
        if not wait_for(lambda: focused(self.unit()), 10):
            return False
        xdotool("key", "Down" if unit == KELVIN else "Up")
        return wait_for(lambda: self.current_unit() == unit, 10)

    def set(self, case):
        """Sets every control as the case says, with clicks and typed text."""
        ok = self.choose_unit(case["unit"])
        ok = self.choose("Шаг:" if case["by"] == "step" else "Число точек:") and ok
        ok = self.choose("Логарифмическая" if case["spacing"] == "log" else "Линейная") and ok
        ok = type_into(self.field("От"), case["from"]) and ok
        ok = type_into(self.field("До"), case["to"]) and ok
        ok = type_into(self.field("Шаг" if case["by"] == "step" else "Число точек"), case["size"]) and ok
        return ok


def open_fill(states):
    click(at.find(states, pyatspi.ROLE_PUSH_BUTTON, "Заполнить…"))
    dialog = shown_window(FILL)
    return Fill(dialog) if dialog is not None else None


def fill_faults(states, fill, range_c):
    """Each faulty request: a box naming the field, the dialog still open, the table unchanged."""
    table = table_of(states)
    range_k = in_kelvin(range_c)
    base = {"unit": CELSIUS, "from": "20", "to": "100", "by": "count", "size": "5", "spacing": "lin"}
    not_number = "Поле «{}»: введите число."
    step_positive = "Поле «Шаг»: шаг должен быть больше нуля."
    counts = "Поле «Число точек»: от 2 до 1000000 точек."
    cases = [
        ("«От» empty", {"from": ""}, "От", not_number.format("От")),
        ("«До» not a number", {"to": "abc"}, "До", not_number.format("До")),
        ("«От» with a decimal comma", {"from": "1,5"}, "От", not_number.format("От")),
        ("«Шаг» empty", {"by": "step", "size": ""}, "Шаг", not_number.format("Шаг")),
        ("«Число точек» not a number", {"size": "five"}, "Число точек", not_number.format("Число точек")),
        ("from above to", {"from": "200", "to": "100"}, "До", "Поле «До»: конец ряда меньше его начала (100 < 200)."),
        ("a step of 0", {"by": "step", "size": "0"}, "Шаг", step_positive),
        ("a step below 0", {"by": "step", "size": "-5"}, "Шаг", step_positive),
        ("a logarithmic step of 1", {"by": "step", "size": "1", "spacing": "log"}, "Шаг",
         "Поле «Шаг»: при логарифмической шкале шаг — множитель, он должен быть больше 1."),
        ("a step too small", {"by": "step", "size": "0.00001"}, "Шаг",
         "Поле «Шаг»: шаг слишком мал, точек было бы больше 1000000."),
        ("1 point", {"size": "1"}, "Число точек", counts),
        ("1000001 points", {"size": "1000001"}, "Число точек", counts),
        ("2.5 points", {"size": "2.5"}, "Число точек", "Поле «Число точек»: введите целое число."),
        ("logarithmic from 0", {"from": "0", "spacing": "log"}, "Шкала",
         "Поле «Шкала»: логарифмическая шкала не проходит через ноль, начало ряда должно быть больше нуля."),
        ("«От» below the range in °С", {"from": "-1"}, "От", "Поле «От»: " + range_c),
        ("«До» above the range in °С", {"to": "400"}, "До", "Поле «До»: " + range_c),
        ("«От» below the range in K", {"unit": KELVIN, "from": "200", "to": "300"}, "От", "Поле «От»: " + range_k),
        ("«До» above the range in K", {"unit": KELVIN, "from": "300", "to": "700"}, "До", "Поле «До»: " + range_k),
    ]
    for what, change, field, expected in cases:
        case = dict(base, **change)
        rows = row_count(table)
        if not check(fill.set(case), f"{what}: typed in ({case})"):
            continue
        xdotool("key", "Return")
        alert = wait_for(lambda: next(iter(alerts()), None), 10)
        if not check(alert is not None, f"{what}: Enter brings a message box"):
            continue
        text = alert_text(alert)
        check(text == expected and text.startswith(f"Поле «{field}»"), f"{what}: it names «{field}»: «{text}»")
        check(answer(alert), f"{what}: the box closes with Enter")
        check(at.showing(fill.dialog), f"{what}: «{FILL}» is still open")
        if field != "Шкала":
            check(bool(wait_for(lambda: focused(fill.field(field)), 10)), f"{what}: «{field}» has the focus back")
        check(row_count(table) == rows, f"{what}: the table still has {rows} rows ({row_count(table)})")


def good_fill(states, fill):
    table = table_of(states)
    rows = row_count(table)
    case = {"unit": CELSIUS, "from": "20", "to": "100", "by": "count", "size": "5", "spacing": "lin"}
    check(fill.set(case), f"a good series typed in ({case})")
    xdotool("key", "Return")
    check(bool(wait_for(lambda: gone(fill.dialog), 10)), f"Enter closes «{FILL}»")
    check(bool(wait_for(lambda: row_count(table) == rows + 5, 10)),
          f"5 rows added ({rows} → {row_count(table)})")
    added = [float(row[0]) for row in cells(table)[rows:]]
    check(len(added) == 5 and added[0] == float(case["from"]) and added[-1] == float(case["to"]),
          f"the first and last inputs are the ends {case['from']} and {case['to']} ({added})")
    check(all(a < b for a, b in zip(added, added[1:])), "the inputs rise")
    check(headers(table)[0].endswith(CELSIUS), f"the table shows temperatures in {CELSIUS} ({headers(table)[0]!r})")


# --- saving -------------------------------------------------------------------

def save_as(states, path, replace):
    """«Сохранить…», the full path typed into the file dialog's name field,
    Enter; Qt's question about replacing, in Russian, answered «Да» from the keyboard."""
    click(at.find(states, pyatspi.ROLE_PUSH_BUTTON, "Сохранить…"))
    dialog = shown_window(SAVE)
    if not check(dialog is not None, f"«Сохранить…» opens the file dialog «{SAVE}»"):
        return False
    name = wait_for(lambda: next(n for n in at.descendants(dialog) if n.getRole() == pyatspi.ROLE_TEXT and focused(n)),
                    10)
    if not check(name is not None, "the file dialog's name field has the focus"):
        return False
    xdotool("key", "ctrl+a")
    type_text(path)
    check(bool(wait_for(lambda: at.text_of(name) == path, 10)), f"typed {path}")
    xdotool("key", "Return")
    if replace:
        question = wait_for(lambda: next(a for a in alerts() if "уже существует" in alert_text(a)), 10)
        if not check(question is not None, f"the file dialog asks to replace {os.path.basename(path)}"):
            return False
        check(os.path.basename(path) in alert_text(question), f"the question names the file: «{alert_text(question)}»")
        check(answer(question, ("shift+Tab", "Return"), "Нет"), "«Да» chosen from «Нет» with Shift+Tab and Enter")
    return check(bool(wait_for(lambda: gone(dialog), 10)), "the file dialog closes")


def save_fault(states, path, folder, listing, reason):
    """A save the system refuses: a box names the file and the reason, and the folder is as it was."""
    before = {name: digest(os.path.join(folder, name)) for name in listing()}
    if not save_as(states, path, os.path.basename(path) in before):
        return
    alert = wait_for(lambda: next(iter(alerts()), None), 10)
    if check(alert is not None, f"saving to {path}: a message box"):
        text = alert_text(alert)
        check(text == f"Не удалось сохранить таблицу в файл «{path}»: {reason}",
              f"it names the file and why: «{text}»")
        check(answer(alert), "the box closes with Enter")
    after = {name: digest(os.path.join(folder, name)) for name in listing()}
    check(after == before, f"nothing partial left, an existing file untouched ({before} → {after})")


def digest(path):
    """A file's size and hash, to tell whether it changed."""
    data = read(path)
    return len(data), hashlib.sha256(data).hexdigest()[:12]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def save_over(states, folder):
    path = os.path.join(folder, "states.csv")
    with open(path, "w") as f:
        f.write("old contents\n")
    if not save_as(states, path, True):
        return
    table = table_of(states)
    data = wait_for(lambda: (lambda d: d if d != b"old contents\n" else None)(read(path)), 10)
    if not check(data is not None, f"{path} is replaced"):
        return
    check(not alerts(), "no message box after saving")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        check(False, f"the file is UTF-8 ({error})")
        return
    lines = list(csv.reader(io.StringIO(text, newline="")))
    shown = headers(table)
    check(bool(lines) and lines[0] == shown, f"its header is the table's, with units ({lines[:1]} / {shown})")
    check(bool(lines) and CELSIUS in lines[0][0] and "Па" in lines[0][1] and "кДж/кг" in lines[0][2],
          "the header carries the units")
    rows = cells(table)
    check(lines[1:] == rows, f"its {len(lines) - 1} rows are the table's {len(rows)} as shown")
    check(sorted(os.listdir(folder)) == ["states.csv"], f"no other file beside it ({os.listdir(folder)})")


# --- the program's surroundings -----------------------------------------------

MOUNTED = []


def unmount_all():
    while MOUNTED:
        subprocess.run(["umount", MOUNTED.pop()], check=False)


def launcher(full):
    """The command prefix the program runs under, and whether it has the full disk at full."""
    fill_up = ('mount -t tmpfs -o size=64k parovik-full "$0" && echo "old contents" > "$0/old.csv" && '
               '{ head -c 1048576 /dev/zero > "$0/filler" 2>/dev/null; true; } && exec "$@"')
    if os.geteuid() == 0:
        private = ["unshare", "-m", "--propagation", "private", "--"]
        if subprocess.run([*private, "true"], stderr=subprocess.DEVNULL).returncode == 0:
            return [*private, "/bin/sh", "-c", fill_up, full, *NO_DAC], True
        # In a chroot the root is no mount of its own, which unshare cannot
        # make private: the tmpfs is mounted here instead, and taken away at
        # the end (unmount_all).
        subprocess.run(["/bin/sh", "-c", fill_up, full, "true"], check=True)
        MOUNTED.append(full)
        return [*NO_DAC], True
    # A user namespace for the mount, the user's own id in it (the session
    # bus checks the id a client names against its socket's peer), and no
    # capabilities left to the program.
    user_ns = ["unshare", "--user", "--map-current-user", "--keep-caps", "-m", "--"]
    if shutil.which("unshare") and subprocess.run([*user_ns, "true"], stderr=subprocess.DEVNULL).returncode == 0:
        return [*user_ns, "/bin/sh", "-c", fill_up, full, "setpriv", "--inh-caps=-all", "--ambient-caps=-all",
                "--"], True
    print("SKIP: the full disk (no user and mount namespaces here); the program runs as it is", flush=True)
    return [], False


def probe(prefix, locked, full):
    """Runs a writer under the same prefix: it must be refused in locked and find full full."""
    script = ("import errno, os, sys\n"
              "def attempt(path):\n"
              "    try:\n"
              "        with open(path, 'w') as f:\n"
              "            f.write('x' * 4096)\n"
              "        return 'written'\n"
              "    except OSError as e:\n"
              "        try:\n"
              "            os.remove(path)  # the full disk may be shared with the program\n"
              "        except OSError:\n"
              "            pass\n"
              "        return errno.errorcode[e.errno]\n"
              "print(attempt(sys.argv[1]), attempt(sys.argv[2]))\n")
    result = subprocess.run([*prefix, sys.executable, "-c", script, os.path.join(locked, "probe"),
                             os.path.join(full, "probe")], stdout=subprocess.PIPE, text=True)
    return result.stdout.split()


def main(program):
    started = time.monotonic()
    root = tempfile.mkdtemp()
    os.chmod(root, 0o755)
    runtime = os.path.join(root, "runtime")
    os.mkdir(runtime, 0o700)
    home = os.path.join(root, "home")
    os.mkdir(home)
    locked = os.path.join(root, "locked")
    os.mkdir(locked)
    os.chmod(locked, 0o555)
    full = os.path.join(root, "full")
    os.mkdir(full)
    out = os.path.join(root, "out")
    os.mkdir(out)
    prefix, has_full = launcher(full)
    seen = probe(prefix, locked, full)
    expected = [errno.errorcode[errno.EACCES], errno.errorcode[errno.ENOSPC] if has_full else "written"]
    if not check(seen == expected, f"under the program's prefix a write is refused in {locked} and on the full "
                                   f"disk ({seen})"):
        unmount_all()
        shutil.rmtree(root, ignore_errors=True)
        return

    wm = start_window_manager(root)
    # Qt's file dialog keeps its history in the user's configuration.
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb", HOME=home,
               XDG_CONFIG_HOME=os.path.join(home, ".config"))
    process = subprocess.Popen([*prefix, program], env=env)
    # The full disk as the program sees it, in its mount namespace.
    full_seen = f"/proc/{process.pid}/root{full}"
    try:
        frame = at.shown_frame(30)
        if not check(frame is not None, f"a window «{at.TITLE}» is shown"):
            return
        range_c = range_message(frame, "-1")
        check(range_c.startswith("Значение температуры") and range_c.count(CELSIUS) == 2,
              f"the window's range message: «{range_c}»")
        check(calculate(frame, "100"), f"100 {CELSIUS} calculated")
        values = shown_values(frame)
        xdotool("key", "ctrl+t")
        states = shown_window(STATES)
        if not check(states is not None, f"Ctrl+T opens «{STATES}»"):
            return
        table = wait_for(lambda: table_of(states), 10)
        if not check(table is not None, f"it has a table named «{STATES}»"):
            return
        check(cells(table) == [values], f"its one row is the window's six fields {values} ({cells(table)})")

        fill = open_fill(states)
        if not check(fill is not None, f"«Заполнить…» opens «{FILL}»"):
            return
        fill_faults(states, fill, range_c)
        good_fill(states, fill)

        save_fault(states, os.path.join(locked, "states.csv"), locked, lambda: os.listdir(locked),
                   f"нет права на запись в папку «{locked}».")
        if has_full:
            check(read(os.path.join(full_seen, "old.csv")) == b"old contents\n",
                  "the full disk holds the existing file")
            save_fault(states, os.path.join(full, "old.csv"), full_seen, lambda: os.listdir(full_seen),
                       "на диске не хватило места.")
            save_fault(states, os.path.join(full, "new.csv"), full_seen, lambda: os.listdir(full_seen),
                       "на диске не хватило места.")
        save_over(states, out)
        check(process.poll() is None, "the program still runs")
    finally:
        process.kill()
        process.wait()
        wm.kill()
        wm.wait()
        os.chmod(locked, 0o755)
        unmount_all()
        shutil.rmtree(root, ignore_errors=True)
        print(f"took {time.monotonic() - started:.1f} s", flush=True)


main(sys.argv[1])
print(f"e2e states: {'all passed' if at.failures == 0 else f'{at.failures} failed'}")
sys.exit(1 if at.failures else 0)
