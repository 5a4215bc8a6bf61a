#!/usr/bin/python3
"""A stand-in for the user's service manager on the GNOME test's private
session bus: it owns org.freedesktop.systemd1 and answers GetUnit for the
units given on the command line, and that there is no such unit for any
other. Each unit asked for is noted on standard error.

Usage: systemd_stub.py UNIT...
"""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.systemd1"
PATH = "/org/freedesktop/systemd1"


class Manager(dbus.service.Object):
    def __init__(self, bus, units):
        super().__init__(bus, PATH)
        self.units = set(units)

    @dbus.service.method("org.freedesktop.systemd1.Manager", in_signature="s", out_signature="o")
    def GetUnit(self, unit):
        sys.stderr.write(f"GetUnit {unit}\n")
        sys.stderr.flush()
        if unit not in self.units:
            raise dbus.exceptions.DBusException(f"Unit {unit} not loaded.",
                                                name="org.freedesktop.systemd1.NoSuchUnit")
        return dbus.ObjectPath(PATH + "/unit/" + "".join(c if c.isalnum() else "_" for c in unit))


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    manager = Manager(bus, sys.argv[1:])
    GLib.MainLoop().run()
    del name, manager


if __name__ == "__main__":
    main()
