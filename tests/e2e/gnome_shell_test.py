#!/usr/bin/python3
"""The real program under GNOME Shell (43 on Debian 12, 48 on Debian 13): a
headless Wayland session of its own (no X server, no Xwayland), run by
gnome_shell_test.sh inside a private D-Bus session with its own HOME and XDG
directories.

Usage: gnome_shell_test.py PROGRAM DESKTOP_FILE UNIT_SHIM WORK_DIR [x11]

With x11 the shell runs Xwayland and the program runs on it (Qt's xcb
platform, as a user who sets QT_QPA_PLATFORM=xcb has it), every start of it
there, the shell's launches too; the other clients stay on Wayland. The
cases are then minimised, covered and terminal: with no startup token and no
act of the user's since the window had the focus (no token), an X11
activation request is the user's as far as mutter can tell, and it grants it.

The shell's window list (through org.gnome.Shell.Eval, --unsafe-mode) tells
what the user sees of a window: minimised or not, focused, stacking, on the
screen. Keys are real input through the compositor (mutter's RemoteDesktop
virtual keyboard); the widgets are found through
AT-SPI. A second start goes through the shell's own launcher (Shell.App's
open_new_window on a key), from a copy of the program's desktop entry.

Cases, on one first instance in this order (in x11 mode the first three):
  minimised   Super+H minimises the window; a launch from the shell brings it
              back: shown, not minimised, focused.
  covered     a window of another client (weston-flower) is over it and has
              the focus; a launch brings the program's window to the front,
              focused.
  terminal    a terminal's window (gtk_terminal.py) is over the program's and
              has the focus; the program's name and Return typed there start
              it with no token: it exits 0, leaves one window, which asks for
              attention (the shell says the window is ready) and does not
              take the focus.
  no token    covered as above; a start with no startup token exits 0,
              leaves one window, which asks for attention and does not take
              the focus; the shell says the window is ready.
  hide        with no notification area, «Спрятать» (the menu by keys)
              shows «Ошибка добавления пиктограммы!»; Return ends the box;
              the window is then shown, not minimised and focused.
"""

import gettext
import json
import os
import re
import signal
import subprocess
import sys
import time

import dbus
import pyatspi

import atspi_util as at
from atspi_util import check, find, wait_for

APP_ID = "io.github.parovik.Parovik"
SOCKET = "wl-gnome-e2e"
HIDE_ERROR = "Ошибка добавления пиктограммы!"
TERMINAL = "Терминал"
KEY = {"1": 0x0031, "Return": 0xFF0D, "Down": 0xFF54, "Alt_L": 0xFFE9, "Super_L": 0xFFEB, "h": 0x0068}

program, desktop_file, unit_shim, work = (os.path.abspath(a) for a in sys.argv[1:5])
ON_X11 = sys.argv[5:6] == ["x11"]
x_display = {}  # DISPLAY and XAUTHORITY of the shell's Xwayland, in x11 mode
IBUS_UNIT = "org.freedesktop.IBus.session.GNOME.service"
processes = []


def log(what):
    print("  " + what, flush=True)


def spawn(args, log_name, **kw):
    with open(os.path.join(work, log_name), "w") as out:
        process = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT, **kw)
    processes.append(process)
    return process


def client_env(**extra):
    """A Wayland client's environment: the shell's socket, no X display."""
    env = dict(os.environ, WAYLAND_DISPLAY=SOCKET, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **extra)
    for name in ("DISPLAY", "QT_QPA_PLATFORM", "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN", "NO_AT_BRIDGE"):
        env.pop(name, None)
    return env


def shell_major():
    """The shell's major version (43, 48...)."""
    out = subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True).stdout
    digits = "".join(c if c.isdigit() or c == "." else " " for c in out).split()
    return int(digits[0].split(".")[0]) if digits else 0


def program_env():
    """The program's environment: Wayland, or in x11 mode Xwayland."""
    return dict(client_env(), QT_QPA_PLATFORM="xcb", **x_display) if ON_X11 else client_env()


# --- the shell ---------------------------------------------------------------

bus = dbus.SessionBus()


