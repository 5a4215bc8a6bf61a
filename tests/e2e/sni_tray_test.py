#!/usr/bin/python3
"""The real program on a StatusNotifierItem (D-Bus) tray.

Usage: dbus-run-session -- sni_tray_test.py PROGRAM DISPLAY_NUMBER SCENARIO [openbox]

Starts Xvfb on :DISPLAY_NUMBER (no tray window there: only the D-Bus panel of
sni_watcher.py), and the program on the xcb platform. Keys go to the program
through xdotool; the panel's side (reading the item, Activate, the menu's
clicks) is sent over the private session bus as a panel sends it.

With "openbox", openbox manages the window (as Debian configures it): each
step of hiding and restoring then waits on the window manager, and a second
Activate arrives while the first restore still waits.

Scenarios:
  host-first   the panel runs before the program: hide, Activate brings the
               window back and the item goes; hide, Activate twice at once
               (the double-click case) brings it back once with no box;
               hide, «Восстановить» from the exported menu; hide, «Выход»
               ends the program with 0.
  panel-later  the program starts with no panel; the panel starts; hide:
               the item registers; Activate brings the window back.
  no-tray-first  the program starts with no notification area at all: hide
               says so in a box and the window stays, a second start finds
               it; then the panel starts; hide: the item registers, and
               Activate brings the window back.
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import dbus

TITLE = "Расчет свойств воды и пара на линии насыщения"
WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
DBUSMENU = "com.canonical.dbusmenu"
HERE = os.path.dirname(os.path.abspath(__file__))


class Failure(Exception):
    pass


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


def holds_for(condition, seconds):
    """True if condition holds at every look over the period."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not condition():
            return False
        time.sleep(0.05)
    return condition()


