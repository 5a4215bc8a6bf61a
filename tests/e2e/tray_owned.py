#!/usr/bin/python3
"""Exits 0 when a notification area owns the screen's tray selection
(_NET_SYSTEM_TRAY_Sn) on the current X display, as Qt asks for it; 1 if not.
No tool of x11-utils reads a selection's owner."""

import ctypes
import sys

x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultScreen.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
selection = x.XInternAtom(display, b"_NET_SYSTEM_TRAY_S%d" % x.XDefaultScreen(display), 0)
owner = x.XGetSelectionOwner(display, selection)
x.XCloseDisplay(display)
sys.exit(0 if owner else 1)
