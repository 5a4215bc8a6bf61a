"""The real program on sway (headless, no Xwayland), with waybar's tray where
the scenario has one. Run by sway_test.sh: as an unprivileged user, with a
private runtime directory and a private D-Bus session with the accessibility
bus.

Input is real input through the compositor: keys from wtype's virtual
keyboard, clicks with the seat's cursor (swaymsg seat - cursor ...). A
headless sway has no input devices, so its seat would offer clients neither
a pointer nor a keyboard: wayvnc runs for the whole test only for its virtual
pointer and keyboard, which give the seat both (with a viewer of ours
connected, since newer wayvnc makes them only for a viewer). What the
compositor shows (windows, focus, urgency, workspaces) is read from sway's
tree; the program's widgets and waybar's tray and menu through AT-SPI; the
tray's items from waybar's StatusNotifierWatcher on D-Bus.

Usage: sway_test.py SCENARIO PROGRAM [LAUNCHER]
  no-tray            Hide with no bar: the box «Ошибка добавления
                     пиктограммы!», Enter, and the window is back, focused
                     and usable from the keyboard (2 МПа gives 212.37 °С).
  waybar             Hide puts the icon in waybar's tray; a left click on it
                     brings the window back; Hide, the icon's menu
                     «Восстановить»; Hide, the icon's menu «Выход» ends the
                     program with 0.
  activation-urgent  From workspace 2 (switched to with Super+2), a second
                     start from activation_launcher (LAUNCHER) with a token:
                     sway's default (focus_on_window_activation urgent) marks
                     the window urgent and leaves the focus; with no token
                     from a launcher (the second start asks sway for one):
                     the same, exit 0, one window.
  activation-focus   The same with "focus_on_window_activation focus": the
                     window gets the focus and its workspace is shown; with
                     no token from a launcher, from sway 1.10 on, it is
                     marked urgent instead (the token sway gave the second
                     start came from no focused surface).
  hidden-second-start  Hidden to waybar's tray, a second start (from the
                     launcher with a token, and plainly with none) brings the
                     window back and the icon goes.
"""

import glob
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

import dbus
import pyatspi

import atspi_util as at
from atspi_util import check, children, descendants, edit, find, showing, text_of, wait_for