class Run:
    def __init__(self, program, display):
        self.program = program
        self.display = ":%d" % display
        self.procs = []
        self.runtime = tempfile.mkdtemp(prefix="sni-test-")
        os.chmod(self.runtime, 0o700)
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=self.runtime)
        self.env.setdefault("LC_ALL", "ru_RU.UTF-8")
        self.watcher_lines = []
        self.app = None
        self.bus = None
        self.passed = 0
        self.managed = False

    def ok(self, what):
        self.passed += 1
        print("PASS: " + what, flush=True)

    # --- processes -------------------------------------------------------
    def spawn(self, args, **kw):
        proc = subprocess.Popen(args, env=self.env, **kw)
        self.procs.append(proc)
        return proc

    def start_x(self):
        # Xvfb writes the display number once it accepts clients; one that
        # finds the display taken exits without writing it.
        ready_r, ready_w = os.pipe()
        self.spawn(["Xvfb", self.display, "-noreset", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-displayfd", str(ready_w)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(ready_w,))
        os.close(ready_w)
        with os.fdopen(ready_r) as ready:
            # A server that neither comes up nor exits fails here, not at
            # ctest's time-out.
            if not select.select([ready], [], [], 30)[0]:
                raise Failure("Xvfb did not start on %s within 30 s" % self.display)
            answer = ready.readline().strip()
        if answer != self.display[1:]:
            raise Failure("Xvfb did not start on %s (is the display taken?)" % self.display)

    def start_openbox(self):
        # Debian's configuration less the menu file of a package we lack.
        with open("/etc/xdg/openbox/rc.xml") as rc:
            config = "".join(line for line in rc if "debian-menu.xml" not in line)
        path = os.path.join(self.runtime, "openbox-rc.xml")
        with open(path, "w") as out:
            out.write(config)
        log_path = os.path.join(self.runtime, "openbox.log")
        with open(log_path, "w") as log:
            self.spawn(["openbox", "--config-file", path], stdout=log, stderr=subprocess.STDOUT)

        def ready():
            check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
            return "window id" in check and "_NET_WORKAREA(CARDINAL) =" in check

        try:
            wait_until(ready, 30, "openbox")
        except Failure:
            with open(log_path) as log:
                raise Failure("openbox did not start (exit status %r): %s" % (self.procs[-1].poll(), log.read()))
        self.managed = True

    def start_panel(self):
        proc = self.spawn([sys.executable, os.path.join(HERE, "sni_watcher.py")], stdout=subprocess.PIPE, text=True)

        def read():
            for line in proc.stdout:
                self.watcher_lines.append(line.rstrip("\n"))

        threading.Thread(target=read, daemon=True).start()
        wait_until(lambda: "ready" in self.watcher_lines, 20, "the panel")
        self.bus = self.bus or dbus.SessionBus()
        watcher = self.bus.get_object(WATCHER, "/StatusNotifierWatcher")
        if not watcher.Get(WATCHER, "IsStatusNotifierHostRegistered", dbus_interface=dbus.PROPERTIES_IFACE):
            raise Failure("the panel has no host")

    def start_program(self):
        self.app = self.spawn([self.program])
        wait_until(self.main_window, 20, "the program's window")

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.send_signal(signal.SIGKILL if proc is self.app else signal.SIGTERM)
        for proc in reversed(self.procs):
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)

    # --- X side ----------------------------------------------------------
    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True)

    def main_window(self):
        out = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % TITLE).stdout.split()
        return out[0] if out else None

    def visible_windows(self):
        """The program's viewable top-level windows: the main one, a menu, a box."""
        return self.xdotool("search", "--onlyvisible", "--pid", str(self.app.pid)).stdout.split()

    def hide(self, until_hidden=True):
        """«Программа» → «Спрятать» with the keys, as a user hides it: Alt
        takes the menu bar to its first menu, «Программа», Down opens it on
        its first item, «Спрятать», and Return chooses that. Only keys of the
        server's (US) keymap: xdotool types any other by remapping a key for
        a moment, which the program may read after the mapping is back.
        (Alt+П would not do anyway: «Приложения» shares the mnemonic, and Qt
        goes round the two on each press.)"""
        window = self.main_window()
        if window is None:
            raise Failure("no window to hide")
        self.xdotool("mousemove", "--window", window, "60", "60")
        if self.managed:
            self.xdotool("windowactivate", "--sync", window)
        else:
            self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "alt", "Down")
        wait_until(lambda: len(self.visible_windows()) >= 2, 10, "the menu «Программа»")
        self.xdotool("key", "Return")
        if until_hidden:
            wait_until(lambda: self.main_window() is None, 10, "the window to hide")

    # --- panel side ------------------------------------------------------
    def items(self):
        watcher = self.bus.get_object(WATCHER, "/StatusNotifierWatcher")
        return list(watcher.Get(WATCHER, "RegisteredStatusNotifierItems", dbus_interface=dbus.PROPERTIES_IFACE))

    def wait_item(self):
        items = wait_until(self.items, 10, "the item to register")
        if len(items) != 1:
            raise Failure("items: %r" % items)
        name, _, path = items[0].partition("/")
        return name, "/" + path

    def wait_no_item(self):
        wait_until(lambda: not self.items(), 10, "the item to go")

    def item_property(self, item, name):
        return self.bus.get_object(*item).Get(ITEM, name, dbus_interface=dbus.PROPERTIES_IFACE)

    def activate(self, item, times=1):
        """Activate(x, y) as a host sends it on a click; with times=2 the two
        go out back to back, the second before the first is answered."""
        for _ in range(times):
            call = dbus.lowlevel.MethodCallMessage(item[0], item[1], ITEM, "Activate")
            call.append(dbus.Int32(10), dbus.Int32(10), signature="ii")
            call.set_no_reply(True)
            self.bus.send_message(call)
        self.bus.flush()

    def menu(self, item):
        path = self.item_property(item, "Menu")
        return self.bus.get_object(item[0], path)

    def menu_entries(self, menu):
        menu.AboutToShow(dbus.Int32(0), dbus_interface=DBUSMENU)
        _, layout = menu.GetLayout(dbus.Int32(0), dbus.Int32(-1), dbus.Array([], signature="s"),
                                   dbus_interface=DBUSMENU)
        entries = []
        for child in layout[2]:
            child_id, props, _ = child
            entries.append((int(child_id), str(props.get("type", "standard")), str(props.get("label", "")),
                            bool(props.get("enabled", True)), bool(props.get("visible", True))))
        return entries

    def click_menu_entry(self, item, label):
        menu = self.menu(item)
        entries = self.menu_entries(menu)
        ids = [e[0] for e in entries if e[2].replace("_", "") == label and e[3] and e[4]]
        if len(ids) != 1:
            raise Failure("no enabled entry %r in %r" % (label, entries))
        menu.Event(dbus.Int32(ids[0]), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                   dbus_interface=DBUSMENU, signature="isvu")

    def comes_back(self, what):
        wait_until(self.main_window, 10, "the window back (%s)" % what)
        self.wait_no_item()
        self.ok("%s brings the window back and the item goes" % what)

    def one_window_stays(self, what):
        # No box of the program's: its only viewable window stays the main one.
        if not holds_for(lambda: self.main_window() is not None and len(self.visible_windows()) == 1, 1.5):
            raise Failure("%s: windows %r" % (what, self.visible_windows()))
        self.ok("%s: no box, the window stays back" % what)


