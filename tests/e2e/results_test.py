"""Copying results from the real program, as a user does it: a calculation
typed into the window, «Данные» → «Копировать результаты» clicked with the
pointer and Ctrl+Shift+C pressed, the clipboard read back with xclip in both
formats, and pasted into LibreOffice Calc with Ctrl+V in a Russian and an
English session, where each value must land in a cell of its own as a number.

Run under dbus-run-session, xvfb-run and with_atspi.sh:
  results_test.py PROGRAM
Controls are found through AT-SPI; keys and clicks go through the X server.
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

import pyatspi

import atspi_util as at
from atspi_util import check, wait_for
from x11_input import click, clipboard, set_clipboard, start_window_manager, xdotool

ORDER = ["temperature", "pressure", "h_water", "h_steam", "s_water", "s_steam"]


def shown_values(frame):
    return [at.text_of(at.edit(frame, which)) for which in ORDER]


def calculate(frame, value):
    """Types the temperature into its field and presses Enter."""
    edit = at.edit(frame, "temperature")
    before = at.text_of(at.edit(frame, "h_steam"))
    click(edit)
    wait_for(lambda: edit.getState().contains(pyatspi.STATE_FOCUSED), 10)
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "20", value)
    xdotool("key", "Return")
    return wait_for(lambda: at.text_of(at.edit(frame, "h_steam")) not in ("", before), 10)


def copy_by_menu(frame):
    menu = wait_for(lambda: at.find(frame, pyatspi.ROLE_MENU_ITEM, "Данные"), 10)
    click(menu)
    item = wait_for(lambda: next(n for n in at.find_all(menu, pyatspi.ROLE_MENU_ITEM, "Копировать результаты")
                                 if at.showing(n)), 10)
    if not check(item is not None, "«Данные» opens with «Копировать результаты»"):
        return
    check(item.getState().contains(pyatspi.STATE_ENABLED), "«Копировать результаты» is enabled after a calculation")
    click(item)


def check_clipboard(frame, how):
    values = shown_values(frame)
    text = wait_for(lambda: (clipboard("UTF8_STRING") or "").startswith("Температура") and clipboard("UTF8_STRING"),
                    10) or ""
    lines = text.rstrip("\n").split("\n")
    check(len(lines) == 2 and lines[1].split("\t") == values,
          f"{how}: text/plain holds the six values as shown, tab-separated ({lines[1:] if len(lines) > 1 else text!r})")
    check(len(lines) == 2 and len(lines[0].split("\t")) == 6 and "кДж/кг" in lines[0],
          f"{how}: a header of six names with units ({lines[0]!r})")
    html = clipboard("text/html") or ""
    check(all(f'sdval="{v}"' in html for v in values) and "<table" in html,
          f"{how}: text/html is a table carrying each value")
    return values


class Calc:
    """LibreOffice Calc on the same display, driven over UNO: a new sheet,
    pasted into with real keys, its cells read back."""

    def __init__(self, locale, root):
        self.port = free_port()
        self.profile = tempfile.mkdtemp(dir=root)
        env = dict(os.environ, LC_ALL=locale, LANG=locale, LANGUAGE="", SAL_USE_VCLPLUGIN="gen")
        self.process = subprocess.Popen(
            ["soffice", f"-env:UserInstallation=file://{self.profile}", "--norestore", "--nologo", "--nodefault",
             "--nofirststartwizard", f"--accept=socket,host=127.0.0.1,port={self.port};urp;"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.doc = None

    def open_sheet(self):
        import uno
        from com.sun.star.beans import PropertyValue
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        url = f"uno:socket,host=127.0.0.1,port={self.port};urp;StarOffice.ComponentContext"
        context = wait_for(lambda: resolver.resolve(url), 90)
        if context is None:
            raise RuntimeError("LibreOffice did not answer on its UNO socket")
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        hidden = PropertyValue()
        hidden.Name, hidden.Value = "Hidden", False
        self.doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
        return self.doc

    def paste(self):
        """Ctrl+V in the sheet's window; LibreOffice asks which language the
        HTML's numbers are in, answered as a user does, with Enter."""
        window = wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "LibreOffice Calc"],
                                                 stdout=subprocess.PIPE, text=True).stdout.split(), 30)
        if not window:
            raise RuntimeError("no LibreOffice Calc window")
        xdotool("windowactivate", "--sync", window[0])
        xdotool("key", "ctrl+Home")
        xdotool("key", "ctrl+v")
        dialog = wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Import Options$"],
                                                 stdout=subprocess.PIPE, text=True).stdout.split(), 15)
        if dialog:
            xdotool("windowactivate", "--sync", dialog[0])
            xdotool("key", "Return")

    def cells(self, rows, columns):
        from com.sun.star.table.CellContentType import VALUE
        sheet = self.doc.Sheets.getByIndex(0)

        def read():
            out = []
            for r in range(rows):
                row = []
                for c in range(columns):
                    cell = sheet.getCellByPosition(c, r)
                    row.append(cell.getValue() if cell.getType() == VALUE else cell.getString())
                out.append(row)
            return out
        return wait_for(lambda: (lambda got: got if got[0][0] != "" else None)(read()), 15) or read()

    def close(self):
        try:
            if self.doc is not None:
                self.doc.setModified(False)
                self.doc.close(True)
        except Exception:
            pass
        self.process.kill()
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def paste_into_calc(values, locale, root):
    calc = Calc(locale, root)
    try:
        calc.open_sheet()
        calc.paste()
        grid = calc.cells(2, 6)
        check(all(isinstance(h, str) and h for h in grid[0]), f"Calc ({locale}): the header row is text ({grid[0]})")
        numbers = grid[1]
        check(all(isinstance(v, float) for v in numbers),
              f"Calc ({locale}): each value is a number in a cell of its own ({numbers})")
        check(all(isinstance(v, float) and v == float(shown) for v, shown in zip(numbers, values)),
              f"Calc ({locale}): each number equals what the window shows ({values})")
    except Exception as error:
        check(False, f"Calc ({locale}): {type(error).__name__}: {error}")
    finally:
        calc.close()


