#!/usr/bin/python3
"""A stand-in for the user's service manager on the GNOME test's private
session bus: it owns org.freedesktop.systemd1 and answers GetUnit for the
units given on the command line, and that there is no such unit for any
other; StartUnit and StopUnit (the X11 services' targets the shell starts
with Xwayland) it takes as jobs done at once. Each unit asked for is noted
on standard error.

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
        self.jobs = 0

    @dbus.service.method("org.freedesktop.systemd1.Manager", in_signature="s", out_signature="o")
    def GetUnit(self, unit):
        sys.stderr.write(f"GetUnit {unit}\n")
        sys.stderr.flush()
        if unit not in self.units:
            raise dbus.exceptions.DBusException(f"Unit {unit} not loaded.",
                                                name="org.freedesktop.systemd1.NoSuchUnit")
        return dbus.ObjectPath(PATH + "/unit/" + "".join(c if c.isalnum() else "_" for c in unit))

    # What the shell starts and stops with Xwayland (the X11 services'
    # targets): each job is done at once, as systemd tells it, by JobRemoved.
    @dbus.service.method("org.freedesktop.systemd1.Manager", in_signature="ss", out_signature="o")
    def StartUnit(self, unit, mode):
        return self.job("StartUnit", unit, mode)

    @dbus.service.method("org.freedesktop.systemd1.Manager", in_signature="ss", out_signature="o")
    def StopUnit(self, unit, mode):
        return self.job("StopUnit", unit, mode)

    def job(self, what, unit, mode):
        sys.stderr.write(f"{what} {unit} {mode}\n")
        sys.stderr.flush()
        self.jobs += 1
        path = dbus.ObjectPath(f"{PATH}/job/{self.jobs}")
        GLib.idle_add(lambda: self.JobRemoved(dbus.UInt32(self.jobs), path, unit, "done") and False)
        return path

    @dbus.service.signal("org.freedesktop.systemd1.Manager", signature="uoss")
    def JobRemoved(self, job_id, job, unit, result):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    manager = Manager(bus, sys.argv[1:])
    GLib.MainLoop().run()
    del name, manager


if __name__ == "__main__":
    main()
