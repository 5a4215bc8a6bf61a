#!/usr/bin/python3
"""A monkey: random real input (xdotool: keys, text, clicks, wheel) to the real
program for a set time, on the X display it is started on (tools/soak.sh gives
it Xvfb, openbox and trayer). Seeded: the same seed makes the same choices.

All the time it checks that
  - the program answers: its main window answers a _NET_WM_PING (handled on
    the program's main thread, as desktops ask whether a program hangs)
    within 2 s, whether the window is shown or hidden;
  - a hidden window can always be brought back (a double-click on its icon,
    its icon menu's «Восстановить», or a second start, which must exit 0);
  - no sanitizer report appears in the program's output;
  - it does not end except by the user's «Выход» (exit code 0; it is then
    started again and the run goes on);
and that the resident size of each run of the program that lasted ten
minutes grew by no more than 5 MB after its first minute (a random «Выход»
ends a run; the program is then started again; shorter runs are reported).
With --memory the monkey spares the ways out, so that one run lasts the whole
time: no Alt or F10 of its own (the menus are still opened by its scripted
commands, which choose known items) and no clicks on the menu bar and the
toolbar (whose first button is «Выход»).

Usage: soak.py PROGRAM [--minutes M] [--seed S] [--work DIR] [--memory]
Prints the seed first, then the figures; exits 1 on a fault.
"""

import argparse
import collections
import os
import random
import select
import subprocess
import sys
import time

from Xlib import X, Xatom, display as xdisplay, error as xerror, protocol

TITLE = "Расчет свойств воды и пара на линии насыщения"
PING_DEADLINE = 2.0
BACK_DEADLINE = 15.0
MEMORY_GROWTH_LIMIT_KB = 5 * 1024
MEMORY_JUDGED_AFTER_S = 9.5 * 60
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer", "SUMMARY: UndefinedBehavior")

# The menu bar and the toolbar, from the top of the window (scale 1).
BARS_HEIGHT = 52
TEXT_POOL = "0123456789.,-+eE  абв/%"
KEYS = ["Tab", "shift+Tab", "Return", "KP_Enter", "Escape", "Up", "Down", "Left", "Right", "Home", "End",
        "BackSpace", "Delete", "space", "F1", "Alt_L", "F10", "ctrl+a", "ctrl+z", "ctrl+v", "Caps_Lock", "Num_Lock"]


class Fault(Exception):
    pass


class Desktop:
    """What the X server says, on a connection of the monkey's own."""

    def __init__(self):
        self.d = xdisplay.Display()
        self.root = self.d.screen().root
        # Replies to pings are sent to the root window for its structure listeners.
        self.root.change_attributes(event_mask=X.StructureNotifyMask)
        self.wm_protocols = self.d.intern_atom("WM_PROTOCOLS")
        self.ping_atom = self.d.intern_atom("_NET_WM_PING")
        self.pid_atom = self.d.intern_atom("_NET_WM_PID")
        self.name_atom = self.d.intern_atom("_NET_WM_NAME")
        self.utf8_atom = self.d.intern_atom("UTF8_STRING")
        self.serial = 0

    def windows_of(self, pid):
        """The program's client windows: (id, viewable, transient, geometry)."""
        found = []

        def walk(window):
            try:
                tree = window.query_tree()
            except xerror.XError:
                return
            for child in tree.children:
                try:
                    prop = child.get_full_property(self.pid_atom, Xatom.CARDINAL)
                    if prop is not None and prop.value and prop.value[0] == pid:
                        attrs = child.get_attributes()
                        transient = child.get_wm_transient_for() is not None
                        geo = child.get_geometry()
                        at = child.translate_coords(self.root, 0, 0)
                        title = child.get_full_property(self.name_atom, self.utf8_atom)
                        name = bytes(title.value).decode("utf-8", "replace") if title is not None else ""
                        found.append({"id": child.id, "viewable": attrs.map_state == X.IsViewable,
                                      "transient": transient, "override": bool(attrs.override_redirect),
                                      "x": -at.x, "y": -at.y, "w": geo.width, "h": geo.height,
                                      "name": name})
                    else:
                        walk(child)
                except xerror.XError:
                    continue  # gone meanwhile

        walk(self.root)
        return found

    def states(self, window_id):
        """WM_STATE and _NET_WM_STATE, as text, for a fault's report."""
        window = self.d.create_resource_object("window", window_id)
        names = []
        try:
            wm_state = window.get_full_property(self.d.intern_atom("WM_STATE"), X.AnyPropertyType)
            names.append("WM_STATE " + ({0: "withdrawn", 1: "normal", 3: "iconic"}.get(wm_state.value[0], "?")
                                        if wm_state is not None else "none"))
            net = window.get_full_property(self.d.intern_atom("_NET_WM_STATE"), Xatom.ATOM)
            names += [self.d.get_atom_name(a) for a in (net.value if net is not None else [])]
        except xerror.XError:
            names.append("gone")
        return " ".join(names)

    def ping(self, window_id):
        """Seconds until the window's client answered a ping, or None."""
        self.serial += 1
        serial = self.serial
        window = self.d.create_resource_object("window", window_id)
        event = protocol.event.ClientMessage(window=window, client_type=self.wm_protocols,
                                             data=(32, [self.ping_atom, serial, window_id, 0, 0]))
        start = time.monotonic()
        try:
            window.send_event(event, event_mask=0)
            self.d.flush()
        except xerror.XError:
            return None
        while True:
            while self.d.pending_events():
                e = self.d.next_event()
                if (e.type == X.ClientMessage and e.client_type == self.wm_protocols
                        and e.data[1][0] == self.ping_atom and e.data[1][1] == serial):
                    return time.monotonic() - start
            left = PING_DEADLINE - (time.monotonic() - start)
            if left <= 0:
                return None
            select.select([self.d.fileno()], [], [], left)


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)