APP_ID = "io.github.parovik.Parovik"
SOCKET = "wl-sway-e2e"  # in the private runtime directory
OUTPUT_SIZE = (1280, 800)
BAR_HEIGHT = 30
ICON_SIZE = 24
# The tray is waybar's only module, at its left end: the icon's place.
ICON_POINT = (ICON_SIZE // 2, BAR_HEIGHT // 2)
WATCHER = "org.kde.StatusNotifierWatcher"
NO_TRAY_MESSAGE = "Ошибка добавления пиктограммы!"

SWAY_CONFIG = f"""
xwayland disable
output HEADLESS-1 resolution {OUTPUT_SIZE[0]}x{OUTPUT_SIZE[1]} position 0 0
# The pointer moves over windows on its way to a click: that must not move the focus.
focus_follows_mouse no
# The program's window floats (its size is fixed), with a title bar.
default_floating_border normal
# Workspace 1 first: sway names the first workspace after the first binding.
bindsym Mod4+1 workspace number 1
bindsym Mod4+2 workspace number 2
"""

WAYBAR_CONFIG = {"layer": "top", "position": "top", "height": BAR_HEIGHT, "modules-left": ["tray"],
                 "modules-center": [], "modules-right": [], "tray": {"icon-size": ICON_SIZE, "spacing": 0}}
WAYBAR_STYLE = "* { border: none; border-radius: 0; margin: 0; padding: 0; min-height: 0; }\n"


class Failure(Exception):
    """A step failed that the rest of the scenario depends on (already reported)."""


def require(value, what):
    if not check(bool(value), what):
        raise Failure(what)
    return value


def holds(condition, seconds):
    """Whether condition holds at every look over the period: what must not
    happen (a second window) would have happened by then."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not condition():
            return False
        time.sleep(0.1)
    return condition()


def until(condition, seconds, what):
    """Waits for condition (a function) and requires it. what is the line to
    print, or a function giving it once the wait is over."""
    value = wait_for(condition, seconds)
    return require(value, what() if callable(what) else what)


class Desktop:
    def __init__(self, program, launcher):
        self.program = program
        self.launcher = launcher
        self.runtime = os.environ["XDG_RUNTIME_DIR"]
        self.env = dict(os.environ)
        self.procs = []  # (name, process) in start order
        self.trace = []  # the input sent, shown on failure
        self.app = None
        self.frame = None
        self.frame_size = None
        self.viewer = None  # our VNC connection to wayvnc
        self.sway_version = None  # (major, minor)
        self.bus = dbus.SessionBus()

    # --- processes ---------------------------------------------------------
    def log_path(self, name):
        return os.path.join(self.runtime, name + ".log")

    def spawn(self, name, args, env=None):
        with open(self.log_path(name), "w") as log:
            process = subprocess.Popen(args, env=env or self.env, stdout=log, stderr=subprocess.STDOUT)
        self.procs.append((name, process))
        return process

    def stop(self):
        if self.viewer is not None:
            try:
                self.viewer.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass  # wayvnc is gone already
            self.viewer.close()
        for _, process in reversed(self.procs):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def show_state(self):
        print("--- input sent ---")
        print("\n".join(self.trace))
        print("--- the program's windows in sway's tree ---")
        for view in self.views():
            print({k: view.get(k) for k in ("name", "workspace", "focused", "urgent", "visible", "rect", "window_rect")})
        print("--- AT-SPI ---")
        for frame in at.frames():
            print(f"window: showing {showing(frame)}, active {frame.getState().contains(pyatspi.STATE_ACTIVE)},"
                  f" focus on {focused(frame)}")
            menus = [n for n in descendants(frame) if n.getRole() == pyatspi.ROLE_POPUP_MENU and showing(n)]
            print(f"its open menus: {[[c.name for c in children(m)] for m in menus]}")
        for box in at.alerts():
            print(f"box: {[n.name for n in descendants(box) if n.getRole() == pyatspi.ROLE_LABEL]}")
        print(f"waybar's menu items: {[n.name for n in waybar_nodes(pyatspi.ROLE_MENU_ITEM)]}")

    def show_logs(self):
        for name in [name for name, _ in self.procs] + ["second-start"]:
            if not os.path.exists(self.log_path(name)):
                continue
            with open(self.log_path(name), errors="replace") as log:
                lines = log.read().splitlines()[-25:]
            print(f"--- {name}.log (last lines) ---")
            print("\n".join(lines))

    # --- sway ----------------------------------------------------------------
    def start_sway(self, extra_config=""):
        config = os.path.join(self.runtime, "sway.conf")
        with open(config, "w") as out:
            out.write(SWAY_CONFIG + extra_config)
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman",
                   WLR_HEADLESS_OUTPUTS="1")
        sway = self.spawn("sway", ["sway", "--config", config], env)
        ipc = os.path.join(self.runtime, f"sway-ipc.{os.getuid()}.{sway.pid}.sock")

        # sway names its Wayland socket itself (wayland-N), here in a runtime
        # directory of its own; the clients reach it by the test's name.
        def sockets():
            found = [p for p in glob.glob(os.path.join(self.runtime, "wayland-*")) if not p.endswith(".lock")]
            return sway.poll() is None and os.path.exists(ipc) and found

        found = until(sockets, 30, "sway starts")
        os.symlink(found[0], os.path.join(self.runtime, SOCKET))
        self.env.update(WAYLAND_DISPLAY=SOCKET, SWAYSOCK=ipc)
        version = until(lambda: self.msg("-t", "get_version"), 20, "sway answers on its IPC socket")
        self.sway_version = (version["major"], version["minor"])
        outputs = self.msg("-t", "get_outputs")
        mode = outputs[0]["current_mode"] if outputs else {}
        require((mode.get("width"), mode.get("height")) == OUTPUT_SIZE,
                f"one output of {OUTPUT_SIZE[0]}x{OUTPUT_SIZE[1]} ({[o['name'] for o in outputs]}, {mode})")

    def msg(self, *args):
        done = subprocess.run(["swaymsg", "-r", *args], env=self.env, capture_output=True, text=True, timeout=20)
        return json.loads(done.stdout) if done.returncode == 0 and done.stdout.strip() else None

    def command(self, command):
        reply = self.msg(command)
        if not reply or not all(r.get("success") for r in reply):
            raise Failure(f"swaymsg {command!r} answered {reply}")

    def views(self):
        """The program's windows in sway's tree, each with its workspace's name."""
        found = []

        def walk(node, workspace):
            if node["type"] == "workspace":
                workspace = node["name"]
            if node.get("app_id") == APP_ID:
                found.append(dict(node, workspace=workspace))
            for child in node["nodes"] + node["floating_nodes"]:
                walk(child, workspace)

        walk(self.msg("-t", "get_tree"), None)
        return found

    def main_views(self):
        """The program's main windows: its message boxes have its title too, not
        its size. Until sway has carried out its first layout of a window just
        mapped, its tree gives the window no border and a rect with the title
        bar's room in it: not where the window shows; such a window is not
        counted yet."""
        return [v for v in self.views() if v["name"] == at.TITLE and v["border"] == "normal" and
                (v["window_rect"]["width"], v["window_rect"]["height"]) == self.frame_size]

    def main_view(self):
        views = self.main_views()
        return views[0] if len(views) == 1 else None

    def workspaces(self):
        return {w["name"]: w for w in self.msg("-t", "get_workspaces")}

    def focused_workspace(self):
        return next((name for name, w in self.workspaces().items() if w["focused"]), None)

    # --- input -----------------------------------------------------------------
    def start_input(self):
        """wayvnc, and a VNC viewer of ours on its socket for the whole test:
        wayvnc 0.5 makes its pointer and keyboard when it starts, newer ones
        (0.9) a pair for each viewer, for as long as it stays connected."""
        path = os.path.join(self.runtime, "wayvnc.sock")
        self.spawn("wayvnc", ["wayvnc", "--unix-socket", path])
        self.viewer = until(lambda: vnc_socket(path), 20, "wayvnc listens on its socket")
        vnc_view(self.viewer)
        until(lambda: any(s["capabilities"] == 3 for s in self.msg("-t", "get_seats")), 20,
              "the seat has a pointer and a keyboard (wayvnc's)")

    def keys(self, *args):
        """wtype ARGS: keys from a virtual keyboard, to whatever sway gives the keyboard."""
        self.trace.append("wtype " + " ".join(args))
        subprocess.run(["wtype", *args], env=self.env, check=True, timeout=20)

    def press(self, x, y, button="button1"):
        self.trace.append(f"{button} at ({x}, {y})")
        self.command(f"seat - cursor set {x} {y}")
        self.command(f"seat - cursor press {button}")
        self.command(f"seat - cursor release {button}")

    def switch_workspace(self, number):
        """Super+NUMBER, the binding of sway.conf, typed on the keyboard."""
        self.keys("-M", "logo", str(number), "-m", "logo")
        until(lambda: self.focused_workspace() == str(number), 10, f"Super+{number} shows workspace {number}")

    # --- waybar --------------------------------------------------------------------
    def start_waybar(self):
        config = os.path.join(self.runtime, "waybar.json")
        style = os.path.join(self.runtime, "waybar.css")
        with open(config, "w") as out:
            json.dump(WAYBAR_CONFIG, out)
        with open(style, "w") as out:
            out.write(WAYBAR_STYLE)
        self.spawn("waybar", ["waybar", "--config", config, "--style", style])

        def host():
            watcher = self.bus.get_object(WATCHER, "/StatusNotifierWatcher")
            return watcher.Get(WATCHER, "IsStatusNotifierHostRegistered", dbus_interface=dbus.PROPERTIES_IFACE)

        until(host, 30, "waybar is the StatusNotifierWatcher, with its host registered")
        # The bar is up once sway has taken its height from the workspace.
        until(lambda: self.workspaces()["1"]["rect"]["y"] == BAR_HEIGHT, 20,
              f"waybar's bar takes the top {BAR_HEIGHT} px")

    def items(self):
        watcher = self.bus.get_object(WATCHER, "/StatusNotifierWatcher")
        return [str(i) for i in watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                                            dbus_interface=dbus.PROPERTIES_IFACE)]

    def program_items(self, pid):
        """The registered items whose bus name belongs to process pid."""
        daemon = self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
        mine = []
        for item in self.items():
            try:
                owner = daemon.GetConnectionUnixProcessID(item.split("/")[0], dbus_interface="org.freedesktop.DBus")
            except dbus.DBusException:
                continue  # its owner is gone
            if owner == pid:
                mine.append(item)
        return mine

    # --- the program ------------------------------------------------------------------
    def program_env(self, **extra):
        env = dict(self.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **extra)
        env.pop("QT_QPA_PLATFORM", None)
        return env

    def start_program(self):
        self.app = self.spawn("parovik", [self.program], self.program_env())
        self.frame = until(lambda: at.shown_frame(1), 40, f'the program shows its window "{at.TITLE}" (AT-SPI)')
        extents = self.frame.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        self.frame_size = (extents.width, extents.height)
        view = until(self.main_view, 20, f"sway maps it with app_id {APP_ID}")
        require(view["focused"] and view["workspace"] == "1",
                f"it is focused on workspace 1 (focused {view['focused']}, workspace {view['workspace']})")

    def second_start(self, how):
        """A second start: "token" from the launcher with a token, "no-token"
        from the launcher without one, "plain" with no launcher; its exit code."""
        args = {"token": [self.launcher, "--app-id", APP_ID, "--", self.program],
                "no-token": [self.launcher, "--app-id", APP_ID, "--no-token", "--", self.program],
                "plain": [self.program]}[how]
        with open(self.log_path("second-start"), "a") as log:
            return subprocess.run(args, env=self.program_env(), stdout=log, stderr=subprocess.STDOUT,
                                  timeout=90).returncode

    def click_widget(self, role, name):
        """A click in the middle of the program's widget, where sway shows its window."""
        view = self.main_view()
        if view is None:
            require(False, f"the window is on screen to click «{name}»")
        node = find(self.frame, role, name)
        e = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        x = view["rect"]["x"] + view["window_rect"]["x"] + e.x + e.width // 2
        y = view["rect"]["y"] + view["window_rect"]["y"] + e.y + e.height // 2
        self.press(x, y)

    def hide(self):
        """The toolbar's «Спрятать», clicked."""
        self.click_widget(pyatspi.ROLE_PUSH_BUTTON, "Спрятать")

    def back_and_focused(self, what):
        """The window is shown, in front and focused, in sway's tree and to AT-SPI."""
        until(lambda: (self.main_view() or {}).get("focused") and self.main_view()["visible"], 20,
              f"{what}: sway shows the window and it has the focus")
        until(lambda: showing(self.frame) and self.frame.getState().contains(pyatspi.STATE_ACTIVE), 10,
              f"{what}: the window is shown and active (AT-SPI)")
        check(len(self.main_views()) == 1, f"{what}: one window ({len(self.main_views())})")
        check(not at.alerts(), f"{what}: no message box")


