"""A desktop for hearing the program as a blind user does: Xvfb with openbox
and an XEmbed tray (xembed_tray.sh), a session bus with the accessibility bus, Orca itself with a
speech server, and the program, all private to the run. The session bus has a
runtime directory and home of its own, so that the accessibility bus it starts
has its socket there, where no other session's bus can take it away.

What Orca says is read from its debug output, every "SPEECH OUTPUT" line:
Orca writes it to a pseudo-terminal, which makes Python write it line by line.
speech-dispatcher runs with a module of its own that writes each utterance to
a file instead of a sound card, so Orca has a real speech server to talk to.

Orca normally runs once per user (it refuses to start while another Orca of
the user runs, and "--replace" kills that one): it is started here through its
own launcher with that check left out, so that neither a developer's own
screen reader nor another run is disturbed. It also ignores SIGTERM while it
waits for events, so it is ended with SIGKILL.
"""

import os
import pty
import re
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import tty

DISPLAYS = range(140, 160)

# /usr/bin/orca, less its one-Orca-per-user check and its renaming of the
# process to "orca" (which would make a user's own Orca refuse to start).
ORCA_LAUNCHER = r'''
import sys
orca = {"__name__": "orca_launcher", "__file__": "/usr/bin/orca"}
with open("/usr/bin/orca") as source:
    exec(compile(source.read(), "/usr/bin/orca", "exec"), orca)
orca["otherOrcas"] = lambda: []
orca["setProcessName"] = lambda name: False
sys.argv[0] = "orca"
sys.exit(orca["main"]())
'''

SPEECH_LINE = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\S+)?\s*(?:\{.*\})?\s*$")
QUEUED = "EVENT MANAGER: Queueing "
DEQUEUED = "EVENT MANAGER: Dequeued "
PRUNED = "EVENT MANAGER: Pruning "
# The last line Orca writes before it waits for events: Orca 43 starts the
# AT-SPI registry, Orca 48 its main loop.
READY = ("ORCA: Starting ATSPI registry", "ORCA: Starting Atspi main event loop")
# What Orca 48 writes on timers of its own, whatever the input: its generator
# clears a cache every 2 s, and 2.5 s after its queue empties it looks for
# the script to use. None of it comes of the last input, so Orca is quiet
# all the same.
HOUSEKEEPING = re.compile(r" - (GENERATOR: Clearing cache\.|SCRIPT MANAGER: Active script is: )")

# Another application's window, as a desktop always has one (the terminal a
# second start is typed in): the window manager gives it the focus when the
# program's window goes, and the screen reader then follows it there, so
# that the program's window is new to it when it comes back.
OTHER_WINDOW = r'''
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title=sys.argv[1])
window.set_default_size(400, 200)
window.add(Gtk.Label(label="$"))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
'''
OTHER_TITLE = "Терминал"

TRAY_OWNED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tray_owned.py")
XEMBED_TRAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xembed_tray.sh")


class SetupError(Exception):
    pass


def orca_version():
    """Orca's major version (43 on Debian 12, 48 on Debian 13): what Orca
    says and how it takes its keys changed between them."""
    ask = ("import sys; sys.path.insert(1, '/usr/lib/python3/dist-packages'); "
           "from orca import orca_platform; print(orca_platform.version)")
    found = subprocess.run(["/usr/bin/python3", "-c", ask], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True).stdout.strip()
    if not re.match(r"\d+\.", found):
        raise SetupError(f"Orca's version is not known ({found!r})")
    return int(found.split(".")[0])


def read_line(fd, seconds):
    """One line a starting server writes to a pipe when it is ready, without
    its newline ("" if none came in time); the pipe is closed after it. The
    line may come in more than one write: the pipe stays open until the
    newline, or the server would fail writing the rest."""
    line = b""
    deadline = time.monotonic() + seconds
    while not line.endswith(b"\n") and time.monotonic() < deadline:
        readable, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(fd, 256) if readable else b""
        if not chunk:
            break
        line += chunk
    os.close(fd)
    return line.decode().strip()


