#!/usr/bin/python3
"""The real program under GNOME Shell 43: a headless Wayland session of its
own (no X server, no Xwayland), run by gnome_shell_test.sh inside a private
D-Bus session with its own HOME and XDG directories.

Usage: gnome_shell_test.py PROGRAM DESKTOP_FILE WORK_DIR

The shell's window list (through org.gnome.Shell.Eval, --unsafe-mode) tells
what the user sees of a window: minimised or not, focused, stacking, on the
screen. Keys and clicks are real input through the compositor (mutter's
RemoteDesktop virtual keyboard and pointer); the widgets are found through
AT-SPI. A second start goes through the shell's own launcher (Shell.App's
launch, as a click in the dash or the app grid does), from a copy of the
program's desktop entry.

Cases, on one first instance in this order:
  minimised   Super+H minimises the window; a launch from the shell brings it
              back: shown, not minimised, focused.
  covered     a window of another client (weston-flower) is over it and has
              the focus; a launch brings the program's window to the front,
              focused.
  no token    covered as above; a start with no startup token exits 0 and
              leaves one window, which asks for attention.
  hide        with no notification area, «Спрятать» (the toolbar button
              clicked, then the menu by keys) shows «Ошибка добавления
              пиктограммы!»; Return ends the box; the window is then shown,
              not minimised and focused.
"""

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
KEY = {"Return": 0xFF0D, "Down": 0xFF54, "Alt_L": 0xFFE9, "Super_L": 0xFFEB, "h": 0x0068}
BTN_LEFT = 0x110  # evdev's left button

program, desktop_file, work = (os.path.abspath(a) for a in sys.argv[1:4])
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
    for name in ("DISPLAY", "QT_QPA_PLATFORM", "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"):
        env.pop(name, None)
    return env


# --- the shell ---------------------------------------------------------------

bus = dbus.SessionBus()


def shell_eval(script):
    """Runs JavaScript in the shell; answers its JSON result decoded."""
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
      urgent: w.urgent, transient: !!w.get_transient_for(), showing: w.showing_on_its_workspace() && w.located_on_workspace(workspace) &&
        !!actor && actor.visible,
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
    """The message tray's notifications, as «source: title» lines."""
    return shell_eval("""[].concat(...imports.ui.main.messageTray.getSources().map(
        s => s.notifications.map(n => s.title + ": " + n.title)))""")


def start_shell():
    spawn(["gnome-shell", "--wayland", "--headless", "--no-x11", "--unsafe-mode", "--virtual-monitor", "1280x800",
           f"--wayland-display={SOCKET}"], "gnome-shell.log",
          env=dict(os.environ, XDG_SESSION_TYPE="wayland"))

    def ready():
        return shell_eval("!imports.ui.main.layoutManager._startingUp")

    if not wait_for(ready, 60):
        raise RuntimeError("the shell did not start")
    # No animations: each change is then done when the shell says so. The
    # overview the shell opens once it has started goes, as it does on a
    # user's first key.
    shell_eval("""(() => {
        const Gio = imports.gi.Gio;
        new Gio.Settings({schema_id: 'org.gnome.desktop.interface'}).set_boolean('enable-animations', false);
        return true; })()""")

    def overview_closed():
        return shell_eval("""(() => {
            const overview = imports.ui.main.overview;
            if (overview.visible && !overview.animationInProgress)
                overview.hide();
            return !overview.visible; })()""")

    if not wait_for(overview_closed, 10):
        raise RuntimeError("the overview did not close")
    # The last pointer events the shell saw, and where it delivered them,
    # for the message when a click has no effect.
    shell_eval("""(() => {
        const Clutter = imports.gi.Clutter;
        global._hsEvents = [];
        global.stage.connect('captured-event', (stage, event) => {
            const type = event.type();
            if (type === Clutter.EventType.BUTTON_PRESS || type === Clutter.EventType.BUTTON_RELEASE ||
                type === Clutter.EventType.ENTER || type === Clutter.EventType.LEAVE) {
                const source = event.get_source();
                global._hsEvents.push(`${type}@${event.get_coords().join(',')} on ${source ? source.toString() : null}`);
                global._hsEvents.splice(0, global._hsEvents.length - 12);
            }
            return Clutter.EVENT_PROPAGATE;
        });
        return true; })()""")