def main(program):
    root = tempfile.mkdtemp()
    runtime = os.path.join(root, "runtime")
    os.mkdir(runtime, 0o700)
    wm = start_window_manager(root)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb")
    process = subprocess.Popen([program], env=env)
    try:
        frame = at.shown_frame(30)
        if not check(frame is not None, f"a window «{at.TITLE}» is shown"):
            return
        check(calculate(frame, "100"), "100 °С calculated")
        copy_by_menu(frame)
        check_clipboard(frame, "by the menu")

        check(calculate(frame, "212.5"), "212.5 °С calculated")
        set_clipboard("something else")
        xdotool("key", "ctrl+shift+c")
        values = check_clipboard(frame, "by Ctrl+Shift+C")

        # Our users type with a Russian layout on top: the C key then gives
        # «с», and the keys must still copy.
        from Xlib import XK, display
        c_key = display.Display().keysym_to_keycode(XK.string_to_keysym("c"))
        subprocess.run(["setxkbmap", "-layout", "ru,us"], check=True)
        try:
            check(calculate(frame, "150"), "150 °С calculated with the Russian layout")
            set_clipboard("something else")
            xdotool("key", f"ctrl+shift+{c_key}")
            values = check_clipboard(frame, "by Ctrl+Shift+C with the Russian layout")
        finally:
            subprocess.run(["setxkbmap", "-layout", "us"], check=True)

        if shutil.which("soffice") is None:
            check(False, "LibreOffice Calc (soffice) is installed")
        else:
            for locale in ("ru_RU.UTF-8", "en_US.UTF-8"):
                paste_into_calc(values, locale, root)
        check(process.poll() is None, "the program still runs")
    finally:
        process.kill()
        process.wait()
        wm.kill()
        shutil.rmtree(root, ignore_errors=True)


main(sys.argv[1])
print(f"e2e results: {'all passed' if at.failures == 0 else f'{at.failures} failed'}")
sys.exit(1 if at.failures else 0)
