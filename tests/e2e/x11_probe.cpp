/*
 * Helpers that read what the X server and window manager say about windows by running xprop,
 * xwininfo and xdotool and parsing their text output, plus two that ask the keyboard state
 * directly through Xlib and XKB. Each tool call goes through Run, so a tool that fails or is slow
 * yields empty or partial text, and the parsers then return empty values instead of failing.
 * Window ids reach the tools in hex through Hex. The Xlib helpers each open and close their own
 * display connection, apart from Qt's.
 */
#include "x11_probe.h"

#include <QCoreApplication>
#include <QProcess>

#include <X11/XKBlib.h>

QString Run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  // The result is not checked: after five seconds, whatever output has arrived is what is
  // returned.
  process.waitForFinished(5000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

QString Hex(WId id) { return QStringLiteral("0x") + QString::number(id, 16); }

// "Normal", "Iconic" or "" (no WM_STATE: withdrawn, or no manager at all).
QString WmState(WId id) {
  const QString out = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), Hex(id), QStringLiteral("WM_STATE")});
  const qsizetype at = out.indexOf(QStringLiteral("window state: "));
  // 14 is the length of "window state: ", so "window state: Iconic" yields "Iconic"; an absent
  // property yields an empty string.
  return at < 0 ? QString() : out.mid(at + 14).section(u'\n', 0, 0).trimmed();
}

bool HiddenState(WId id) {
  return Run(QStringLiteral("xprop"), {QStringLiteral("-id"), Hex(id), QStringLiteral("_NET_WM_STATE")})
      .contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
}

// "IsViewable", "IsUnMapped" or "IsUnviewable".
QString MapState(WId id) {
  const QString out = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Hex(id)});
  const qsizetype at = out.indexOf(QStringLiteral("Map State: "));
  // 11 is the length of "Map State: ".
  return at < 0 ? QString() : out.mid(at + 11).section(u'\n', 0, 0).trimmed();
}

// The windows that hold a client window, up to (not including) the root: a
// window manager's frame among them.
QList<WId> FrameChain(WId id) {
  QList<WId> chain;
  // At most eight levels are climbed, so the chain holds at most eight ids even if the root is not
  // reached.
  for (int depth = 0; depth < 8; ++depth) {
    const QString tree = Run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), Hex(id)});
    const QString parent = tree.section(QStringLiteral("Parent window id: "), 1).section(u' ', 0, 0);
    // The loop stops before the root is added, or when the output has no parent line at all.
    if (parent.isEmpty() ||
        tree.contains(QStringLiteral("Parent window id: ") + parent + QStringLiteral(" (the root window)")))
      break;
    id = parent.toULongLong(nullptr, 16);
    chain.push_back(id);
  }
  return chain;
}

bool ManagerRuns() {
  return Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
      .contains(QStringLiteral("window id"));
}

bool IndicatorOn(const char* name) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Atom atom = XInternAtom(display, name, True);
  Bool on = False;
  // With only_if_exists True, an unknown indicator name gives None, and it is then reported as
  // off, as is a failed query.
  if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) on = False;
  XCloseDisplay(display);
  return on;
}

QString KeyboardReport() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return QStringLiteral("no display");
  QStringList down;
  char keys[32] = {};
  XQueryKeymap(display, keys);
  // XQueryKeymap sets one bit per keycode in 32 bytes: keycode 37 is bit 5 of byte 4.
  for (int code = 0; code < 256; ++code)
    if (keys[code / 8] & (1 << (code % 8))) {
      const KeySym sym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
      const char* name = sym == NoSymbol ? nullptr : XKeysymToString(sym);
      down << (name ? QString::fromLatin1(name) : QString::number(code));
    }
  XkbStateRec state{};
  XkbGetState(display, XkbUseCoreKbd, &state);
  // This only checks whether another client holds the keyboard; a grab that succeeds is released
  // at once.
  const int grab = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (grab == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
  XCloseDisplay(display);
  return QStringLiteral("keys down [%1], XKB modifiers 0x%2 locked 0x%3 group %4, keyboard %5")
      .arg(down.join(u' '))
      .arg(state.mods, 0, 16)
      .arg(state.locked_mods, 0, 16)
      .arg(state.group)
      .arg(grab == GrabSuccess      ? QStringLiteral("free")
           : grab == AlreadyGrabbed ? QStringLiteral("grabbed by a client")
                                    : QStringLiteral("not grabbable (%1)").arg(grab));
}

// Where the tray shows our icon: the program's small viewable window.
QRect TrayIconOnScreen() {
  const QStringList ids =
      Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--class"), QCoreApplication::applicationName()})
          .split(u'\n', Qt::SkipEmptyParts);
  for (const QString& id : ids) {
    QRect rect;
    const QString shell =
        Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    for (const QString& line : shell.split(u'\n')) {
      const int value = line.section(u'=', 1).toInt();
      if (line.startsWith(QStringLiteral("X="))) rect.moveLeft(value);
      if (line.startsWith(QStringLiteral("Y="))) rect.moveTop(value);
      if (line.startsWith(QStringLiteral("WIDTH="))) rect.setWidth(value);
      if (line.startsWith(QStringLiteral("HEIGHT="))) rect.setHeight(value);
    }
    // A width of 2 to 64 picks the small tray icon window out of the program's visible windows.
    // The first match wins, and no match returns an empty rectangle.
    if (rect.width() > 1 && rect.width() <= 64) return rect;
  }
  return {};
}

// Only exit code 0 counts as success; a tool that cannot start or crashes returns a negative code.
bool Xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

// count repeats the click 100 ms apart, so a count of 2 is a double-click.
bool ClickAt(const QPoint& at, int button, int count) {
  return Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                  QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
                  QStringLiteral("--delay"), QStringLiteral("100"), QString::number(button)});
}