# --- a VNC viewer -------------------------------------------------------------------

def vnc_socket(path):
    """A connection to the VNC server's Unix socket path, or None while it
    does not listen yet."""
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        sock.connect(path)
    except OSError:
        sock.close()
        return None
    return sock


def vnc_view(sock):
    """On a connection to wayvnc, a viewer with no authentication (RFB 3.8)
    as far as the server's first message (ServerInit). It asks for no frames;
    what the server sends unasked (its clipboard) is read and dropped, so that
    the server never waits on us."""
    sock.settimeout(10)

    def read(count):
        data = b""
        while len(data) < count:
            chunk = sock.recv(count - len(data))
            if not chunk:
                require(False, "wayvnc keeps the VNC connection open")
            data += chunk
        return data

    version = read(12)
    require(version.startswith(b"RFB 003."), f"wayvnc speaks RFB 3 ({version!r})")
    sock.sendall(b"RFB 003.008\n")
    types = read(read(1)[0])
    require(1 in types, f"wayvnc lets a viewer in with no authentication (security types {list(types)})")
    sock.sendall(bytes([1]))
    result = struct.unpack(">I", read(4))[0]
    require(result == 0, f"wayvnc accepts the viewer (security result {result})")
    sock.sendall(bytes([1]))  # ClientInit: shared
    size = struct.unpack(">HH", read(4))
    read(16)  # the pixel format
    read(struct.unpack(">I", read(4))[0])  # the desktop's name
    require(size == OUTPUT_SIZE, f"wayvnc shows the whole output to the viewer ({size})")
    sock.settimeout(None)

    def drain():
        try:
            while sock.recv(4096):
                pass
        except OSError:
            pass  # closed at the end

    threading.Thread(target=drain, daemon=True).start()