def shell_eval(script):
    """Runs JavaScript in the shell; answers its JSON result decoded. The
    script runs in the scope of the shell's D-Bus service, which has the
    shell's Main, Gio, GLib, Meta and Shell at hand in GNOME 43 (where
    imports.ui.main also works) and in GNOME 48 (whose modules have no
    imports.ui)."""
    shell = bus.get_object("org.gnome.Shell", "/org/gnome/Shell")
    ok, result = shell.Eval(script, dbus_interface="org.gnome.Shell")
    if not ok:
        raise RuntimeError(f"Eval failed: {result}")
    return json.loads(result) if result else None


# Each window as the shell has it, in stacking order (bottom first).
WINDOWS_JS = """
(() => {
  const display = global.display;
  const workspace = global.workspace_manager.get_active_workspace();
  const screen = global.display.get_monitor_geometry(0);
  const windows = display.sort_windows_by_stacking(global.get_window_actors().map(a => a.meta_window));
  return windows.map(w => {
    const r = w.get_frame_rect();
    const actor = w.get_compositor_private();
    return {
      pid: w.get_pid(), title: w.get_title(), appId: w.get_wm_class(), type: w.get_window_type(),
      minimized: w.minimized, focused: display.focus_window === w, attention: w.demands_attention,
      urgent: w.urgent, transient: !!w.get_transient_for(),
      showing: w.showing_on_its_workspace() && w.located_on_workspace(workspace) && !!actor && actor.visible,
      onScreen: r.width > 0 && r.height > 0 && r.x >= screen.x && r.y >= screen.y &&
        r.x + r.width <= screen.x + screen.width && r.y + r.height <= screen.y + screen.height,
      x: r.x, y: r.y, width: r.width, height: r.height,
    };
  });
})()
"""


def windows():
    return shell_eval(WINDOWS_JS)


def program_windows(pid):
    return [w for w in windows() if w["pid"] == pid]


def main_window(pid):
    found = [w for w in program_windows(pid) if w["title"] == at.TITLE and not w["transient"]]
    return found[0] if len(found) == 1 else None


def boxes(pid):
    """The program's windows over its main window (its message boxes)."""
    return [w for w in program_windows(pid) if w["transient"]]


def window_of(title):
    found = [w for w in windows() if w["title"] == title]
    return found[0] if found else None


def on_top(window):
    """True if window is the topmost of the windows the user sees."""
    shown = [w for w in windows() if w["showing"] and w["type"] == 0]
    return bool(shown) and shown[-1]["pid"] == window["pid"] and shown[-1]["title"] == window["title"]


def notifications():
    """The message tray's notifications, as [source, title, body] (the body
    is bannerBodyText in GNOME 43, body in GNOME 48)."""
    return shell_eval("""[].concat(...Main.messageTray.getSources().map(
        s => s.notifications.map(n => [s.title, n.title, n.body ?? n.bannerBodyText ?? ''])))""")


def ready_notice():
    """What the shell says of a window that asks for attention, in the
    shell's own words (its translation differs between releases)."""
    return gettext.translation("gnome-shell", fallback=True).gettext("“%s” is ready") % at.TITLE


def start_shell():
    # The shell's own accessibility stays off (NO_AT_BRIDGE): its bridge
    # calls the registry synchronously while it starts, and the registry,
    # starting too, may call back into the shell; each then waits for the
    # other until the calls time out. The programs' accessibility bus is
    # started before them.
    # The shell forks ibus-daemon itself, with JavaScript run in the child
    # before exec that now and then deadlocks there, unless it runs as a unit
    # of the user's service manager and that manager has IBus's unit, as in a
    # real GNOME session: a shim makes the shell take itself for such a unit,
    # and a stand-in for the manager answers that IBus's unit is there.
    stub = spawn([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "systemd_stub.py"),
                  IBUS_UNIT], "systemd-stub.log")
    if not wait_for(lambda: bus.name_has_owner("org.freedesktop.systemd1") or stub.poll() is not None, 10) \
            or stub.poll() is not None:
        raise RuntimeError("the service manager's stand-in did not start")
    # A group of its own: whatever it forked ends with it.
    x11 = [] if ON_X11 else ["--no-x11"]
    spawn(["gnome-shell", "--wayland", "--headless", *x11, "--unsafe-mode", "--virtual-monitor", "1280x800",
           f"--wayland-display={SOCKET}"], "gnome-shell.log",
          env=dict(os.environ, XDG_SESSION_TYPE="wayland", NO_AT_BRIDGE="1", LD_PRELOAD=unit_shim), start_new_session=True)

    def ready():
        return shell_eval("!Main.layoutManager._startingUp")

    if not wait_for(ready, 60):
        raise RuntimeError("the shell did not start")
    if ON_X11:
        x_display["DISPLAY"] = wait_for(lambda: shell_eval("GLib.getenv('DISPLAY')"), 20)
        x_display["XAUTHORITY"] = shell_eval("GLib.getenv('XAUTHORITY')") or ""
        if not x_display["DISPLAY"]:
            raise RuntimeError("the shell has no Xwayland display")
    # No animations: each change is then done when the shell says so. The
    # overview the shell opens once it has started goes, as it does on a
    # user's first key.
    shell_eval("""(() => {
        new Gio.Settings({schema_id: 'org.gnome.desktop.interface'}).set_boolean('enable-animations', false);
        return true; })()""")

    def overview_closed():
        return shell_eval("""(() => {
            const overview = Main.overview;
            if (overview.visible && !overview.animationInProgress)
                overview.hide();
            return !overview.visible; })()""")

    if not wait_for(overview_closed, 10):
        raise RuntimeError("the overview did not close")