# --- real input through the compositor -----------------------------------------


class Input:
    """Mutter's RemoteDesktop session: a virtual keyboard and pointer."""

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

    def pointer(self):
        return tuple(shell_eval("global.get_pointer().slice(0, 2)"))

    def pointer_over(self, pid):
        """True if the shell has the pointer over the program's main window:
        the actor it delivers the pointer's next button to. It learns that
        from a motion only when it next picks, so a press sent at once after
        the motion may still go where the pointer was before."""
        return shell_eval(f"""(() => {{
            const seat = imports.gi.Clutter.get_default_backend().get_default_seat();
            let actor = global.stage.get_device_actor(seat.get_pointer(), null);
            const target = global.get_window_actors().find(a => a.meta_window.get_pid() === {pid} &&
                                                                !a.meta_window.get_transient_for());
            while (actor && actor !== target)
                actor = actor.get_parent();
            return !!actor; }})()""")

    def click(self, x, y, pid):
        """Moves the pointer to (x, y) on the screen, over the program's main
        window, and clicks there. Mutter takes a virtual pointer's relative
        motion as it is (no acceleration); it is not sent through the top left
        corner, whose barriers (the hot corner's) would stop it."""
        here = self.pointer()
        self.session.NotifyPointerMotionRelative(float(x - here[0]), float(y - here[1]))
        if not wait_for(lambda: self.pointer() == (x, y) and self.pointer_over(pid), 5):
            raise RuntimeError(f"the pointer is at {self.pointer()}, not at {(x, y)} over the window")
        self.session.NotifyPointerButton(BTN_LEFT, True)
        self.session.NotifyPointerButton(BTN_LEFT, False)

    def stop(self):
        self.session.Stop()


# --- the program ---------------------------------------------------------------


def launch_from_shell():
    """A start as the shell's launcher makes it; answers what the started
    process was handed and its exit code (None if it did not end)."""
    for name in ("launch.env", "launch.code"):
        if os.path.exists(os.path.join(work, name)):
            os.remove(os.path.join(work, name))
    shell_eval(f"""(() => {{
        const Shell = imports.gi.Shell;
        const app = Shell.AppSystem.get_default().lookup_app('{APP_ID}.desktop');
        app.launch(0, -1, Shell.AppLaunchGpu.APP_PREF);
        return true; }})()""")
    code = wait_for(lambda: open(os.path.join(work, "launch.code")).read().strip(), 30)
    with open(os.path.join(work, "launch.env")) as env:
        handed = dict(line.rstrip("\n").split("=", 1) for line in env if "=" in line)
    return handed, int(code) if code else None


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
    handed, code = launch_from_shell()
    log(f"the shell's launcher handed {handed}")
    check(code == 0, f"a start from the shell exits 0 (exit code {code})")
    front = wait_for(lambda: is_front(pid), 10)
    check(bool(front), f"a start from the shell brings the minimised window back, focused ({state(pid)})")
    return handed


def case_covered(pid):
    bring_front(pid)
    flower = cover(pid)
    try:
        handed, code = launch_from_shell()
        check(code == 0, f"a start from the shell exits 0 (exit code {code})")
        front = wait_for(lambda: is_front(pid), 10)
        check(bool(front), f"a start from the shell brings the covered window to the front, focused ({state(pid)})")
    finally:
        uncover(flower)


def case_no_token(pid):
    bring_front(pid)
    flower = cover(pid)
    try:
        second = subprocess.run([program], env=client_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                timeout=30)
        check(second.returncode == 0, f"a start with no token exits 0 (exit code {second.returncode})")
        asked = wait_for(lambda: main_window(pid)["attention"] or main_window(pid)["urgent"], 10)
        time.sleep(0.5)  # a second window the start might have opened would be there by now
        count = len([w for w in windows() if w["title"] == at.TITLE and not w["transient"]])
        check(count == 1 and len(at.frames()) == 1,
              f"one window afterwards ({count} in the shell, {len(at.frames())} through AT-SPI)")
        check(bool(asked), f"the window asks for attention ({state(pid)})")
        log(f"the shell: {state(pid)}; notifications {notifications()}; "
            f"weston-flower focused: {window_of('Flower')['focused']}")
    finally:
        uncover(flower)