# --- waybar's side, through AT-SPI ---------------------------------------------------

def waybar_nodes(role):
    apps = [a for a in children(pyatspi.Registry.getDesktop(0)) if a is not None and a.name == "waybar"]
    return [n for a in apps for n in descendants(a) if n.getRole() == role and showing(n)]


def window_extents(node):
    e = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return e.x, e.y, e.width, e.height


def icon_at_its_place():
    """waybar shows an icon over ICON_POINT (the bar is at the output's top left)."""
    for icon in waybar_nodes(pyatspi.ROLE_ICON):
        x, y, w, h = window_extents(icon)
        if x <= ICON_POINT[0] < x + w and y <= ICON_POINT[1] < y + h:
            return True
    return False


def hidden_to_tray(d, what):
    until(lambda: not d.views(), 20, f"{what}: the window is gone from the screen")
    until(lambda: len(d.program_items(d.app.pid)) == 1, 20,
          f"{what}: the program's item is registered with waybar's watcher")
    until(icon_at_its_place, 20, f"{what}: waybar shows the icon at ({ICON_POINT[0]}, {ICON_POINT[1]})")


def icon_gone(d, what):
    until(lambda: not d.program_items(d.app.pid), 20, f"{what}: the item is gone from waybar's watcher")
    until(lambda: not icon_at_its_place(), 20, f"{what}: waybar shows no icon any more")