# --- real input through the compositor -----------------------------------------


class Input:
    """Mutter's RemoteDesktop session: a virtual keyboard. (Its virtual
    pointer's button, sent right after a motion into a window, now and then
    reaches neither the window nor the shell; the hide goes by the keys.)"""

    def __init__(self):
        desktop = bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
        path = desktop.CreateSession(dbus_interface="org.gnome.Mutter.RemoteDesktop")
        self.session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                                      "org.gnome.Mutter.RemoteDesktop.Session")
        self.session.Start()

    def key(self, *names):
        """Presses the keys in order and releases them in reverse (a chord)."""
        for name in names:
            self.session.NotifyKeyboardKeysym(dbus.UInt32(KEY[name]), True)
        for name in reversed(names):
            self.session.NotifyKeyboardKeysym(dbus.UInt32(KEY[name]), False)

    def stop(self):
        self.session.Stop()


# --- the program ---------------------------------------------------------------


def launch_from_shell(keys):
    """A start as the shell's launcher makes it, on a key the user presses
    (Super+1, here bound to the program's «new window», as a Ctrl+click on
    its icon in the dash asks): the launch takes the key's time, and so the
    startup token the shell hands the program is newer than any other input.
    Answers what the started process was handed and its exit code (None if it
    did not end)."""
    for name in ("launch.env", "launch.code"):
        if os.path.exists(os.path.join(work, name)):
            os.remove(os.path.join(work, name))
    keys.key("Super_L", "1")
    code = wait_for(lambda: open(os.path.join(work, "launch.code")).read().strip(), 30)
    with open(os.path.join(work, "launch.env")) as env:
        handed = dict(line.rstrip("\n").split("=", 1) for line in env if "=" in line)
    return handed, int(code) if code else None


def bind_launch_key():
    shell_eval(f"""(() => {{
        Main.wm.setCustomKeybindingHandler('switch-to-application-1',
            Shell.ActionMode.NORMAL, () => Shell.AppSystem.get_default().lookup_app('{APP_ID}.desktop')
                .open_new_window(-1));
        return true; }})()""")


def state(pid):
    w = main_window(pid)
    if w is None:
        return "no single main window"
    return ", ".join(f"{k}={w[k]}" for k in ("minimized", "showing", "onScreen", "focused", "attention", "urgent"))


def is_front(pid):
    """Shown, not minimised, on the screen, focused and on top."""
    w = main_window(pid)
    return w is not None and w["showing"] and not w["minimized"] and w["onScreen"] and w["focused"] and on_top(w)


def bring_front(pid):
    """Each case starts from the window in front, focused: if the one before
    left it otherwise, the shell activates it, as a click on it in the
    overview does."""
    if is_front(pid):
        return
    shell_eval(f"""(() => {{
        const w = global.get_window_actors().map(a => a.meta_window)
            .find(w => w.get_pid() === {pid} && w.get_title() === '{at.TITLE}');
        w.activate(global.get_current_time());
        return true; }})()""")
    if not wait_for(lambda: is_front(pid), 10):
        raise RuntimeError(f"the shell did not bring the window to the front ({state(pid)})")


