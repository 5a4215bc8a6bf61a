"""What the X11 end-to-end tests in Python share: real keys and clicks
through the X server (xdotool), the clipboard (xclip) and openbox as the
window manager. Controls are found through AT-SPI (atspi_util)."""

import os
import subprocess

import pyatspi

from atspi_util import wait_for


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def type_text(text):
    """Types text with real keys; read from standard input, so that a leading "-" is text."""
    subprocess.run(["xdotool", "type", "--delay", "20", "--file", "-"], input=text.encode(), check=True)


def click(node):
    """A real click in the middle of a control, where AT-SPI says it is on the screen."""
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", str(extents.x + extents.width // 2), str(extents.y + extents.height // 2), "click", "1")


def clipboard(target):
    result = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", target], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, timeout=10)
    return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None


def set_clipboard(text):
    """Another program takes the clipboard (xclip stays its owner in the background)."""
    process = subprocess.Popen(["xclip", "-selection", "clipboard", "-i"], stdin=subprocess.PIPE)
    process.communicate(text.encode())
    wait_for(lambda: clipboard("UTF8_STRING") == text, 5)


def start_window_manager(root):
    """openbox without Debian's menu (its generator is slow), ready once it
    names itself on the root window."""
    config = os.path.join(root, "openbox-rc.xml")
    with open("/etc/xdg/openbox/rc.xml") as rc, open(config, "w") as out:
        out.writelines(line for line in rc if "debian-menu.xml" not in line)
    process = subprocess.Popen(["openbox", "--config-file", config], stderr=subprocess.DEVNULL)
    wait_for(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                   stdout=subprocess.PIPE, text=True).stdout, 20)
    return process