def menu_choose(d, name):
    """The icon's menu (right click), and a click on its item NAME. GTK opens
    the menu at the pointer: the item's place is the pointer plus its offset in
    the menu; the click goes once the item is highlighted under the pointer.
    The pointer is set there again at each look, as a hand resting on the
    mouse moves it: the menu may map only after the pointer got there, and
    a surface mapped under a resting pointer may learn of it only at the
    next motion."""
    d.press(*ICON_POINT, "button3")
    items = until(lambda: {n.name: n for n in waybar_nodes(pyatspi.ROLE_MENU_ITEM)} or None, 20,
                  "a right click on the icon opens waybar's menu of it")
    require(set(items) == {"Восстановить", "Выход"}, f"the menu has «Восстановить» and «Выход» ({sorted(items)})")
    menu = require(waybar_nodes(pyatspi.ROLE_MENU), "the menu itself is there")[0]
    mx, my, _, _ = window_extents(menu)
    ix, iy, iw, ih = window_extents(items[name])
    x, y = ICON_POINT[0] + ix - mx + iw // 2, ICON_POINT[1] + iy - my + ih // 2
    d.trace.append(f"pointer to ({x}, {y})")

    def highlighted():
        d.command(f"seat - cursor set {x} {y}")
        return items[name].getState().contains(pyatspi.STATE_SELECTED)

    until(highlighted, 10, f"the pointer at ({x}, {y}) is on «{name}»")
    d.command("seat - cursor press button1")
    d.command("seat - cursor release button1")
    until(lambda: not waybar_nodes(pyatspi.ROLE_MENU_ITEM), 10, f"the menu closes on a click on «{name}»")


# --- the window's own controls ------------------------------------------------------

def focused(frame):
    """What has the keyboard focus in the window: role, name, description.
    What is not shown cannot have it: a unit list's popup, closed, is passed
    over with its items, since Qt 6.8 tells its current item as focused
    whether the list has the focus or not."""
    def shown_focused(node):
        for child in children(node):
            if child is None or not showing(child):
                continue
            if child.getState().contains(pyatspi.STATE_FOCUSED):
                return child
            found = shown_focused(child)
            if found is not None:
                return found
        return None

    node = shown_focused(frame)
    return (node.getRoleName(), node.name, node.description) if node is not None else None


