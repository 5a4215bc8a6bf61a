#!/usr/bin/python3
"""The real program on KWin (Wayland), started a second time as a desktop's
launcher starts it: with an activation token (activation_launcher), or
without one.

Usage: dbus-run-session -- kwin_test.py PROGRAM LAUNCHER DISPLAY_NUMBER [CASE...]

Starts Xvfb on :DISPLAY_NUMBER and kwin_wayland nested on it (its X11
windowed mode), so that xdotool on that display is the keyboard and mouse of
KWin's seat. KWin's Wayland socket is wl-kwin-DISPLAY_NUMBER; there is no
Xwayland. The program runs as a native Wayland client. What KWin shows
(minimised, active, stacking, demands attention) is read from KWin itself: a
script loaded over D-Bus reports back by calling a method of ours on the
private session bus.

Each second start is activation_launcher's command, which waits for the test
before it starts the program and again after, so that KWin's state is read
with the launcher's window still up. The test acts only once KWin's window
events have stopped for a moment (see Run.settle).

Cases (all, in this order, when none is named):
  minimised  the user minimises the window with KWin's shortcut (Meta+PgDown);
             a second start with a token brings it back, not minimised and
             active.
  covered    the launcher's window covers the program's and has the focus; a
             second start with a token brings the program's window to the
             front, active.
  no-token   the launcher's window covers the program's and has the focus; a
             second start with no token exits 0, still one window, which
             demands attention and leaves the focus where it is.
"""

import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

TITLE = "Расчет свойств воды и пара на линии насыщения"
APP_ID = "io.github.parovik.Parovik"
LAUNCHER_ID = "activation_launcher"
PROBE = "org.hs.KWinTestProbe"
# How long KWin's window events must have stopped before the test acts.
QUIET_SECONDS = 1.0
KWIN = "org.kde.KWin"
# What a script reports: every window KWin manages, with its place in the
# stacking order, and the active one. KWin 6 calls clients windows
# (windowList, activeWindow); KWin 5 has only the old names.
PROBE_SCRIPT = """
(function () {
  function describe(w) {
    var g = w.frameGeometry;
    return {id: String(w.internalId), caption: String(w.caption), appId: String(w.resourceClass),
            minimized: w.minimized, attention: w.demandsAttention, normal: w.normalWindow, stack: w.stackingOrder,
            x: g.x, y: g.y, width: g.width, height: g.height};
  }
  var six = typeof workspace.windowList === "function";
  var list = six ? workspace.windowList() : workspace.clientList();
  var current = six ? workspace.activeWindow : workspace.activeClient;
  callDBus("%(probe)s", "/Probe", "%(probe)s", "Report", "%(tag)s",
           JSON.stringify({windows: list.map(describe), active: current ? String(current.internalId) : null}));
})();
"""


# KWin's window events as they happen: to its output, so that a failure's
# report has their order, and to the test, which waits for them to stop.
WATCH_SCRIPT = """
function name(w) { return w ? JSON.stringify(String(w.caption)) : "none"; }
function log(what, w) {
  var line = "watch " + Date.now() + " " + what + " " + name(w);
  print(line);
  callDBus("%(probe)s", "/Probe", "%(probe)s", "Event", line);
}
if (typeof workspace.windowList === "function") {
  // KWin 6: a minimise and a demand for attention are signals of the window.
  var watch = function (w) {
    w.minimizedChanged.connect(function () { log(w.minimized ? "minimised" : "unminimised", w); });
    w.demandsAttentionChanged.connect(function () { log("attention " + w.demandsAttention, w); });
  };
  workspace.windowList().forEach(watch);
  workspace.windowAdded.connect(function (w) { log("added", w); watch(w); });
  workspace.windowRemoved.connect(function (w) { log("removed", w); });
  workspace.windowActivated.connect(function (w) { log("activated", w); });
} else {
  workspace.clientAdded.connect(function (w) { log("added", w); });
  workspace.clientRemoved.connect(function (w) { log("removed", w); });
  workspace.clientActivated.connect(function (w) { log("activated", w); });
  workspace.clientMinimized.connect(function (w) { log("minimised", w); });
  workspace.clientUnminimized.connect(function (w) { log("unminimised", w); });
  workspace.clientDemandsAttentionChanged.connect(function (w, set) { log("attention " + set, w); });
}
"""


class Failure(Exception):
    pass