def host_first(run):
    run.start_panel()
    run.start_program()
    run.hide()
    item = run.wait_item()
    run.ok("hidden: the item registers as %s%s" % item)

    tip = run.item_property(item, "ToolTip")
    if "Hs" not in (str(tip[2]), str(tip[3])):
        raise Failure("tooltip %r" % (tip,))
    pixmaps = run.item_property(item, "IconPixmap")
    name = str(run.item_property(item, "IconName"))
    if not name and not any(int(w) > 0 and int(h) > 0 and len(data) == 4 * int(w) * int(h) for w, h, data in pixmaps):
        raise Failure("no icon: name %r, %d pixmaps" % (name, len(pixmaps)))
    menu_path = str(run.item_property(item, "Menu"))
    if not menu_path or menu_path == "/":
        raise Failure("no menu on the item: %r" % menu_path)
    run.ok("the item: tooltip %r, icon %s, menu %s" % (str(tip[2]) or str(tip[3]),
                                                       "named " + name if name else "%d pixmaps" % len(pixmaps),
                                                       menu_path))

    run.activate(item)
    run.comes_back("Activate")
    run.one_window_stays("one Activate")

    run.hide()
    item = run.wait_item()
    run.activate(item, times=2)
    run.comes_back("a double Activate")
    run.one_window_stays("the second Activate")

    run.hide()
    item = run.wait_item()
    entries = run.menu_entries(run.menu(item))
    kinds = [(e[1], e[2].replace("_", "")) for e in entries]
    if kinds != [("standard", "Восстановить"), ("separator", ""), ("standard", "Выход")]:
        raise Failure("menu entries %r" % (entries,))
    run.ok("the exported menu: Восстановить, separator, Выход")
    run.click_menu_entry(item, "Восстановить")
    run.comes_back("«Восстановить» from the menu")

    run.hide()
    item = run.wait_item()
    run.click_menu_entry(item, "Выход")
    try:
        code = run.app.wait(10)
    except subprocess.TimeoutExpired:
        raise Failure("«Выход» did not end the program")
    if code != 0:
        raise Failure("exit code %d" % code)
    run.wait_no_item()
    run.ok("«Выход» from the menu ends the program with 0 and the item goes")


def panel_later(run):
    run.bus = dbus.SessionBus()
    run.start_program()
    run.start_panel()
    run.hide()
    item = run.wait_item()
    run.ok("a panel started after the program gets the item %s%s" % item)
    run.activate(item)
    run.comes_back("Activate")


def no_tray_first(run):
    run.bus = dbus.SessionBus()
    run.start_program()
    main = run.main_window()

    # No notification area at all: a box over the window says so, and after
    # OK the window is still there, not hidden; a second start finds it.
    run.hide(until_hidden=False)
    box = wait_until(lambda: [w for w in run.visible_windows() if w != main], 10, "the box about the icon")
    run.xdotool("windowfocus", "--sync", box[0])
    run.xdotool("key", "Return")
    wait_until(lambda: run.visible_windows() == [main], 10, "the box to close and the window to stay")
    run.ok("no notification area: a box, and the window stays")
    second = subprocess.run([run.program], env=run.env, timeout=30)
    if second.returncode != 0:
        raise Failure("the second start ended with %d" % second.returncode)
    wait_until(lambda: run.visible_windows() == [main], 10, "one window after the second start")
    run.ok("a second start finds it")

    # A panel that starts now still gets the icon.
    run.start_panel()
    run.hide()
    item = run.wait_item()
    run.ok("a panel started after a hide with none gets the item %s%s" % item)
    run.activate(item)
    run.comes_back("Activate")
    run.one_window_stays("Activate")


def main():
    program, display, scenario = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    openbox = sys.argv[4:] == ["openbox"]
    scenarios = {"host-first": host_first, "panel-later": panel_later, "no-tray-first": no_tray_first}
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        print("run it under dbus-run-session", file=sys.stderr)
        return 2
    # A ctest time-out or ^C still ends the processes started here.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    run = Run(program, display)
    try:
        run.start_x()
        if openbox:
            run.start_openbox()
        scenarios[scenario](run)
    except Failure as failure:
        print("FAIL: %s" % failure, flush=True)
        print("panel: %r" % run.watcher_lines, flush=True)
        return 1
    finally:
        run.stop()
    print("%s: %d passed, 0 failed" % (scenario, run.passed), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