def calculate_from_keyboard(d):
    """«Давление», МПа and 2 chosen and typed on the keyboard; Enter calculates."""
    frame = d.frame
    radio = ("radio button", "Температура", "")
    until(lambda: focused(frame) == radio, 10,
          lambda: f"the focus is where it was before Hide, on «Температура» ({focused(frame)})")
    pressure_edit = ("text", at.EDIT_NAMES["pressure"], "")
    d.keys("-k", "Down")
    until(lambda: find(frame, pyatspi.ROLE_RADIO_BUTTON, "Давление").getState().contains(pyatspi.STATE_CHECKED)
          and focused(frame) == pressure_edit, 10,
          lambda: f"Down chooses «Давление» and goes to its edit ({focused(frame)})")
    d.keys("-k", "Tab", "-k", "Tab")
    until(lambda: focused(frame)[2] == "Единица давления", 10,
          lambda: f"Tab, Tab: the pressure unit list ({focused(frame)})")
    d.keys("-k", "End")
    until(lambda: at.unit_list(frame, "Единица давления").name == "МПа", 10,
          lambda: f"End picks МПа ({at.unit_list(frame, 'Единица давления').name})")
    d.keys("-M", "shift", "-k", "Tab", "-k", "Tab", "-m", "shift")
    until(lambda: focused(frame) == pressure_edit, 10,
          lambda: f"Shift+Tab twice: back in the pressure edit ({focused(frame)})")
    d.keys("2")
    until(lambda: text_of(edit(frame, "pressure")) == "2", 10,
          lambda: f"2 typed over the selected value ({text_of(edit(frame, 'pressure'))!r})")
    d.keys("-k", "Return")
    expected = {"temperature": "212.37", "h_water": "908.6", "h_steam": "2797.4", "s_water": "2.4468",
                "s_steam": "6.3373"}
    shown = wait_for(lambda: all(text_of(edit(frame, k)) == v for k, v in expected.items()), 10)
    check(bool(shown), f"Enter: 2 МПа gives {expected} (shown: { {k: text_of(edit(frame, k)) for k in expected} })")


# --- scenarios ------------------------------------------------------------------------------

def no_tray(d):
    d.start_sway()
    d.start_input()
    d.start_program()
    d.hide()
    box = until(lambda: next(iter(at.alerts()), None), 20, "Hide with no bar: a message box appears")
    check(box.getRole() == pyatspi.ROLE_ALERT, f"it is an alert ({box.getRoleName()})")
    texts = [n.name for n in descendants(box) if n.getRole() == pyatspi.ROLE_LABEL and n.name]
    check(texts == [NO_TRAY_MESSAGE], f"it reads «{NO_TRAY_MESSAGE}» ({texts})")
    main_ids = [v["id"] for v in d.main_views()]
    boxes = [v for v in d.views() if v["id"] not in main_ids]
    check(len(boxes) == 1 and boxes[0]["focused"], f"sway has the box as a window of its own, focused ({len(boxes)})")
    main = d.main_view()
    check(main is not None and main["visible"], "the window stays on screen under the box")
    d.keys("-k", "Return")
    until(lambda: not at.alerts(), 10, "Enter presses OK: the box goes")
    d.back_and_focused("after OK")
    calculate_from_keyboard(d)


def waybar(d):
    d.start_sway()
    d.start_input()
    d.start_waybar()
    d.start_program()
    d.hide()
    hidden_to_tray(d, "Hide")
    d.press(*ICON_POINT)
    d.back_and_focused("a left click on the icon")
    icon_gone(d, "a left click on the icon")

    d.hide()
    hidden_to_tray(d, "Hide again")
    menu_choose(d, "Восстановить")
    d.back_and_focused("«Восстановить»")
    icon_gone(d, "«Восстановить»")

    d.hide()
    hidden_to_tray(d, "Hide a third time")
    menu_choose(d, "Выход")
    try:
        code = d.app.wait(timeout=30)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, f"«Выход» from the icon's menu ends the program with 0 (exit code {code})")
    until(lambda: not d.items(), 20, "no item is left with waybar's watcher")