class Probe(dbus.service.Object):
    """Where KWin's scripts report to."""

    def __init__(self, bus):
        self.name = dbus.service.BusName(PROBE, bus)
        super().__init__(bus, "/Probe")
        self.reports = {}
        self.last_event = time.monotonic()

    @dbus.service.method(PROBE, in_signature="ss")
    def Report(self, tag, data):
        self.reports[str(tag)] = str(data)

    @dbus.service.method(PROBE, in_signature="s")
    def Event(self, line):
        self.last_event = time.monotonic()


def pump(seconds):
    """Lets D-Bus calls in for a while."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not context.iteration(False):
            time.sleep(0.01)


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        pump(0.05)


class Run:
    def __init__(self, program, launcher, display):
        self.program = program
        self.launcher = launcher
        self.number = display
        self.display = ":%d" % display
        self.socket = "wl-kwin-%d" % display
        self.procs = []
        self.runtime = tempfile.mkdtemp(prefix="kwin-test-")
        os.chmod(self.runtime, 0o700)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_HOME=os.path.join(self.runtime, "config"),
                        XDG_DATA_HOME=os.path.join(self.runtime, "data"),
                        XDG_CACHE_HOME=os.path.join(self.runtime, "cache"))
        self.env.setdefault("LC_ALL", "ru_RU.UTF-8")
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_ACTIVATION_TOKEN",
                     "DESKTOP_STARTUP_ID"):
            self.env.pop(name, None)
        self.x_env = dict(self.env, DISPLAY=self.display)
        # The program's: Wayland only, so that it cannot fall back to X11.
        self.wl_env = dict(self.env, WAYLAND_DISPLAY=self.socket, QT_QPA_PLATFORM="wayland")
        self.wl_env.pop("DISPLAY", None)
        self.kwin_log = os.path.join(self.runtime, "kwin.log")
        self.kwin = None
        self.app = None
        self.bus = None
        self.probe = None
        self.scripts = 0
        self.script_prefix = None
        self.passed = 0

    def ok(self, what):
        self.passed += 1
        print("PASS: " + what, flush=True)

    # --- processes -------------------------------------------------------
    def spawn(self, args, env, **kw):
        proc = subprocess.Popen(args, env=env, **kw)
        self.procs.append(proc)
        return proc

    def start_x(self):
        # Xvfb writes the display number once it accepts clients; one that
        # finds the display taken exits without writing it.
        ready_r, ready_w = os.pipe()
        self.spawn(["Xvfb", self.display, "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                    "-displayfd", str(ready_w)],
                   self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(ready_w,))
        os.close(ready_w)
        with os.fdopen(ready_r) as ready:
            if not select.select([ready], [], [], 30)[0]:
                raise Failure("Xvfb did not start on %s within 30 s" % self.display)
            answer = ready.readline().strip()
        if answer != self.display[1:]:
            raise Failure("Xvfb did not start on %s (is the display taken?)" % self.display)

    def start_kwin(self):
        # The installed binary carries a file capability (CAP_SYS_RESOURCE,
        # for its real-time scheduling) that a container may refuse to exec
        # with: a plain copy has none and runs the same.
        kwin = shutil.which("kwin_wayland")
        if kwin is None:
            raise Failure("no kwin_wayland")
        copy = os.path.join(self.runtime, "kwin_wayland")
        shutil.copyfile(kwin, copy)
        os.chmod(copy, 0o755)
        # KWin's default focus stealing prevention (low: a new window takes
        # the focus, so the launcher's does), written down; and no window
        # decorations: Debian's KWin without Breeze falls back to a QML theme
        # that needs Plasma's modules.
        os.makedirs(self.env["XDG_CONFIG_HOME"])
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "kwinrc"), "w") as config:
            config.write("[Windows]\nFocusStealingPreventionLevel=1\n[org.kde.kdecoration2]\nNoPlugin=true\n")
        self.bus = dbus.SessionBus()
        self.probe = Probe(self.bus)
        with open(self.kwin_log, "w") as log:
            self.kwin = self.spawn([copy, "--x11-display", self.display, "--socket", self.socket, "--no-lockscreen",
                                    "--no-kactivities", "--width", "1024", "--height", "768"],
                                   dict(self.env, QT_LOGGING_RULES="kwin_core.debug=true"), stdout=log,
                                   stderr=subprocess.STDOUT)

        def ready():
            if self.kwin.poll() is not None:
                raise Failure("kwin_wayland exited with %r:\n%s" % (self.kwin.returncode, self.log()))
            return (os.path.exists(os.path.join(self.runtime, self.socket)) and
                    self.bus.name_has_owner(KWIN) and self.windows() is not None)

        wait_until(ready, 30, "kwin_wayland")
        self.load_script(WATCH_SCRIPT % {"probe": PROBE}, "watch")
        # Keys on the X display go to the window with the X input focus:
        # KWin's output window, the only one there.
        # (Its name is in _NET_WM_NAME alone, which xdotool's search skips.)
        children = subprocess.run(["xwininfo", "-root", "-children"], env=self.x_env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True).stdout.splitlines()
        output = [line.split()[0] for line in children if '"KDE Wayland Compositor' in line]
        if len(output) != 1:
            raise Failure("KWin's window on %s: %r" % (self.display, output))
        self.xdotool("windowfocus", "--sync", output[0])
        self.xdotool("mousemove", "--window", output[0], "1000", "740")

    def log(self):
        """KWin's output: the watch script's lines, what it says on activation,
        and its warnings; not its start-up report nor its other debug lines."""
        def wanted(line):
            if line.startswith("kwin_core:"):
                return "X-KDE-Wayland-Interfaces" not in line and re.search("activat|refusing|grant|token|attention", line, re.IGNORECASE) is not None
            return ":" in line and not line.startswith(("OpenGL", "GLSL", "Driver", "GPU", "Mesa", "Linux", "Requires",
                                                        "Texture", "Virtual"))

        with open(self.kwin_log, errors="replace") as log:
            return "".join(line for line in log if wanted(line))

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

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.x_env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True)

    # --- KWin's side -----------------------------------------------------
    def load_script(self, text, name):
        """Loads a script into KWin and runs it; answers the path of its file."""
        path = os.path.join(self.runtime, name + ".js")
        with open(path, "w") as script:
            script.write(text)
        # Called with their signatures: loadScript has overloads, which
        # dbus-python's introspection cannot tell apart.
        number = int(self.bus.call_blocking(KWIN, "/Scripting", "org.kde.kwin.Scripting", "loadScript", "ss",
                                            (path, name)))
        self.bus.call_blocking(KWIN, self.script_object(number), "org.kde.kwin.Script", "run", "", ())
        return path

    def script_object(self, number):
        """Where KWin puts a loaded script on the bus: KWin 6 under
        /Scripting/ScriptN, KWin 5 at /N. Told by the first script, from the
        nodes /Scripting has then."""
        if self.script_prefix is None:
            nodes = self.bus.call_blocking(KWIN, "/Scripting", "org.freedesktop.DBus.Introspectable", "Introspect",
                                           "", ())
            self.script_prefix = ("/Scripting/Script" if re.search(r'<node name="Script%d"\s*/>' % number, nodes)
                                  else "/")
        return "%s%d" % (self.script_prefix, number)

    def windows(self):
        """KWin's windows and its active window, from a script of its own;
        None while it cannot run one yet."""
        self.scripts += 1
        tag = "probe%d" % self.scripts
        try:
            path = self.load_script(PROBE_SCRIPT % {"probe": PROBE, "tag": tag}, tag)
            deadline = time.monotonic() + 10
            while tag not in self.probe.reports:
                if time.monotonic() > deadline:
                    raise Failure("KWin's script did not report")
                pump(0.01)
            self.bus.call_blocking(KWIN, "/Scripting", "org.kde.kwin.Scripting", "unloadScript", "s", (tag,))
            os.unlink(path)
        except dbus.DBusException:
            return None
        state = json.loads(self.probe.reports.pop(tag))
        for window in state["windows"]:
            window["active"] = window["id"] == state["active"]
        return state["windows"]

    def main_window(self, windows=None):
        """The program's main window as KWin shows it; a failure if there is
        not exactly one window of the program's."""
        windows = self.windows() if windows is None else windows
        ours = [w for w in windows if w["appId"] == APP_ID]
        if len(ours) > 1:
            raise Failure("%d windows of the program's: %s" % (len(ours), ours))
        return ours[0] if ours and ours[0]["caption"] == TITLE else None

    def launcher_window(self, windows=None):
        windows = self.windows() if windows is None else windows
        ours = [w for w in windows if w["appId"] == LAUNCHER_ID]
        return ours[0] if len(ours) == 1 else None

    def settle(self):
        """Waits until the program's window is active and KWin has seen no
        window event for a while, as a user sees the window settled before
        acting. Qt 6.4's Wayland plugin answers each activation of the window
        with activation requests of its own (a token for its surface, then
        xdg_activation_v1.activate), which KWin carries out some
        milliseconds later: a minimise or a new window within those is
        undone or loses the focus again. (Qt 6.8's sends none; waiting costs
        it only the quiet second.)"""
        def settled():
            return ((self.main_window() or {}).get("active") and
                    time.monotonic() - self.probe.last_event >= QUIET_SECONDS)

        wait_until(settled, 30, "the program's window active, and KWin's events to stop")

    # --- the program -----------------------------------------------------
    def start_program(self):
        with open(os.path.join(self.runtime, "program.log"), "w") as log:
            self.app = self.spawn([self.program], self.wl_env, stdout=log, stderr=subprocess.STDOUT)
        wait_until(lambda: (self.main_window() or {}).get("active"), 30, "the program's window, active")
        self.settle()

    def second_start(self, launcher_options, before):
        """Starts the program again through the launcher: once the launcher
        has started its command, before() checks KWin's state, then the
        second start runs; answers once it has ended, the launcher's window
        still up."""
        return Launch(self, launcher_options, before)

    def press(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def show(self, windows):
        """KWin's view of the windows, for a failure's message."""
        return "; ".join("%s: minimised %s, active %s, demands attention %s, stacking %d, %dx%d+%d+%d" % (
            w["caption"], w["minimized"], w["active"], w["attention"], w["stack"], w["width"], w["height"], w["x"],
            w["y"]) for w in windows)

    def program_output(self):
        with open(os.path.join(self.runtime, "program.log"), errors="replace") as log:
            return log.read()


class Launch:
    """activation_launcher starting the program a second time. Its command
    says it has started, waits for a line on its standard input, starts the
    program, reports the exit code and waits for another line: the launcher's
    window, which stays up while the command runs, is there before the second
    start and still there when KWin's state is read after it."""

    def __init__(self, run, options, before):
        self.run = run
        command = 'echo started; read -r _; "$0"; code=$?; echo "second start exited $code"; read -r _; exit $code'
        self.err_path = os.path.join(run.runtime, "launcher.log")
        with open(self.err_path, "w") as err:
            self.proc = subprocess.Popen([run.launcher, *options, "--", "sh", "-c", command, run.program],
                                         env=run.wl_env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=err,
                                         text=True)
        run.procs.append(self.proc)
        self.lines = []
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        self.wait_line("started", "the launcher to start its command")
        tokens = [line.partition("=")[2] for line in self.lines if line.startswith("XDG_ACTIVATION_TOKEN=")]
        self.token = tokens[0] if tokens else None
        if self.token is None and "--no-token" not in options:
            raise Failure("the launcher got no token: " + self.output())
        before(run.windows())
        self.proc.stdin.write("\n")
        self.proc.stdin.flush()
        exited = self.wait_line("second start exited ", "the second start to end")
        self.code = int(exited.split()[-1])

    def wait_line(self, start, what):
        def line():
            found = next((line for line in self.lines if line.startswith(start)), None)
            if found is None and self.proc.poll() is not None:
                raise Failure("the launcher ended with %r waiting for %s: %s" % (self.proc.returncode, what,
                                                                                 self.output()))
            return found

        try:
            return wait_until(line, 60, what)
        except Failure as failure:
            raise Failure("%s; launcher: %s" % (failure, self.output()))

    def read(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))

    def output(self):
        with open(self.err_path, errors="replace") as err:
            return "stdout %r, stderr %r" % (self.lines, err.read())

    def finish(self):
        """Lets the launcher end; it must end with the second start's code,
        and its window must go."""
        self.proc.stdin.write("\n")
        self.proc.stdin.close()
        try:
            code = self.proc.wait(20)
        except subprocess.TimeoutExpired:
            raise Failure("the launcher did not end: " + self.output())
        if code != self.code:
            raise Failure("the launcher ended with %d, the second start with %d" % (code, self.code))
        wait_until(lambda: self.run.launcher_window() is None, 10, "the launcher's window to go")
        # KWin gives the focus back to the program's window.
        self.run.settle()