def menu_by_keys(*keys):
    """A command of the menu bar by keys: whatever is open closed, Alt takes
    the menu bar on its first menu, then the keys go to it."""
    xdotool("key", "Escape", "Escape")
    xdotool("key", "Alt_L")
    xdotool("key", *keys)


def memory_kb(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


class Monkey:
    def __init__(self, program, seed, work, spare_exit=False):
        self.program = program
        self.spare_exit = spare_exit
        self.keys = [k for k in KEYS if not (spare_exit and k in ("Alt_L", "F10"))]
        self.rng = random.Random(seed)
        self.work = work
        self.desk = Desktop()
        self.counts = {}
        self.restarts = 0
        self.pings = 0
        self.slowest_ping = 0.0
        self.backs = 0
        self.log_path = os.path.join(work, "program.log")
        self.log = open(self.log_path, "ab")
        # The calculator command starts this stand-in, found first on PATH.
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir, exist_ok=True)
        self.calculator_log = os.path.join(work, "calculator.log")
        stand_in = os.path.join(bin_dir, "gnome-calculator")
        with open(stand_in, "w") as out:
            out.write(f"#!/bin/sh\necho started >> '{self.calculator_log}'\n")
        os.chmod(stand_in, 0o755)
        self.env = dict(os.environ, PATH=bin_dir + ":" + os.environ["PATH"])
        self.process = None
        # Resident size of each run of the program: [seconds it ran, kB after
        # its first minute, kB last seen, what each minute saw].
        self.lifetimes = []
        # The last actions, printed with a fault.
        self.trace = collections.deque(maxlen=30)
        self.started_at = time.monotonic()
        self.start()

    def count(self, kind):
        self.counts[kind] = self.counts.get(kind, 0) + 1
        self.trace.append(f"{time.monotonic() - self.started_at:7.2f} {kind}")

    def start(self):
        self.process = subprocess.Popen([self.program], stdout=self.log, stderr=self.log, env=self.env)
        self.started_at = time.monotonic()
        self.lifetimes.append([0.0, None, None, []])
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.main_window() is not None and self.main_window()["viewable"]:
                return
            time.sleep(0.1)
        raise Fault("the program showed no window within 30 s")

    def windows(self):
        return self.desk.windows_of(self.process.pid)

    def main_window(self):
        mains = [w for w in self.windows() if not w["transient"] and not w["override"] and w["name"] == TITLE
                 and w["w"] > 200]
        return mains[0] if mains else None

    def boxes(self):
        return [w for w in self.windows() if w["transient"] and w["viewable"]]

    def tray_icon(self):
        # The icon: the program's small viewable window embedded in the tray.
        icons = [w for w in self.windows() if w["viewable"] and 8 <= w["w"] <= 64 and 8 <= w["h"] <= 64
                 and not w["transient"]]
        return icons[0] if icons else None

    def note_memory(self):
        """Notes the running program's resident size (every second)."""
        try:
            kb = memory_kb(self.process.pid, "VmRSS")
        except OSError:
            return  # ended meanwhile
        life = self.lifetimes[-1]
        life[0] = time.monotonic() - self.started_at
        if life[1] is None and life[0] >= 60:
            life[1] = kb
        if life[1] is not None:
            life[2] = kb
        if life[0] >= 60 * (len(life[3]) + 1):
            life[3].append(f"{kb}" + "".join(f"/{memory_kb(self.process.pid, k)}" for k in ("RssAnon", "RssFile")))

    def check_alive(self):
        code = self.process.poll()
        if code is None:
            return
        self.scan_log()
        if code != 0:
            raise Fault(f"the program ended with {code}")
        self.restarts += 1  # «Выход», chosen by a random click or key
        self.start()

    def scan_log(self):
        with open(self.log_path, errors="replace") as log:
            text = log.read()
        for mark in SANITIZER_MARKS:
            if mark in text:
                at = text.index(mark)
                raise Fault("a sanitizer report:\n" + text[max(0, at - 200):at + 3000])

    def check_answers(self):
        window = self.main_window()
        if window is None:
            # «Выход» destroys the window a moment before the process ends; and
            # a window the manager is taking out of its frame (hide) is in
            # neither the frame's nor the root's list for a moment.
            deadline = time.monotonic() + 10
            while window is None and self.process.poll() is None and time.monotonic() < deadline:
                time.sleep(0.1)
                window = self.main_window()
            if self.process.poll() is not None:
                self.check_alive()
                return
            if window is None:
                raise Fault("the program runs with no main window")
        took = self.desk.ping(window["id"])
        self.pings += 1
        if took is None:
            self.check_alive()
            raise Fault(f"the program did not answer a ping within {PING_DEADLINE} s")
        self.slowest_ping = max(self.slowest_ping, took)

    # --- actions ---------------------------------------------------------------

    def point_in(self, window, spared_top=0):
        return (window["x"] + self.rng.randrange(max(1, window["w"])),
                window["y"] + spared_top + self.rng.randrange(max(1, window["h"] - spared_top)))

    def act(self):
        boxes = self.boxes()
        main = self.main_window()
        if boxes and self.rng.random() < 0.7:
            return self.answer_box(boxes[0])
        if main is not None and not main["viewable"]:
            return self.bring_back()
        choice = self.rng.choices(
            ["text", "key", "click", "right", "double", "wheel", "hide", "second", "calculator", "about", "view"],
            [20, 30, 25, 3, 4, 5, 2, 2, 1, 1, 1])[0]
        self.count(choice)
        if choice == "text":
            text = "".join(self.rng.choice(TEXT_POOL) for _ in range(self.rng.randint(1, 8)))
            self.trace[-1] += " " + repr(text)
            xdotool("type", "--delay", 15, text)
        elif choice == "key":
            key = self.rng.choice(self.keys)
            self.trace[-1] += " " + key
            xdotool("key", key)
        elif choice in ("click", "right", "double", "wheel") and main is not None:
            x, y = self.point_in(main, BARS_HEIGHT if self.spare_exit else 0)
            xdotool("mousemove", x, y)
            if choice == "click":
                xdotool("click", 1)
            elif choice == "right":
                xdotool("click", 3)
            elif choice == "double":
                xdotool("click", "--repeat", 2, "--delay", 80, 1)
            else:
                xdotool("click", "--repeat", self.rng.randint(1, 4), self.rng.choice((4, 5)))
        elif choice == "hide":
            # «Программа → Спрятать»: Down opens the first menu on its first item.
            menu_by_keys("Down", "Return")
        elif choice == "second":
            self.second_start()
        elif choice == "calculator":
            # «Приложения → Калькулятор»: the third menu of the bar.
            menu_by_keys("Right", "Right", "Down", "Return")
        elif choice == "about":
            # «? → О программе...»: the fourth menu.
            menu_by_keys("Right", "Right", "Right", "Down", "Return")
        elif choice == "view":
            # «Вид → Строка состояния» or «Панель инструментов»: each turns a bar off or on.
            menu_by_keys("Right", "Down", *(["Down"] if self.rng.random() < 0.5 else []), "Return")

    def answer_box(self, box):
        how = self.rng.choice(["Return", "Escape", "space", "click"])
        self.count("box " + how)
        if how == "click":
            x, y = self.point_in(box)
            xdotool("mousemove", x, y)
            xdotool("click", 1)
        else:
            xdotool("key", how)

    def second_start(self):
        second = subprocess.run([self.program], stdout=self.log, stderr=self.log, env=self.env, timeout=30)
        if second.returncode != 0:
            raise Fault(f"a second start ended with {second.returncode}")

    def came_back(self):
        """Waits for the main window to be shown again, or for a box of its
        own to come first (its answer is the next action)."""
        deadline = time.monotonic() + BACK_DEADLINE
        while time.monotonic() < deadline:
            main = self.main_window()
            if main is not None and main["viewable"]:
                self.backs += 1
                return True
            if self.boxes():
                return True
            self.check_alive()
            time.sleep(0.1)
        return False

    def bring_back(self):
        way = self.rng.choice(["double-click", "menu", "second start"])
        icon = self.tray_icon()
        if icon is None and way != "second start":
            way = "second start"  # no icon: no notification area took it
        self.count("back by " + way)
        if way == "double-click":
            xdotool("mousemove", icon["x"] + icon["w"] // 2, icon["y"] + icon["h"] // 2)
            xdotool("click", "--repeat", 2, "--delay", 80, 1)
        elif way == "menu":
            xdotool("mousemove", icon["x"] + icon["w"] // 2, icon["y"] + icon["h"] // 2)
            xdotool("click", 3)
            xdotool("key", "Down", "Return")  # the first item, «Восстановить»
        else:
            self.second_start()
        if self.came_back():
            return
        if way != "second start":
            # The icon's menu may have been closed by a key in between: a second
            # start must bring the window back all the same.
            self.count("back by second start")
            self.second_start()
            if self.came_back():
                return
        shown = "; ".join(f"{w['name'] or '(untitled)'} {w['w']}x{w['h']}+{w['x']}+{w['y']}"
                          f"{' viewable' if w['viewable'] else ''}{' transient' if w['transient'] else ''}"
                          f" {self.desk.states(w['id'])}" for w in self.windows())
        raise Fault(f"the hidden window did not come back ({way}, then a second start); its windows: {shown}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--minutes", type=float, default=2)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--work", default=None)
    parser.add_argument("--memory", action="store_true", help="spare the ways out: one run for the whole time")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 31)
    print(f"soak: seed {seed} (replay: --seed {seed}), {args.minutes} min"
          + (", sparing the ways out" if args.memory else ""), flush=True)
    work = args.work or os.environ.get("XDG_RUNTIME_DIR") or "/tmp"
    monkey = None
    events = 0
    try:
        monkey = Monkey(os.path.abspath(args.program), seed, work, spare_exit=args.memory)
        start = time.monotonic()
        last_ping = 0.0
        while time.monotonic() - start < args.minutes * 60:
            monkey.act()
            events += 1
            monkey.check_alive()
            if time.monotonic() - last_ping >= 1.0:
                monkey.check_answers()
                monkey.scan_log()
                monkey.note_memory()
                last_ping = time.monotonic()
        # Settled: boxes answered, the window back, then the last checks.
        for _ in range(20):
            if monkey.boxes():
                xdotool("key", "Escape")
                time.sleep(0.2)
                continue
            main = monkey.main_window()
            if main is not None and not main["viewable"]:
                monkey.bring_back()
                continue
            break
        monkey.check_alive()
        monkey.check_answers()
        monkey.scan_log()
        monkey.note_memory()
        fault = None
    except Fault as f:
        fault = str(f)
    except subprocess.TimeoutExpired as t:
        fault = f"timed out: {t}"
    finally:
        if monkey is not None and monkey.process.poll() is None:
            monkey.process.terminate()
            try:
                monkey.process.wait(10)
            except subprocess.TimeoutExpired:
                monkey.process.kill()
    if monkey is not None:
        print(f"soak: {events} actions; " + ", ".join(f"{k} {v}" for k, v in sorted(monkey.counts.items())))
        print(f"soak: {monkey.pings} pings answered (slowest {monkey.slowest_ping:.3f} s), "
              f"{monkey.backs} times back from hiding, {monkey.restarts} restarts after «Выход»")
        if os.path.exists(monkey.calculator_log):
            with open(monkey.calculator_log) as log:
                print(f"soak: the calculator stand-in was started {len(log.readlines())} times")
    if monkey is not None:
        # Each run of the program that lasted ten minutes (less a little): its
        # resident size at the end within 5 MB of that after its first minute.
        # Shorter runs are only reported: the sanitizers' quarantine of freed
        # memory still fills in the first minutes.
        for ran, first, last, by_minute in monkey.lifetimes:
            if first is None or last is None or ran < 120:
                continue
            judged = ran >= MEMORY_JUDGED_AFTER_S
            print(f"soak: a run of {ran / 60:.1f} min: resident memory {first} kB after its first minute, "
                  f"{last} kB at its end" + ("" if judged else " (not judged: under 9.5 min)")
                  + f"; minute by minute (kB, resident/anonymous/file-backed): {' '.join(map(str, by_minute))}")
            if judged and fault is None and last - first > MEMORY_GROWTH_LIMIT_KB:
                fault = f"resident memory grew by {last - first} kB (more than {MEMORY_GROWTH_LIMIT_KB} kB)"
    if fault:
        print(f"soak: FAULT (seed {seed}): {fault}")
        if monkey is not None:
            print("soak: the last actions (seconds since the program started):\n  " + "\n  ".join(monkey.trace))
        return 1
    print("soak: no fault")
    return 0


if __name__ == "__main__":
    sys.exit(main())
