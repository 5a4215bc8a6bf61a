#!/usr/bin/python3
"""A stand-in for a terminal: a GTK 3 window with a command line. Return typed
into it starts PROGRAM, as a user's shell does, with no startup token in its
environment, and writes the program's exit code to CODE_FILE. STATE_FILE
says whether the window has the keyboard ("active") and what has been typed
("text ..."), so that keys are sent only once they can arrive.

Usage: gtk_terminal.py TITLE PROGRAM CODE_FILE STATE_FILE
"""

import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

title, program, code_file, state_file = sys.argv[1:5]


def write(path, text):
    with open(path + ".part", "w") as out:
        out.write(text + "\n")
    os.replace(path + ".part", path)


def run(_entry):
    env = [f"{k}={v}" for k, v in os.environ.items() if k not in ("DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN")]
    # Waited for off the main loop, so that the window keeps answering the
    # compositor meanwhile.
    pid, *_ = GLib.spawn_async(argv=[program], envp=env, flags=GLib.SpawnFlags.DO_NOT_REAP_CHILD)

    def ended(pid, status):
        GLib.spawn_close_pid(pid)
        write(code_file, str(os.waitstatus_to_exitcode(status)))

    GLib.child_watch_add(GLib.PRIORITY_DEFAULT, pid, ended)


window = Gtk.Window(title=title)
window.set_default_size(900, 600)
entry = Gtk.Entry()
entry.connect("activate", run)
window.add(entry)


def tell(*_):
    write(state_file, f"{'active' if window.is_active() and entry.has_focus() else 'inactive'}\ntext {entry.get_text()}")


window.connect("notify::is-active", tell)
entry.connect("notify::has-focus", tell)
entry.connect("changed", tell)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