def covers(top, below):
    return (top["x"] <= below["x"] and top["y"] <= below["y"] and
            top["x"] + top["width"] >= below["x"] + below["width"] and
            top["y"] + top["height"] >= below["y"] + below["height"])


def case_minimised(run):
    """The user minimises the window (KWin's shortcut, Meta+PgDown); a second
    start with a token brings it back, not minimised, and active."""
    run.press("super+Next")
    window = wait_until(lambda: (lambda w: w if w and w["minimized"] else None)(run.main_window()), 10,
                        "the window to be minimised by Meta+PgDown")
    if window["active"]:
        raise Failure("the minimised window is still active")
    run.ok("Meta+PgDown minimises the window")

    def before(windows):
        window, launcher = run.main_window(windows), run.launcher_window(windows)
        if not (window and window["minimized"] and launcher and launcher["active"]):
            raise Failure("before the second start: " + run.show(windows))

    launch = run.second_start(["--app-id", APP_ID], before)
    if launch.code != 0:
        raise Failure("the second start ended with %d: %s" % (launch.code, launch.output()))
    try:
        wait_until(lambda: (lambda w: w and not w["minimized"] and w["active"])(run.main_window()), 10,
                   "the window back, not minimised, and active")
    except Failure as failure:
        raise Failure("%s; KWin shows: %s" % (failure, run.show(run.windows())))
    launch.finish()
    run.ok("a second start with the token %s brings the minimised window back, active" % launch.token)