def wait_until(condition, seconds, step=0.05):
    """Polls condition until it gives a true value or time is up; answers its last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


class Desktop:
    """The X server, window manager, notification area, speech server and
    Orca; then the program (start_program). Use it as a context manager."""

    def __init__(self, log_dir=None):
        self.log_dir = log_dir
        self.processes = []  # (name, Popen), ended in reverse order
        self.lines = []  # Orca's debug output
        self.speech = []  # what Orca said, in order
        self.pending = 0  # events Orca has queued and not yet handled
        self.last_line = time.monotonic()
        self.orca_ready = False  # Orca listens for the accessibility events
        self.lock = threading.Lock()
        self.program = None

    # --- setting up --------------------------------------------------------

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="parovik-orca-")
        try:
            self._set_up()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _set_up(self):
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"),
                        GSETTINGS_BACKEND="memory", LC_ALL="ru_RU.UTF-8", LANG="ru_RU.UTF-8")
        self.env.pop("LANGUAGE", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self._start_x()
        self._start_session_bus()
        self._start_window_manager()
        self._start_tray()
        self._start_speech_server()
        self._start_orca()
        self._start_other_window()

    def _spawn(self, name, command, **options):
        options.setdefault("stdout", subprocess.DEVNULL)
        options.setdefault("stderr", open(os.path.join(self.root, name + ".log"), "w"))
        # Killed when this process ends, however it ends (a crash, a test
        # runner's timeout): no X server, bus or screen reader outlives a run.
        process = subprocess.Popen(["setpriv", "--pdeathsig", "KILL", "--", *command],
                                   env=options.pop("env", self.env), **options)
        self.processes.append((name, process))
        return process

    def _start_x(self):
        for number in DISPLAYS:
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            ready, write_end = os.pipe()
            server = self._spawn("xvfb", ["Xvfb", f":{number}", "-nolisten", "tcp", "-noreset",
                                          "-screen", "0", "1024x768x24", "-displayfd", str(write_end)],
                                 pass_fds=(write_end,))
            os.close(write_end)
            # The server writes the number once it listens.
            if read_line(ready, 20) == str(number):
                self.env["DISPLAY"] = f":{number}"
                return
            server.kill()  # another server took the number meanwhile
            server.wait()
            self.processes.pop()
        raise SetupError(f"no free X display in :{DISPLAYS[0]}-:{DISPLAYS[-1]}")

    def _log(self, name):
        try:
            with open(os.path.join(self.root, name + ".log")) as log:
                return log.read()[-2000:]
        except OSError:
            return "(no log)"

    def _start_session_bus(self):
        ready, write_end = os.pipe()
        self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", f"--print-address={write_end}"],
                    pass_fds=(write_end,))
        os.close(write_end)
        address = read_line(ready, 20)
        if not address:
            raise SetupError("the session bus did not start: " + self._log("dbus"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _quiet(self, *command):
        return subprocess.run(command, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True).stdout

    def _start_window_manager(self):
        # Debian's configuration, less the menu file of a package we lack.
        config = os.path.join(self.root, "openbox-rc.xml")
        with open("/etc/xdg/openbox/rc.xml") as rc, open(config, "w") as out:
            out.writelines(line for line in rc if "debian-menu.xml" not in line)
        self._spawn("openbox", ["openbox", "--config-file", config])
        if not wait_until(lambda: "window id" in self._quiet("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
                          and "=" in self._quiet("xprop", "-root", "_NET_WORKAREA"), 30, 0.1):
            raise SetupError("openbox did not start: " + self._log("openbox"))

    def _start_tray(self):
        self._spawn("tray", ["bash", XEMBED_TRAY])
        if not wait_until(lambda: subprocess.run(["/usr/bin/python3", TRAY_OWNED], env=self.env).returncode == 0,
                          30, 0.1):
            raise SetupError("the tray did not take the notification area: " + self._log("tray"))

    def _start_speech_server(self):
        # speech-dispatcher's generic module, with a command that appends each
        # utterance to a file; libao's null driver stands in for a sound card.
        config = os.path.join(self.root, "speechd")
        os.makedirs(os.path.join(config, "modules"))
        self.speech_file = os.path.join(self.root, "speech-dispatcher.txt")
        with open(os.path.join(config, "speechd.conf"), "w") as conf:
            conf.write('AddModule "file" "sd_generic" "file.conf"\nDefaultModule file\n'
                       'AudioOutputMethod "libao"\nLogLevel 3\n')
        with open(os.path.join(config, "modules", "file.conf"), "w") as conf:
            conf.write(f'GenericExecuteSynth "printf \'%s\\\\n\' \\\'$DATA\\\' >> {self.speech_file}"\n'
                       'GenericLanguage "ru" "ru" "utf-8"\nGenericLanguage "en" "en" "utf-8"\n'
                       'AddVoice "ru" "MALE1" "ru"\nAddVoice "en" "MALE1" "en"\nDefaultVoice "ru"\n')
        with open(os.path.join(self.env["HOME"], ".libao"), "w") as ao:
            ao.write("default_driver=null\n")
        sockets = os.path.join(self.env["XDG_RUNTIME_DIR"], "speech-dispatcher")
        os.makedirs(sockets)
        socket = os.path.join(sockets, "speechd.sock")
        server = self._spawn("speech-dispatcher", ["speech-dispatcher", "-s", "-t", "0", "-C", config,
                                                   "-c", "unix_socket", "-S", socket, "-L", self.root,
                                                   "-P", os.path.join(self.root, "speechd.pid")])
        if not wait_until(lambda: os.path.exists(socket) or server.poll() is not None, 30, 0.1) \
           or server.poll() is not None:
            raise SetupError("speech-dispatcher did not start: " + self._log("speech-dispatcher"))
        self.env["SPEECHD_ADDRESS"] = "unix_socket:" + socket

    def _start_orca(self):
        master, slave = pty.openpty()
        tty.setraw(slave)  # no echo, no "\r" added
        self.debug_log = open(os.path.join(self.root, "orca-debug.txt"), "w")
        # Keys are not echoed: what is heard is what the program tells.
        self.orca = self._spawn("orca", ["/usr/bin/python3", "-c", ORCA_LAUNCHER, "--debug-file=" + os.ttyname(slave),
                                         "--disable=braille,key-echo"], stdin=subprocess.DEVNULL)
        # Kept open here too: with no end of the terminal open, reading ours fails.
        self.pty_slave = slave
        threading.Thread(target=self._read_orca, args=(master,), daemon=True).start()
        started = wait_until(lambda: self.orca.poll() is not None or self.orca_ready, 60, 0.1)
        if not started or self.orca.poll() is not None:
            raise SetupError("Orca did not start: " + self._log("orca"))

    def _read_orca(self, master):
        rest = b""
        while True:
            try:
                data = os.read(master, 65536)
            except OSError:
                break
            if not data:
                break
            rest += data
            *complete, rest = rest.split(b"\n")
            for raw in complete:
                line = raw.decode("utf-8", "replace").rstrip("\r")
                self.debug_log.write(line + "\n")
                with self.lock:
                    self.lines.append(line)
                    if line.strip() and not HOUSEKEEPING.search(line):
                        self.last_line = time.monotonic()
                    if any(marker in line for marker in READY):
                        self.orca_ready = True
                    if QUEUED in line:
                        self.pending += 1
                    elif DEQUEUED in line or PRUNED in line:
                        self.pending -= 1
                    said = SPEECH_LINE.search(line)
                    if said:
                        self.speech.append(said.group(1))
            self.debug_log.flush()

    def _start_other_window(self):
        self._spawn("other-window", ["/usr/bin/python3", "-c", OTHER_WINDOW, OTHER_TITLE])
        if not wait_until(lambda: self._quiet("xdotool", "search", "--onlyvisible", "--name", "^" + OTHER_TITLE + "$"),
                          30, 0.1):
            raise SetupError("the other window did not show: " + self._log("other-window"))

    # --- the program -------------------------------------------------------

    def client_env(self):
        """What this process needs to reach the desktop as a client of its
        own (xdotool, AT-SPI): set it before pyatspi connects."""
        return {name: self.env[name] for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}

    def program_env(self):
        return dict(self.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")

    def start_program(self, command):
        self.program = self._spawn("program", command, env=self.program_env(), stderr=None)
        return self.program

    # --- input -------------------------------------------------------------

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.env, check=True)

    def key(self, *keys):
        self.xdotool("key", "--delay", "80", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "60", text)

    def orca_key(self, key, times=1):
        """Orca's modifier (Insert) held over key, pressed times in a row
        (quicker than Orca's double-click time)."""
        self.xdotool("keydown", "Insert", "key", "--repeat", str(times), "--delay", "120", key, "keyup", "Insert")

    # --- what Orca says ----------------------------------------------------

    def mark(self):
        with self.lock:
            return len(self.speech)

    def said(self, since=0):
        with self.lock:
            return list(self.speech[since:])

    def heard(self, since, *phrases, timeout=20):
        """Waits until each phrase (a regular expression) has been said since
        the mark, in this order; answers whether they all were."""
        def found():
            text = "\n".join(self.said(since))
            at = 0
            for phrase in phrases:
                match = re.compile(phrase).search(text, at)
                if not match:
                    return False
                at = match.end()
            return True
        return bool(wait_until(found, timeout))

    def settle(self, quiet=0.6, timeout=20):
        """Waits until Orca has handled every event it has queued and has been
        quiet for a while: what the last input made it say has been said."""
        def settled():
            with self.lock:
                return self.pending <= 0 and time.monotonic() - self.last_line >= quiet
        return bool(wait_until(settled, timeout))

    def speech_server_got(self, text):
        """Whether the speech server was given text to speak, as one utterance
        (a sentence of it) of its own."""
        try:
            with open(self.speech_file, encoding="utf-8", errors="replace") as spoken:
                return any(line.strip() == text for line in spoken)
        except OSError:
            return False

    # --- ending ------------------------------------------------------------

    def __exit__(self, *error):
        for name, process in reversed(self.processes):
            if process.poll() is None:
                # Orca does not end on SIGTERM while it waits for events.
                process.send_signal(signal.SIGKILL if name in ("orca", "program") else signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.log_dir:
            os.makedirs(self.log_dir, exist_ok=True)
            for name in ("orca-debug.txt", "speech-dispatcher.txt", "orca.log", "program.log"):
                path = os.path.join(self.root, name)
                if os.path.exists(path):
                    shutil.copy(path, os.path.join(self.log_dir, name))
        shutil.rmtree(self.root, ignore_errors=True)
        return False