def cover(pid):
    """Starts a window of another client over the program's, with the focus."""
    flower = spawn(["weston-flower"], "flower.log", env=client_env())
    if not wait_for(lambda: (window_of("Flower") or {}).get("focused"), 20):
        raise RuntimeError("weston-flower's window did not get the focus")
    target = main_window(pid)
    shell_eval(f"""(() => {{
        const w = global.get_window_actors().map(a => a.meta_window).find(w => w.get_title() === 'Flower');
        w.move_frame(true, {target['x'] + 40}, {target['y'] + 40});
        return true; }})()""")
    covered = wait_for(lambda: window_of("Flower")["x"] == target["x"] + 40 and on_top(window_of("Flower")), 10)
    program_window = main_window(pid)
    check(bool(covered) and not program_window["focused"],
          f"weston-flower's window is over the program's, with the focus ({state(pid)})")
    return flower


def uncover(flower):
    flower.terminate()
    flower.wait(10)
    wait_for(lambda: window_of("Flower") is None, 10)


def case_minimised(pid, keys):
    bring_front(pid)
    keys.key("Super_L", "h")
    minimised = wait_for(lambda: main_window(pid)["minimized"], 10)
    check(bool(minimised), f"Super+H minimises the window ({state(pid)})")
    handed, code = launch_from_shell(keys)
    log(f"the shell's launcher handed {handed}")
    check(code == 0, f"a start from the shell exits 0 (exit code {code})")
    front = wait_for(lambda: is_front(pid), 10)
    check(bool(front), f"a start from the shell brings the minimised window back, focused ({state(pid)})")
    return handed


def case_covered(pid, keys):
    bring_front(pid)
    flower = cover(pid)
    try:
        handed, code = launch_from_shell(keys)
        check(code == 0, f"a start from the shell exits 0 (exit code {code})")
        front = wait_for(lambda: is_front(pid), 10)
        check(bool(front), f"a start from the shell brings the covered window to the front, focused ({state(pid)})")
    finally:
        uncover(flower)


def case_no_token(pid):
    bring_front(pid)
    flower = cover(pid)
    try:
        second = subprocess.run([program], env=program_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                timeout=30)
        check(second.returncode == 0, f"a start with no token exits 0 (exit code {second.returncode})")
        asked = wait_for(lambda: main_window(pid)["attention"] or main_window(pid)["urgent"], 5)
        time.sleep(0.5)  # a second window the start might have opened would be there by now
        count = len([w for w in windows() if w["title"] == at.TITLE and not w["transient"]])
        check(count == 1 and len(at.frames()) == 1,
              f"one window afterwards ({count} in the shell, {len(at.frames())} through AT-SPI)")
        check(bool(asked), f"the window asks for attention ({state(pid)})")
        told = wait_for(lambda: any(n[2] == ready_notice() for n in notifications()), 5)
        check(bool(told), f"the shell says «{ready_notice()}»" + ("" if told else f" (it says {notifications()})"))
        check(window_of("Flower")["focused"], "the window does not take the focus from weston-flower's")
    finally:
        uncover(flower)


def covering(window, target):
    """True if window's frame overlaps target's."""
    return (window["x"] < target["x"] + target["width"] and target["x"] < window["x"] + window["width"] and
            window["y"] < target["y"] + target["height"] and target["y"] < window["y"] + window["height"])


