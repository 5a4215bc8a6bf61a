// The program's window put into the notification area (trayer) and brought
// back, many times over, by each way back a user has: a double-click on the
// icon, «Восстановить» from the icon's menu, and a second start of the
// program. Run on Xvfb through with_tray.sh, with a window manager (openbox)
// or without one (HS_EXPECT_WM says which). What the window system says of
// the window is read with xprop and xwininfo, not from the program.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "app/saturation_app.h"
#include "gui_test_support.h"
#include "platform/tray.h"
#include "ui/resource_ids.h"
#include "ui/saturation_dlg.h"
#include "x11_probe.h"

namespace {

constexpr int kCycles = 20;

enum class Path { DoubleClick, IconMenu, SecondStart };
enum class Left { Minimised, Covered, OnAnotherDesktop };

// The desktop shown, and a window's desktop, as the window manager has them.
QString CurrentDesktop() {
  return Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CURRENT_DESKTOP")})
      .section(u'=', 1)
      .trimmed();
}

QString WindowDesktop(WId id) {
  return Run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_WM_DESKTOP")})
      .section(u'=', 1)
      .trimmed();
}

// The key presses and releases Qt hands to the application's objects, each
// with its object, briefly: a key that does not arrive is then told apart
// from one that went elsewhere or came with a modifier. (Xlib's names for the
// event types are macros here.)
#pragma push_macro("KeyPress")
#pragma push_macro("KeyRelease")
#undef KeyPress
#undef KeyRelease
class KeyEventLog : public QObject {
 public:
  QStringList lines;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    lines << QStringLiteral("%1 %2 %3 (modifiers 0x%4)")
                 .arg(QString::fromLatin1(receiver->metaObject()->className()),
                      event->type() == QEvent::KeyPress ? QStringLiteral("press") : QStringLiteral("release"),
                      key->text().isEmpty() ? QStringLiteral("0x%1").arg(key->key(), 0, 16) : key->text())
                 .arg(static_cast<int>(key->modifiers()), 0, 16);
    return false;
  }
};
#pragma pop_macro("KeyRelease")
#pragma pop_macro("KeyPress")

}  // namespace

class RestoreCyclesTest : public QObject {
  Q_OBJECT

 private:
  CSaturationApp* app_ = nullptr;
  CSaturationDlg* dlg_ = nullptr;
  bool manager_ = false;

  WId Id() const { return dlg_->Window()->winId(); }
  // Where the window's client area is on the screen (its frame's position as
  // Qt reports it changes once Qt learns the frame's size).
  QPoint Place() const { return dlg_->Window()->geometry().topLeft(); }

  QString Describe() const {
    const QPoint at = Place();
    return QStringLiteral("map %1, WM_STATE '%2', hidden %3, minimised %4, active %5, at %6,%7, desktop %8 of %9")
        .arg(MapState(Id()), WmState(Id()))
        .arg(HiddenState(Id()))
        .arg(dlg_->Window()->isMinimized())
        .arg(dlg_->Window()->isActiveWindow())
        .arg(at.x())
        .arg(at.y())
        .arg(WindowDesktop(Id()), CurrentDesktop());
  }