def covered_before(run):
    def before(windows):
        window, launcher = run.main_window(windows), run.launcher_window(windows)
        if not (window and launcher and launcher["active"] and not window["active"] and not window["minimized"] and
                launcher["stack"] > window["stack"] and covers(launcher, window)):
            raise Failure("before the second start, the launcher's window is not over the program's with the focus: " +
                          run.show(windows))

    return before


def case_covered(run):
    """The launcher's window, as large as the screen, covers the program's
    and has the focus; a second start with a token brings the program's
    window to the front, active."""
    launch = run.second_start(["--app-id", APP_ID, "--size", "1024x768", "--title", "a window over it"],
                              covered_before(run))
    if launch.code != 0:
        raise Failure("the second start ended with %d: %s" % (launch.code, launch.output()))

    def in_front():
        windows = run.windows()
        window, launcher = run.main_window(windows), run.launcher_window(windows)
        return (window and launcher and window["active"] and not window["minimized"] and
                window["stack"] > launcher["stack"])

    try:
        wait_until(in_front, 10, "the program's window in front of the launcher's, active")
    except Failure as failure:
        raise Failure("%s; KWin shows: %s" % (failure, run.show(run.windows())))
    launch.finish()
    run.ok("a second start with the token %s brings the covered window to the front, active" % launch.token)