def case_from_terminal(pid, keys):
    """A terminal's window (a GTK stand-in) is over the program's and has the
    focus; the user types the program's name there and Return: the start
    has no token. It exits 0, the one window asks for attention, the shell
    says it is ready, and the focus stays in the terminal."""
    bring_front(pid)
    # What the case before left has gone with the focus the window got back.
    check(bool(wait_for(lambda: not any(n[2] == ready_notice() for n in notifications()), 10)),
          f"no «{ready_notice()}» notice before the start (the shell has {notifications()})")
    code_file, state_file = os.path.join(work, "terminal.code"), os.path.join(work, "terminal.state")
    for name in (code_file, state_file):
        if os.path.exists(name):
            os.remove(name)
    # The simple input method: the keys go to the entry, never to an input
    # method service this session may not have.
    terminal = spawn([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "gtk_terminal.py"),
                      TERMINAL, program, code_file, state_file], "terminal.log",
                     env=dict(client_env(GDK_BACKEND="wayland", GTK_IM_MODULE="gtk-im-context-simple"),
                              **(dict(x_display, QT_QPA_PLATFORM="xcb") if ON_X11 else {})))

    def terminal_state():
        """[whether it has the keyboard, what is typed]"""
        try:
            with open(state_file) as said:
                return said.read().splitlines()
        except FileNotFoundError:
            return ["not shown", ""]

    try:
        if not wait_for(lambda: (window_of(TERMINAL) or {}).get("focused"), 20):
            raise RuntimeError(f"the terminal's window did not get the focus ({window_of(TERMINAL)})")
        target = main_window(pid)
        shell_eval(f"""(() => {{
            const w = global.get_window_actors().map(a => a.meta_window).find(w => w.get_title() === '{TERMINAL}');
            w.move_frame(true, {target['x'] + 60}, {target['y'] + 60});
            return true; }})()""")

        def over():
            t, w = window_of(TERMINAL), main_window(pid)
            return t["focused"] and on_top(t) and covering(t, w) and not w["focused"] and not w["minimized"]

        check(bool(wait_for(over, 10)),
              f"the terminal's window is over the program's, with the focus ({window_of(TERMINAL)}; {state(pid)})")
        # Typed once the terminal has the keyboard; Return once the line is there.
        if not wait_for(lambda: terminal_state()[0] == "active", 10):
            raise RuntimeError(f"the terminal's command line did not get the keyboard ({terminal_state()})")
        keys.key("1")
        if not wait_for(lambda: terminal_state()[1] == "text 1", 10):
            raise RuntimeError(f"the key typed did not reach the terminal ({terminal_state()})")
        keys.key("Return")
        code = wait_for(lambda: open(code_file).read().strip(), 30)
        if not check(code == "0", f"a start from the terminal exits 0 (exit code {code})"):
            with open(os.path.join(work, "terminal.log"), errors="replace") as said:
                log("the terminal's log: " + said.read())
        asked = wait_for(lambda: main_window(pid)["attention"] or main_window(pid)["urgent"], 5)
        told = wait_for(lambda: any(n[2] == ready_notice() for n in notifications()), 5)
        count = len([w for w in windows() if w["title"] == at.TITLE and not w["transient"]])
        check(count == 1 and len(at.frames()) == 1,
              f"one window afterwards ({count} in the shell, {len(at.frames())} through AT-SPI)")
        check(bool(asked), f"the covered window asks for attention ({state(pid)})")
        check(bool(told), f"the shell says «{ready_notice()}»" + ("" if told else f" (it says {notifications()})"))
        check(window_of(TERMINAL)["focused"], "the window does not take the focus from the terminal's")
    finally:
        terminal.terminate()
        terminal.wait(10)
        wait_for(lambda: window_of(TERMINAL) is None, 10)


def hide_by_keys(frame, pid, keys):
    # Alt takes the menu bar to its first menu, «Программа»; Down opens it on
    # its first item, «Спрятать»; Return chooses it.
    keys.key("Alt_L")
    keys.key("Down")
    item = find(frame, pyatspi.ROLE_MENU_ITEM, "Спрятать")
    if not wait_for(lambda: item.getState().contains(pyatspi.STATE_SHOWING), 10):
        focused = [f"{n.getRoleName()} '{n.name}'" for n in at.descendants(frame)
                   if n.getState().contains(pyatspi.STATE_FOCUSED)]
        bar = [f"'{n.name}'{' selected' if n.getState().contains(pyatspi.STATE_SELECTED) else ''}"
               for n in at.descendants(frame) if n.getRole() == pyatspi.ROLE_MENU]
        raise RuntimeError(f"the menu «Программа» did not open (the window: {state(pid)}, active {active(frame)}; "
                           f"focused: {focused}; menus: {bar})")
    keys.key("Return")


def active(node):
    """True once Qt has taken the window as active: keys sent before Qt has
    handled the compositor's focus change go to no widget."""
    return node.getState().contains(pyatspi.STATE_ACTIVE)