def window_offset(frame, pid):
    """Where the window's contents begin on the screen. Qt draws its own
    title bar and border inside the surface the shell places: what AT-SPI
    gives in window coordinates starts below the title bar, with equal
    borders on the sides and at the bottom."""
    w = main_window(pid)
    extents = frame.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    border = (w["width"] - extents.width) // 2
    return w["x"] + border, w["y"] + w["height"] - extents.height - border


def hide_by_click(frame, pid, keys):
    button = find(frame, pyatspi.ROLE_PUSH_BUTTON, "Спрятать")
    box = button.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    left, top = window_offset(frame, pid)
    keys.click(left + box.x + box.width // 2, top + box.y + box.height // 2, pid)


def hide_by_keys(frame, pid, keys):
    # Alt takes the menu bar to its first menu, «Программа»; Down opens it on
    # its first item, «Спрятать»; Return chooses it.
    keys.key("Alt_L")
    keys.key("Down")
    if not wait_for(lambda: find(frame, pyatspi.ROLE_MENU_ITEM, "Спрятать").getState().contains(pyatspi.STATE_SHOWING),
                    10):
        raise RuntimeError("the menu «Программа» did not open")
    keys.key("Return")


def case_hide(pid, frame, keys, how, hide):
    bring_front(pid)
    hide(frame, pid, keys)

    def box_shown():
        alerts = [a for a in at.alerts() if at.showing(a)]
        texts = [at.text_of(n) if "Text" in n.get_interfaces() else n.name
                 for a in alerts for n in at.descendants(a)]
        over = boxes(pid)
        return (any(HIDE_ERROR in t for t in texts) and len(over) == 1 and over[0]["showing"]
                and not over[0]["minimized"] and over[0]["onScreen"] and over[0]["focused"])

    shown = wait_for(box_shown, 10)
    check(bool(shown), f"{how}: «{HIDE_ERROR}» is on the screen, focused (the shell's windows of the box: "
          f"{boxes(pid)}; the main window: {state(pid)}; the last pointer events: {shell_eval('global._hsEvents')})")
    if not shown:
        return
    log(f"{how}: with the box up the main window is {state(pid)}")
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
    start_shell()
    keys = Input()
    first = spawn([program], "program.log", env=client_env())
    try:
        frame = at.shown_frame(30)
        check(frame is not None, f'a window "{at.TITLE}" is shown')
        if frame is None:
            return
        front = wait_for(lambda: is_front(first.pid), 10)
        check(bool(front), f"the window is shown in front, focused ({state(first.pid)})")
        handed = case_minimised(first.pid, keys)
        check("DESKTOP_STARTUP_ID" in handed and handed["DESKTOP_STARTUP_ID"] != "(unset)",
              "the shell's launcher hands the program DESKTOP_STARTUP_ID")
        case_covered(first.pid)
        case_no_token(first.pid)
        case_hide(first.pid, frame, keys, "the toolbar button clicked", hide_by_click)
        case_hide(first.pid, frame, keys, "the menu by keys", hide_by_keys)
        check(first.poll() is None, "the first instance still runs")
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


try:
    main()
except Exception as error:  # the shell or a widget not there, an interface missing
    check(False, f"{type(error).__name__}: {error}")
if at.failures:
    with open(os.path.join(work, "gnome-shell.log"), errors="replace") as shell_log:
        print("--- the shell's log (last lines):\n" + "".join(shell_log.readlines()[-30:]))
print(f"e2e gnome shell: {'all passed' if at.failures == 0 else f'{at.failures} failed'}")
sys.exit(1 if at.failures else 0)