def activation(d, focus):
    d.start_sway("focus_on_window_activation focus\n" if focus else "")
    d.start_input()
    d.start_program()
    d.switch_workspace(2)
    code = d.second_start("token")
    check(code == 0, f"a second start from the launcher, with a token, exits 0 (exit code {code})")
    if focus:
        until(lambda: (d.main_view() or {}).get("focused"), 20,
              "with «focus_on_window_activation focus» the window gets the focus")
        check(d.focused_workspace() == "1", f"its workspace 1 is shown (focused: {d.focused_workspace()})")
        check(not d.main_view()["urgent"], "it is not marked urgent")
    else:
        until(lambda: (d.main_view() or {}).get("urgent"), 20,
              "sway's default, «urgent»: the window is marked urgent")
        check(d.workspaces()["1"]["urgent"], "so is its workspace 1")
        check(d.focused_workspace() == "2" and not d.main_view()["focused"],
              f"the focus stays on workspace 2 (focused: {d.focused_workspace()})")
    check(holds(lambda: len(d.views()) == 1 and d.app.poll() is None, 1),
          "one window, of the first instance, which still runs")

    # Back to the window (its urgency goes once it has the focus), then from
    # workspace 2 again with no token.
    d.switch_workspace(1)
    until(lambda: (d.main_view() or {}).get("focused") and not d.main_view()["urgent"], 20,
          "on workspace 1 the window has the focus and is not urgent")
    d.switch_workspace(2)
    code = d.second_start("no-token")
    check(code == 0, f"a second start with no token exits 0 (exit code {code})")
    # With no token from a launcher the second start asks sway for one, with
    # no surface and no input event; sway grants it. Up to 1.9 the activation
    # follows the setting; from 1.10 on such a token may only mark the window
    # urgent, whatever the setting (swaywm/sway#7880).
    if focus and d.sway_version < (1, 10):
        until(lambda: (d.main_view() or {}).get("focused"), 20,
              "with no token, «focus_on_window_activation focus» gives the window the focus")
        check(d.focused_workspace() == "1", f"its workspace 1 is shown (focused: {d.focused_workspace()})")
    else:
        setting = "even with «focus_on_window_activation focus» (sway 1.10 and later)" if focus else "(sway's default)"
        until(lambda: (d.main_view() or {}).get("urgent"), 20, f"with no token the window is marked urgent {setting}")
        check(d.focused_workspace() == "2" and not d.main_view()["focused"],
              f"the focus stays on workspace 2 (focused: {d.focused_workspace()})")
    check(holds(lambda: len(d.views()) == 1 and d.app.poll() is None, 1),
          "one window, of the first instance, which still runs")


def hidden_second_start(d):
    d.start_sway()
    d.start_input()
    d.start_waybar()
    d.start_program()
    for how, what in (("token", "from the launcher, with a token"), ("plain", "with no token")):
        d.hide()
        hidden_to_tray(d, "Hide")
        code = d.second_start(how)
        check(code == 0, f"a second start {what} exits 0 (exit code {code})")
        d.back_and_focused(f"a second start {what}")
        icon_gone(d, f"a second start {what}")
        check(d.app.poll() is None, "the first instance still runs")


SCENARIOS = {
    "no-tray": no_tray,
    "waybar": waybar,
    "activation-urgent": lambda d: activation(d, focus=False),
    "activation-focus": lambda d: activation(d, focus=True),
    "hidden-second-start": hidden_second_start,
}
NEEDS_LAUNCHER = {"activation-urgent", "activation-focus", "hidden-second-start"}


def main():
    scenario, program = sys.argv[1:3]
    launcher = sys.argv[3] if len(sys.argv) > 3 else None
    if scenario not in SCENARIOS or (scenario in NEEDS_LAUNCHER and not launcher):
        print(f"FAIL: unknown scenario {scenario!r} or no launcher given for it")
        return 1
    desktop = Desktop(program, launcher)
    try:
        try:
            SCENARIOS[scenario](desktop)
        except Failure:
            pass  # reported where it failed
        except Exception as error:  # a widget not found, an interface missing, a tool failing
            check(False, f"{type(error).__name__}: {error}")
        if at.failures:
            try:
                desktop.show_state()
            except Exception as error:  # sway gone
                print(f"(no state: {type(error).__name__}: {error})")
    finally:
        desktop.stop()
    if at.failures:
        desktop.show_logs()
    print(f"e2e sway {scenario}: {'all passed' if at.failures == 0 else f'{at.failures} failed'}")
    return 1 if at.failures else 0


sys.exit(main())