def case_hide(pid, frame, keys, how, hide):
    bring_front(pid)
    if not wait_for(lambda: active(frame), 10):
        check(False, f"{how}: Qt takes the window as active ({state(pid)})")
        return
    hide(frame, pid, keys)

    def box_shown():
        alerts = [a for a in at.alerts() if at.showing(a) and active(a)]
        texts = [at.text_of(n) if "Text" in n.get_interfaces() else n.name
                 for a in alerts for n in at.descendants(a)]
        over = boxes(pid)
        return (any(HIDE_ERROR in t for t in texts) and len(over) == 1 and over[0]["showing"]
                and not over[0]["minimized"] and over[0]["onScreen"] and over[0]["focused"])

    shown = wait_for(box_shown, 10)
    check(bool(shown), f"{how}: «{HIDE_ERROR}» is on the screen, focused (the shell's windows of the box: "
          f"{boxes(pid)}; the main window: {state(pid)})")
    if not shown:
        return
    main = main_window(pid) or {}
    log(f"{how}: with the box up the main window is {state(pid)}, at {main.get('x')},{main.get('y')} "
        f"{main.get('width')}x{main.get('height')}")
    keys.key("Return")
    gone = wait_for(lambda: not at.alerts() and not boxes(pid), 10)
    check(bool(gone), f"{how}: Return ends the box")
    back = wait_for(lambda: is_front(pid) and at.showing(frame), 10)
    check(bool(back), f"{how}: the window is then shown, not minimised, focused ({state(pid)})")


def write_desktop_entry():
    """The program's desktop entry, its Exec a script that notes what the
    launcher hands the started program and how it ends."""
    script = os.path.join(work, "second_start.sh")
    with open(script, "w") as out:
        out.write(f"""#!/bin/sh
{"export QT_QPA_PLATFORM=xcb" if ON_X11 else ""}
{{ echo "DESKTOP_STARTUP_ID=${{DESKTOP_STARTUP_ID-(unset)}}"
  echo "XDG_ACTIVATION_TOKEN=${{XDG_ACTIVATION_TOKEN-(unset)}}"; }} > '{work}/launch.env'
'{program}' > '{work}/second_start.log' 2>&1
echo $? > '{work}/launch.code'
""")
    applications = os.path.join(os.environ["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    with open(desktop_file) as source:
        entry = re.sub(r"^Exec=.*$", f"Exec=/bin/sh {script}", source.read(), flags=re.MULTILINE)
    with open(os.path.join(applications, f"{APP_ID}.desktop"), "w") as out:
        out.write(entry)


def main():
    write_desktop_entry()
    try:
        start_shell()
        # Qt joins the accessibility bus only if it is there when the program starts.
        bus.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
        keys = Input()
        bind_launch_key()
        first = spawn([program], "program.log", env=program_env())
        frame = at.shown_frame(30)
        check(frame is not None, f'a window "{at.TITLE}" is shown')
        if frame is None:
            return
        front = wait_for(lambda: is_front(first.pid), 10)
        if ON_X11 and shell_major() >= 48 and not front:
            # Open: mutter 48 leaves the first X11 window of a start with no
            # startup id unfocused about two runs in three (43 never did);
            # not found why. The cases below do not depend on it.
            print(f"NOTE: the first window on Xwayland is shown without the focus ({state(first.pid)})", flush=True)
        else:
            check(bool(front), f"the window is shown in front, focused ({state(first.pid)})")
        handed = case_minimised(first.pid, keys)
        check("DESKTOP_STARTUP_ID" in handed and handed["DESKTOP_STARTUP_ID"] != "(unset)",
              "the shell's launcher hands the program DESKTOP_STARTUP_ID")
        case_covered(first.pid, keys)
        case_from_terminal(first.pid, keys)
        if not ON_X11:
            case_no_token(first.pid)
            case_hide(first.pid, frame, keys, "the menu by keys", hide_by_keys)
        check(first.poll() is None, "the first instance still runs")
        # With Xwayland the shell restarts IBus for X11 without asking the
        # service manager (a failed start where ibus-daemon is not installed).
        if not ON_X11:
            with open(os.path.join(work, "systemd-stub.log")) as asked:
                check(f"GetUnit {IBUS_UNIT}" in asked.read(),
                      "the shell asked the service manager for IBus's unit (and so forked no ibus-daemon)")
        keys.stop()
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in reversed(processes):
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        for process in processes:
            if process.args[0] == "gnome-shell":
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass


try:
    main()
except Exception as error:  # the shell or a widget not there, an interface missing
    check(False, f"{type(error).__name__}: {error}")
if at.failures:
    with open(os.path.join(work, "gnome-shell.log"), errors="replace") as shell_log:
        print("--- the shell's log (last lines):\n" + "".join(shell_log.readlines()[-30:]))
print(f"e2e gnome shell{' (X11)' if ON_X11 else ''}: {'all passed' if at.failures == 0 else f'{at.failures} failed'}")
sys.exit(1 if at.failures else 0)
