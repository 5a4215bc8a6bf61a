"""What the AT-SPI tests share: finding the program's window and its controls
by role and accessible name, reading them and doing their actions, as a
screen reader does. Needs pyatspi and a session bus with the accessibility
bus already started (the program joins it only if it exists when it starts).
"""

import time

import pyatspi

TITLE = "Расчет свойств воды и пара на линии насыщения"

# The six value edits by accessible name.
EDIT_NAMES = {
    "temperature": "Температура",
    "pressure": "Давление",
    "h_water": "Энтальпия насыщенной воды",
    "h_steam": "Энтальпия насыщенного пара",
    "s_water": "Энтропия насыщенной воды",
    "s_steam": "Энтропия насыщенного пара",
}

failures = 0


def check(ok, what):
    """Prints one PASS or FAIL line and counts the failures."""
    global failures
    print(("PASS: " if ok else "FAIL: ") + what, flush=True)
    if not ok:
        failures += 1
    return ok


def wait_for(condition, seconds):
    """Polls condition (a function) until it gives a true value or time is up."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            value = condition()
        except Exception:  # the tree may change under a query
            value = None
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(0.1)


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def descendants(node):
    for child in children(node):
        if child is None:
            continue
        yield child
        yield from descendants(child)


def applications():
    desktop = pyatspi.Registry.getDesktop(0)
    return [app for app in children(desktop) if app is not None and app.name == "parovik"]


def frames():
    """The main windows (titled TITLE, not a message box) over all applications named parovik."""
    return [w for app in applications() for w in children(app)
            if w is not None and w.name == TITLE and w.getRole() != pyatspi.ROLE_ALERT]


def alerts():
    """The program's message boxes."""
    return [w for app in applications() for w in children(app)
            if w is not None and w.getRole() == pyatspi.ROLE_ALERT]


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_VISIBLE) and states.contains(pyatspi.STATE_SHOWING)


def shown_frame(seconds):
    """The program's main window once it is shown, or None."""
    return wait_for(lambda: next((f for f in frames() if showing(f)), None), seconds)


def find_all(node, role, name):
    return [n for n in descendants(node) if n.getRole() == role and n.name == name]


def find(node, role, name):
    found = find_all(node, role, name)
    if not found:
        raise LookupError(f"no {role} named {name!r}")
    return found[0]


def edit(frame, which):
    return find(frame, pyatspi.ROLE_TEXT, EDIT_NAMES[which])


def unit_list(frame, what):
    """The unit list described as what. Qt on Linux reads a list's current
    item as its name; what the list is comes as its description."""
    return next(n for n in descendants(frame) if n.getRole() == pyatspi.ROLE_COMBO_BOX and n.description == what)


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def do_action(node, name):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == name:
            return action.doAction(i)
    raise LookupError(f"{node.getRoleName()} {node.name!r} has no action {name}")
