"""Presses a push button of the program's main window found by its accessible
name, through AT-SPI, as an assistive technology does.

Usage: atspi_press.py NAME   (exit code 0 once pressed, 1 if not found in 30 s)
"""

import sys

import pyatspi

from atspi_util import do_action, find, shown_frame, wait_for

name = sys.argv[1]
frame = shown_frame(30)
button = frame and wait_for(lambda: find(frame, pyatspi.ROLE_PUSH_BUTTON, name), 10)
if not button:
    print(f"FAIL: no push button {name!r} in a shown window", flush=True)
    sys.exit(1)
do_action(button, "Press")