  // Who has the focus, by the X server, the window manager and Qt.
  QString FocusReport() const {
    const QWidget* focus = QApplication::focusWidget();
    const auto name = [](const QObject* o) {
      return o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("none");
    };
    return QStringLiteral("popup %1, grabber %2, modal %3, active window %4 '%5'; ")
               .arg(name(QApplication::activePopupWidget()), name(QWidget::mouseGrabber()),
                    name(QApplication::activeModalWidget()), name(QApplication::activeWindow()),
                    QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle() : QString()) +
           Describe() +
           QStringLiteral("; under the pointer: %1; X focus %2; %3; Qt focus window %4, focus %5")
               .arg(Run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation")}).trimmed(),
                    Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed(),
                    Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")})
                        .trimmed(),
                    QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->title() : QStringLiteral("none"),
                    focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("none")) +
           QStringLiteral("; window %1, frames").arg(Id()) +
           [this] {
             QString chain;
             for (WId w : FrameChain(Id())) chain += u' ' + Hex(w);
             return chain;
           }() +
           QStringLiteral("; under the pointer holds: ") + [] {
             const QString under =
                 Run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
             const QString top = under.section(QStringLiteral("WINDOW="), 1).section(u'\n', 0, 0);
             return Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), top, QStringLiteral("-tree")}).simplified();
           }();
  }

  // The window is back whole: mapped, in the normal state where a manager
  // keeps states, at its place, active.
  bool BackWhole(const QPoint& place) const {
    if (MapState(Id()) != QStringLiteral("IsViewable")) return false;
    if (manager_ && (WmState(Id()) != QStringLiteral("Normal") || HiddenState(Id()))) return false;
    return Place() == place && !dlg_->Window()->isMinimized() && dlg_->Window()->isActiveWindow();
  }

  // A click on the toolbar's hide button.
  void Hide() {
    CDialogToolBar& bar = dlg_->ToolBar();
    QWidget* button = nullptr;
    for (int i = 0; i < bar.GetCount(); ++i)
      if (bar.GetItemID(i) == rid::kHide) button = bar.ButtonWidget(i);
    QVERIFY(button != nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY2(WaitFor(
                 [this] { return MapState(Id()) == QStringLiteral("IsUnMapped") && !TrayIconOnScreen().isEmpty(); }),
             qPrintable(Describe()));
  }

 private slots:
  void initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    manager_ = qEnvironmentVariableIntValue("HS_EXPECT_WM") != 0;
    QCOMPARE(ManagerRuns(), manager_);
    QVERIFY2(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }), "no notification area");
    app_ = new CSaturationApp;
    QVERIFY(app_->InitInstance());  // as the program starts: the first instance
    app_->AttachToEventLoop();
    dlg_ = static_cast<CSaturationDlg*>(app_->MainWnd());
    QVERIFY(dlg_ != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dlg_->Window()));
    // Settled where it goes: with a manager, once its frame is known.
    if (manager_) QVERIFY(WaitFor([this] { return dlg_->Window()->frameGeometry() != dlg_->Window()->geometry(); }));
    // and once the start-up placement has moved it there (the same place over
    // five looks in a row).
    QPoint last = Place();
    int same = 0;
    QVERIFY(WaitFor([&] {
      same = Place() == last ? same + 1 : 0;
      last = Place();
      return same >= 5;
    }));
  }

  void cleanupTestCase() {
    if (app_->MainWnd()) app_->MainWnd()->DestroyWindow();
    RunLoopFor(0);
    delete app_;
  }

  // Whatever state the window is in, a second start brings it back whole:
  // minimised by the user through the window manager, covered by another
  // window that has the focus, or left on another desktop when the user
  // switched desktops (openbox's Ctrl+Alt+Right): it comes to the desktop the
  // user is on, which stays the one shown.
  void secondStartFromAnyState_data() {
    QTest::addColumn<int>("state");
    QTest::newRow("minimised") << static_cast<int>(Left::Minimised);
    QTest::newRow("covered") << static_cast<int>(Left::Covered);
    QTest::newRow("on another desktop") << static_cast<int>(Left::OnAnotherDesktop);
  }

  void secondStartFromAnyState() {
    QFETCH(int, state);
    const QPoint place = Place();
    QWidget other;
    QString desktop;
    if (state != static_cast<int>(Left::Covered) && !manager_)
      QSKIP("without a window manager there is neither minimising nor desktops");
    if (state == static_cast<int>(Left::Minimised)) {
      QVERIFY(Xdotool({QStringLiteral("windowminimize"), QString::number(Id())}));
      QVERIFY2(WaitFor([this] { return WmState(Id()) == QStringLiteral("Iconic"); }), qPrintable(Describe()));
    } else if (state == static_cast<int>(Left::Covered)) {
      other.setWindowTitle(QStringLiteral("other"));
      other.setGeometry(QRect(dlg_->Window()->frameGeometry().topLeft(), dlg_->Window()->frameGeometry().size()));
      other.show();
      QVERIFY(QTest::qWaitForWindowExposed(&other));
      other.activateWindow();
      QVERIFY2(WaitFor([&] { return other.isActiveWindow(); }), qPrintable(Describe()));
    } else {
      // The user turns to another desktop once the window is settled as the
      // row before left it (active for Qt and for the manager, five looks in
      // a row): an activation still on its way would bring the manager back
      // to the window's desktop.
      int settled = 0;
      QVERIFY2(WaitFor([&] {
                 const bool active =
                     dlg_->Window()->isActiveWindow() &&
                     Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")})
                             .section(u'#', 1)
                             .trimmed()
                             .toULongLong(nullptr, 16) == Id();
                 settled = active ? settled + 1 : 0;
                 return settled >= 5;
               }),
               qPrintable(FocusReport()));
      const QString before = CurrentDesktop();
      QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+Right")}));
      // Told apart on failure: the key never reached the manager (one desktop
      // seen all along), or something brought it back.
      QStringList seen{before};
      QVERIFY2(WaitFor([&] {
                 const QString now = CurrentDesktop();
                 if (now != seen.last()) seen << now;
                 return now != before && MapState(Id()) == QStringLiteral("IsUnMapped");
               }),
               qPrintable(FocusReport() +
                          QStringLiteral(", desktops seen %1 of %2")
                              .arg(seen.join(QStringLiteral(" → ")),
                                   Run(QStringLiteral("xprop"),
                                       {QStringLiteral("-root"), QStringLiteral("_NET_NUMBER_OF_DESKTOPS")})
                                       .section(u'=', 1)
                                       .trimmed())));
      desktop = CurrentDesktop();
    }
    QProcess second;
    second.start(qEnvironmentVariable("HS_PROGRAM"), {});
    QVERIFY(WaitFor([&] { return second.state() == QProcess::NotRunning; }));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(WaitFor([&] { return BackWhole(place); }),
             qPrintable(Describe() + QStringLiteral(", was at %1,%2").arg(place.x()).arg(place.y())));
    if (!desktop.isEmpty()) {
      QCOMPARE(CurrentDesktop(), desktop);
      QCOMPARE(WindowDesktop(Id()), desktop);
    }
    if (state == static_cast<int>(Left::Covered)) {
      // Above the window that covered it: the X server finds it under the pointer at its centre.
      const QPoint centre = dlg_->Window()->geometry().center();
      QVERIFY(Xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())}));
      const QString under =
          Run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
      const WId top = under.section(QStringLiteral("WINDOW="), 1).section(u'\n', 0, 0).toULongLong();
      QVERIFY2(top == Id() || FrameChain(Id()).contains(top), qPrintable(under));
    }
  }

  // Started by an X11 launcher, a second start hands its startup id to the
  // running instance, which brings the window forward and tells the launcher
  // that the launch is over ("remove", as startup notification has it), so
  // that its busy pointer stops. Watched on the root window as a launcher does.
  void aSecondStartEndsItsLaunchersFeedback() {
    Display* launcher = XOpenDisplay(nullptr);
    QVERIFY(launcher != nullptr);
    const std::unique_ptr<Display, int (*)(Display*)> closing(launcher, XCloseDisplay);
    XSelectInput(launcher, DefaultRootWindow(launcher), PropertyChangeMask);
    XSync(launcher, False);
    const Atom begin = XInternAtom(launcher, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(launcher, "_NET_STARTUP_INFO", False);
    // The launch's time is the server's, as a launcher takes it from the
    // user's click: read off a property change of our own.
    const Atom stamp = XInternAtom(launcher, "PAROVIK_TEST_TIME", False);
    XChangeProperty(launcher, DefaultRootWindow(launcher), stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent changed;
    do XNextEvent(launcher, &changed);
    while (changed.type != PropertyNotify || changed.xproperty.atom != stamp);
    const QByteArray id = "parovik-test/4711-1-host_TIME" + QByteArray::number(changed.xproperty.time);
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromLatin1(id));
    second.setProcessEnvironment(env);
    second.start(qEnvironmentVariable("HS_PROGRAM"), {});
    QVERIFY(WaitFor([&] { return second.state() == QProcess::NotRunning; }));
    QCOMPARE(second.exitCode(), 0);
    QByteArray message;
    QVERIFY2(WaitFor([&] {
               while (XPending(launcher) > 0) {
                 XEvent event;
                 XNextEvent(launcher, &event);
                 if (event.type != ClientMessage || event.xclient.format != 8) continue;
                 if (event.xclient.message_type == begin) message.clear();
                 if (event.xclient.message_type == begin || event.xclient.message_type == more)
                   message.append(event.xclient.data.b, 20);
               }
               return message.contains('\0');
             }),
             message.constData());
    QCOMPARE(message.left(message.indexOf('\0')), "remove: ID=" + id);
    QVERIFY(WaitFor([this] { return dlg_->Window()->isActiveWindow(); }));
  }

  // Second starts while the window waits on a message box of its own: the
  // window comes forward with the box in front of it and active, so the
  // user's Enter closes the box, and nothing asks again. Before the cycles:
  // after a restore from the icon's menu, the first click in the window is
  // lost now and then (a known fault, not this test's subject).
  void secondStartsWhileABoxIsOpen() {
    const QString program = qEnvironmentVariable("HS_PROGRAM");
    auto* edit = qobject_cast<QLineEdit*>(dlg_->GetDlgItem(rid::kEditTemperature));
    auto* unit = dlg_->GetDlgItem(rid::kComboPressureUnit);
    QVERIFY(edit != nullptr && unit != nullptr);
    QVERIFY(ClickAt(edit->mapToGlobal(edit->rect().center()), 1));
    QVERIFY2(WaitFor([&] { return edit->hasFocus(); }), qPrintable(FocusReport()));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("abc"));

    // The box runs its own loop: what the user does while it is up runs
    // from a timer, in that loop.
    QPointer<QMessageBox> box;
    int boxes = 0;
    int secondStarts = 0;
    bool activeBeforeEnter = false;
    bool enterSent = false;
    int failedStarts = 0;
    std::unique_ptr<QProcess> second;
    QString lastFocus;
    QElapsedTimer settled;
    QElapsedTimer limit;
    limit.start();
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, &user, [&] {
      auto* open = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (open != nullptr && open != box) {
        box = open;
        ++boxes;
      }
      if (enterSent) {
        if (box) box->reject();  // a box after Enter: counted, and closed
        return;
      }
      if (!box || !box->isVisible()) return;
      if (limit.hasExpired(20000)) {  // never left hanging behind a box
        box->reject();
        return;
      }
      if (second) {
        if (second->state() != QProcess::NotRunning) return;
        if (second->exitStatus() != QProcess::NormalExit || second->exitCode() != 0) ++failedStarts;
        second.reset();
        ++secondStarts;
        settled.invalidate();
      }
      if (secondStarts < 3) {
        // Each start asks and goes while the window is still answering.
        second = std::make_unique<QProcess>();
        second->start(program, QStringList{});
        return;
      }
      // Once the window system has settled (the focus the same for a second),
      // the box must have it: the user's Enter goes there.
      const QString focus = Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed();
      if (focus != lastFocus || !settled.isValid()) {
        lastFocus = focus;
        settled.start();
        return;
      }
      if (!settled.hasExpired(1000)) return;
      activeBeforeEnter = focus.toULongLong() == box->winId();
      enterSent = Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    });
    user.start(50);
    QVERIFY(ClickAt(unit->mapToGlobal(unit->rect().center()), 1));  // leaves the edit: the box
    QVERIFY2(WaitFor([&] { return enterSent && !box; }, 40000),
             qPrintable(QStringLiteral("boxes %1, second starts %2, box active %3")
                            .arg(boxes)
                            .arg(secondStarts)
                            .arg(activeBeforeEnter)));
    // Enough time for another box to come up, had the activation gone back and forth.
    QTest::qWait(1500);
    user.stop();
    QCOMPARE(boxes, 1);
    QCOMPARE(failedStarts, 0);
    QVERIFY(activeBeforeEnter);
    QVERIFY(WaitFor([&] { return dlg_->Window()->isActiveWindow() && edit->hasFocus(); }));
    QCOMPARE(edit->selectedText(), QStringLiteral("abc"));
    QTest::keyClicks(edit, QStringLiteral("6.982"));
  }

  void cycles_data() {
    QTest::addColumn<int>("path");
    QTest::newRow("double-click on the icon") << static_cast<int>(Path::DoubleClick);
    QTest::newRow("«Восстановить» from the icon's menu") << static_cast<int>(Path::IconMenu);
    QTest::newRow("a second start") << static_cast<int>(Path::SecondStart);
  }

  void cycles() {
    QFETCH(int, path);
    const QString program = qEnvironmentVariable("HS_PROGRAM");
    QVERIFY(!program.isEmpty());
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
      const QPoint place = Place();
      Hide();
      if (QTest::currentTestFailed()) return;
      const QPoint icon = TrayIconOnScreen().center();
      switch (static_cast<Path>(path)) {
        case Path::DoubleClick:
          QVERIFY(ClickAt(icon, 1, 2));
          break;
        case Path::IconMenu: {
          QVERIFY(ClickAt(icon, 3));
          QVERIFY(WaitFor([this] { return dlg_->TrayMenu() && dlg_->TrayMenu()->isVisible(); }));
          QMenu* menu = dlg_->TrayMenu();
          QAction* restore = menu->actions().value(0);
          QVERIFY(restore != nullptr && restore->text() == QStringLiteral("Восстановить"));
          QVERIFY(ClickAt(menu->mapToGlobal(menu->actionGeometry(restore).center()), 1));
          break;
        }
        case Path::SecondStart: {
          QProcess second;
          second.start(program, {});
          QVERIFY(WaitFor([&] { return second.state() == QProcess::NotRunning; }));
          QCOMPARE(second.exitStatus(), QProcess::NormalExit);
          QCOMPARE(second.exitCode(), 0);
          break;
        }
      }
      QVERIFY2(WaitFor([&] { return BackWhole(place); }),
               qPrintable(QStringLiteral("cycle %1: %2").arg(cycle).arg(FocusReport())));
      // The icon is gone from the tray once the window is back, whichever
      // way it came, and the window stays active.
      QVERIFY2(WaitFor([] { return TrayIconOnScreen().isEmpty(); }), qPrintable(QString::number(cycle)));
      QVERIFY(!dlg_->TrayIcon()->IsShown());
      QVERIFY2(WaitFor([&] { return BackWhole(place); }),
               qPrintable(QStringLiteral("cycle %1, icon gone: %2").arg(cycle).arg(Describe())));
    }
  }

  // «Восстановить» chosen from the icon's menu with the pointer, as a user
  // does: the window comes back with the keyboard focus and keeps it (no
  // window manager or closing menu takes it a moment later), and the keys
  // typed next go into its field.
  void iconMenuRestoreKeepsTheFocus() {
    auto* edit = qobject_cast<QLineEdit*>(dlg_->GetDlgItem(rid::kEditTemperature));
    QVERIFY(edit != nullptr);
    edit->setFocus(Qt::OtherFocusReason);
    const QString text = edit->text();
    const auto focused = [this] {
      return Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed().toULongLong() == Id();
    };
    KeyEventLog keys;
    qApp->installEventFilter(&keys);
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
      const QPoint place = Place();
      Hide();
      if (QTest::currentTestFailed()) return;
      QVERIFY(ClickAt(TrayIconOnScreen().center(), 3));
      QVERIFY2(WaitFor([this] { return dlg_->TrayMenu() && dlg_->TrayMenu()->isVisible(); }),
               qPrintable(QStringLiteral("cycle %1: no menu; %2").arg(cycle).arg(FocusReport())));
      QMenu* menu = dlg_->TrayMenu();
      QAction* restore = menu->actions().value(0);
      QVERIFY(restore != nullptr && restore->text() == QStringLiteral("Восстановить"));
      QVERIFY(ClickAt(menu->mapToGlobal(menu->actionGeometry(restore).center()), 1));
      QVERIFY2(WaitFor([&] { return BackWhole(place) && focused() && TrayIconOnScreen().isEmpty(); }),
               qPrintable(QStringLiteral("cycle %1: %2").arg(cycle).arg(FocusReport())));
      // Still there half a second on: the server's focus, the manager's
      // active window, Qt's.
      QElapsedTimer held;
      held.start();
      while (!held.hasExpired(500)) {
        QVERIFY2(focused() && dlg_->Window()->isActiveWindow(),
                 qPrintable(
                     QStringLiteral("cycle %1, after %2 ms: %3").arg(cycle).arg(held.elapsed()).arg(FocusReport())));
        if (manager_)
          QVERIFY2(Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")})
                           .section(u'#', 1)
                           .trimmed()
                           .toULongLong(nullptr, 16) == Id(),
                   qPrintable(
                       QStringLiteral("cycle %1, after %2 ms: %3").arg(cycle).arg(held.elapsed()).arg(FocusReport())));
        QTest::qWait(20);
      }
      // Real keys, where the X server sends them.
      keys.lines.clear();
      QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("End"), QStringLiteral("7")}));
      QVERIFY2(WaitFor([&] { return edit->text() == text + u'7'; }),
               // What tells where the key went first: Qt Test cuts long messages.
               qPrintable(
                   QStringLiteral("cycle %1: the field reads '%2' (cursor at %3); the key events Qt gave "
                                  "out: %4; %5; Qt's modifiers 0x%6; %7")
                       .arg(cycle)
                       .arg(edit->text())
                       .arg(edit->cursorPosition())
                       .arg(keys.lines.isEmpty() ? QStringLiteral("none") : keys.lines.join(QStringLiteral("; ")),
                            KeyboardReport())
                       .arg(static_cast<int>(QGuiApplication::queryKeyboardModifiers()), 0, 16)
                       .arg(FocusReport())));
      QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("BackSpace")}));
      QVERIFY(WaitFor([&] { return edit->text() == text; }));
    }
  }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  RestoreCyclesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "restore_cycles_test.moc"
