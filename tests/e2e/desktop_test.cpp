// The calculation window on a real X server with a real notification area
// (trayer) and real keys and clicks (xdotool); run under xvfb-run through
// with_tray.sh. Reads the widgets directly while the desktop is real.
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTest>

#include "app/app_resources.h"
#include "app/saturation_app.h"
#include "gui_test_support.h"
#include "main_window.h"
#include "platform/keyboard.h"
#include "platform/tray.h"
#include "ui/resource_ids.h"
#include "ui/saturation_dlg.h"
#include "x11_probe.h"

class DesktopTest : public QObject {
  Q_OBJECT

 private:
  CWinApp* app_ = nullptr;
  CSaturationDlg* dlg_ = nullptr;
  MessageBoxRecorder* boxes_ = nullptr;

  QString Pane(int index) { return dlg_->StatusBar().ShownPaneText(index); }
  void Activate() {
    Xdotool({QStringLiteral("windowactivate"), QString::number(dlg_->Window()->winId())});
    dlg_->Window()->activateWindow();
    WaitFor([this] { return dlg_->Window()->isActiveWindow(); }, 3000);
  }

 private slots:
  void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

  void init() {
    app_ = new CWinApp;
    app_->AttachToEventLoop();
    boxes_ = new MessageBoxRecorder;
    dlg_ = OpenMainWindow(app_);
    QVERIFY(dlg_ != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dlg_->Window()));
  }

  void cleanup() {
    if (dlg_->TrayIcon()->IsShown()) dlg_->TrayIcon()->Delete();
    if (app_->MainWnd()) app_->MainWnd()->DestroyWindow();
    RunLoopFor(0);
    delete boxes_;
    delete app_;
  }

  void hideGoesToTheTrayAndADoubleClickBringsItBack() {
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    const QPoint place = dlg_->Window()->pos();
    dlg_->SendCommand(rid::kHide);
    QVERIFY(boxes_->boxes.empty());
    QVERIFY(WaitFor([this] { return !dlg_->Window()->isVisible(); }));
    QSystemTrayIcon* icon = dlg_->TrayIcon()->Icon();
    QRect onScreen;
    QVERIFY2(WaitFor([&] { return !(onScreen = TrayIconOnScreen()).isEmpty(); }), "no icon in the tray");
    const QPoint centre = onScreen.center();
    // A single click does nothing: Qt's XEmbed tray reports one ahead of
    // every double-click.
    QSignalSpy clicks(icon, &QSystemTrayIcon::activated);
    QVERIFY(ClickAt(centre, 1));
    QVERIFY2(WaitFor([&] { return !clicks.isEmpty(); }), "the click did not reach the icon");
    QCOMPARE(clicks.first().first().value<QSystemTrayIcon::ActivationReason>(), QSystemTrayIcon::Trigger);
    // Past the double-click time, so that the next two clicks make a pair of their own.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    QVERIFY(!dlg_->Window()->isVisible());
    QVERIFY(dlg_->TrayIcon()->IsShown());
    QVERIFY(ClickAt(centre, 1, 2));
    QVERIFY(WaitFor([this] { return dlg_->Window()->isVisible(); }));
    QVERIFY(!dlg_->TrayIcon()->IsShown());
    QVERIFY(WaitFor([icon] { return !icon->isVisible(); }));
    QVERIFY2(WaitFor([this] { return !dlg_->Window()->isMinimized(); }),
             qPrintable(QString::number(dlg_->Window()->windowState())));
    QCOMPARE(dlg_->Window()->pos(), place);
  }

  // The right button opens the icon's menu once, at the pointer (Qt's tray
  // opens it; the program adds no second one), and «Восстановить» there
  // brings the window back, chosen with the right button too (the left one
  // is the restore cycles' way).
  void theIconMenuOpensOnceAtThePointer() {
    dlg_->SendCommand(rid::kHide);
    QVERIFY(WaitFor([this] { return !dlg_->Window()->isVisible(); }));
    QRect onScreen;
    QVERIFY2(WaitFor([&] { return !(onScreen = TrayIconOnScreen()).isEmpty(); }), "no icon in the tray");
    QMenu* menu = dlg_->TrayMenu();
    QVERIFY(menu != nullptr);
    QCOMPARE(dlg_->TrayIcon()->Icon()->contextMenu(), menu);
    QSignalSpy opened(menu, &QMenu::aboutToShow);
    const QPoint centre = onScreen.center();
    QVERIFY(ClickAt(centre, 3));
    QVERIFY2(WaitFor([menu] { return menu->isVisible(); }), "no menu");
    // Both openings would come from the one button press, handled by now.
    QCOMPARE(opened.count(), 1);
    QCOMPARE(QApplication::activePopupWidget(), menu);
    QVERIFY2(menu->geometry().adjusted(-2, -2, 2, 2).contains(centre),
             qPrintable(QStringLiteral("menu at %1,%2 %3x%4, pointer at %5,%6")
                            .arg(menu->x())
                            .arg(menu->y())
                            .arg(menu->width())
                            .arg(menu->height())
                            .arg(centre.x())
                            .arg(centre.y())));
    QAction* restore = menu->actions().value(0);
    QVERIFY(restore != nullptr && restore->text() == QStringLiteral("Восстановить"));
    QVERIFY(ClickAt(menu->mapToGlobal(menu->actionGeometry(restore).center()), 3));
    QVERIFY(WaitFor([this] { return dlg_->Window()->isVisible(); }));
    QVERIFY(WaitFor([] { return TrayIconOnScreen().isEmpty(); }));
    QVERIFY(!dlg_->TrayIcon()->IsShown());
    QVERIFY(boxes_->boxes.empty());
  }

  void capsLockShowsInItsPane() {
    Activate();
    const bool before = IsKeyToggled(LockKey::CapsLock);
    QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    QVERIFY2(WaitFor([&] { return IsKeyToggled(LockKey::CapsLock) != before; }),
             "the keyboard's Caps Lock did not toggle");
    QVERIFY(LoopUntil([&] { return Pane(2) == (before ? QString() : QStringLiteral("CAPS")); }));
    QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    QVERIFY(LoopUntil([&] { return Pane(2) == (before ? QStringLiteral("CAPS") : QString()); }));
  }

  // A lock toggled while another program has the keyboard shows too, with no
  // key event of ours to tell of it.
  void aLockToggledInAnotherProgramShows() {
    QProcess other;
    other.start(QStringLiteral("xmessage"),
                {QStringLiteral("-name"), QStringLiteral("hs-other"), QStringLiteral("another program")});
    QVERIFY(other.waitForStarted());
    QString id;
    QVERIFY(WaitFor([&] {
      id = Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--classname"), QStringLiteral("hs-other")})
               .section(u'\n', 0, 0)
               .trimmed();
      return !id.isEmpty();
    }));
    QVERIFY(Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}));
    QVERIFY(WaitFor([this] { return !dlg_->Window()->isActiveWindow(); }));
    const auto shown = [] { return IndicatorOn("Num Lock") ? QStringLiteral("NUM") : QString(); };
    QVERIFY2(LoopUntil([&] { return Pane(1) == shown(); }), qPrintable(Pane(1)));
    for (int toggle = 0; toggle < 2; ++toggle) {
      const QString before = shown();
      QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
      QVERIFY2(WaitFor([&] { return shown() != before; }), "the keyboard's Num Lock did not toggle");
      QVERIFY2(LoopUntil([&] { return Pane(1) == shown(); }, 3000), qPrintable(Pane(1)));
    }
    other.kill();
    other.waitForFinished();
  }

  void theClockMovesOnItsOwn() {
    QVERIFY(LoopUntil([this] { return Pane(4).size() == 8; }));
    const QString first = Pane(4);
    QVERIFY2(LoopUntil([&] { return Pane(4) != first; }, 3000), qPrintable(first));
  }
};

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  DesktopTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "desktop_test.moc"