def case_no_token(run):
    """The launcher's window covers the program's and has the focus; a second
    start with no token exits 0, and the one window of the program's asks
    for attention and leaves the focus where it is."""
    launch = run.second_start(["--no-token", "--size", "1024x768", "--title", "a window over it"],
                              covered_before(run))
    if launch.code != 0:
        raise Failure("the second start ended with %d: %s" % (launch.code, launch.output()))
    try:
        wait_until(lambda: (run.main_window() or {}).get("attention"), 10, "the window to demand attention")
    except Failure as failure:
        raise Failure("%s; KWin shows: %s" % (failure, run.show(run.windows())))
    windows = run.windows()
    window, launcher = run.main_window(windows), run.launcher_window(windows)
    if not (window and launcher and launcher["active"] and not window["active"] and
            launcher["stack"] > window["stack"]):
        raise Failure("with no token the focus moved: " + run.show(windows))
    launch.finish()
    run.ok("a second start with no token exits 0; the one window demands attention, the focus stays")


CASES = {"minimised": case_minimised, "covered": case_covered, "no-token": case_no_token}


def main():
    program, launcher, display = sys.argv[1], sys.argv[2], int(sys.argv[3])
    chosen = sys.argv[4:] or list(CASES)
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        print("run it under dbus-run-session", file=sys.stderr)
        return 2
    DBusGMainLoop(set_as_default=True)
    # A ctest time-out or ^C still ends the processes started here.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    run = Run(program, launcher, display)
    try:
        run.start_x()
        run.start_kwin()
        run.start_program()
        for name in chosen:
            CASES[name](run)
    except Failure as failure:
        print("FAIL: %s" % failure, flush=True)
        if run.kwin is not None:
            print("kwin_wayland's output:\n" + run.log(), flush=True)
        if run.app is not None:
            print("the program's output:\n" + run.program_output(), flush=True)
        return 1
    finally:
        run.stop()
    print("kwin: %d passed, 0 failed" % run.passed, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
