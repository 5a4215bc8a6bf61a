// Widget tests of the main-window frame on a small test dialog.
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

#include "frame/modeless_main.h"
#include "gui_test_support.h"
#include "platform/dialog_units.h"
#include "platform/ids.h"
#include "platform/menu.h"
#include "pointer_input.h"
#include "test_dialog.h"

using namespace testids;

class FrameTest : public QObject {
  Q_OBJECT

 private:
  TestApp* app_ = nullptr;
  TestDlg* dlg_ = nullptr;  // owned by itself
  MessageBoxRecorder* boxes_ = nullptr;
  ModalGuard* guard_ = nullptr;

  TestDlg* Open(bool failTimers = false, bool failStatusBar = false) {
    auto* dlg = new TestDlg;
    dlg->failTimers = failTimers;
    dlg->failStatusBar = failStatusBar;
    app_->SetMainWnd(dlg);
    if (!dlg->CreateDefault()) return nullptr;
    return dlg;
  }
  QAction* MenuAction(const QString& popupText, unsigned id) {
    for (QAction* top : dlg_->Window()->MenuBar()->actions())
      if (top->text() == popupText)
        for (QAction* item : top->menu()->actions())
          if (MenuItemId(item) == id) return item;
    return nullptr;
  }
  QMenu* Popup(const QString& popupText) {
    for (QAction* top : dlg_->Window()->MenuBar()->actions())
      if (top->text() == popupText) return top->menu();
    return nullptr;
  }
  QString FirstPane() { return dlg_->StatusBar().ShownPaneText(0); }
  // The top-left corners of the controls, in the client area.
  static QPoint ControlPos(CDialog* dlg, int id) { return dlg->GetDlgItem(id)->pos(); }

 private slots:
  void init() {
    InstallTestResources();
    TestDlg::commands.clear();
    TestDlg::nestedUpdates = 0;
    TestDlg::clockUpdates = 0;
    app_ = new TestApp;
    app_->AttachToEventLoop();
    boxes_ = new MessageBoxRecorder;
    guard_ = new ModalGuard;
    dlg_ = Open();
    QVERIFY(dlg_ != nullptr);
  }

  void cleanup() {
    if (app_->MainWnd()) app_->MainWnd()->DestroyWindow();
    RunLoopFor(0);  // lets the queued quit request pass
    const int live = TestDlg::liveCount;
    const std::size_t bound = CWnd::BoundWindowCount();
    const QStringList closed(guard_->closed.begin(), guard_->closed.end());
    // Gone before the checks, which return early: the guard must not close
    // the next test's boxes.
    delete guard_;
    delete boxes_;
    delete app_;
    QCOMPARE(live, 0);
    QCOMPARE(bound, std::size_t{0});
    QVERIFY2(closed.isEmpty(),
             qPrintable(QStringLiteral("unexpected modal box: ") + closed.join(QStringLiteral(", "))));
  }

  void growsByTheBarsAndMovesControlsDown() {
    // The same template without bars, for comparison: a plain dialog.
    CDialog plain;
    QVERIFY(plain.Create(kTemplate));
    const QSize plainClient = plain.ClientArea()->size();
    const QPoint plainEdit = ControlPos(&plain, kEdit);
    const QPoint plainButton = ControlPos(&plain, kButton);
    plain.DestroyWindow();

    const int toolbarHeight = dlg_->ToolBar().Bar()->height();
    const int statusHeight = dlg_->StatusBar().Bar()->height();
    QVERIFY(toolbarHeight > 0 && statusHeight > 0);
    QCOMPARE(dlg_->ClientArea()->width(), plainClient.width());
    QCOMPARE(dlg_->ClientArea()->height(), plainClient.height() + toolbarHeight + statusHeight);
    QCOMPARE(ControlPos(dlg_, kEdit), plainEdit + QPoint(0, toolbarHeight));
    QCOMPARE(ControlPos(dlg_, kButton), plainButton + QPoint(0, toolbarHeight));
    // Toolbar on top, status bar along the bottom, both full width.
    QCOMPARE(dlg_->ToolBar().Bar()->geometry(), QRect(0, 0, plainClient.width(), toolbarHeight));
    QCOMPARE(dlg_->StatusBar().Bar()->geometry(),
             QRect(0, dlg_->ClientArea()->height() - statusHeight, plainClient.width(), statusHeight));
  }

  void templateFontIsTheDesktopsOwnWhenItsFaceIsMissing() {
    // The test dialog names "System" at 11 points, and no desktop has it: its
    // controls get the desktop's font, unchanged but for the template's size.
    QFont expected = QApplication::font();
    expected.setPointSize(11);
    QCOMPARE(dlg_->ClientArea()->font(), expected);
    // A face that is installed is kept.
    const QString installed = QFontDatabase::families().value(0);
    QVERIFY(!installed.isEmpty());
    DialogTemplate dialog;
    dialog.fontFamily = installed;
    dialog.fontPointSize = 13;
    const QFont font = TemplateFont(dialog);
    QCOMPARE(font.family(), installed);
    QCOMPARE(font.pointSize(), 13);
  }

  void isCentredAndVisibleWithIconAndTimer() {
    QWidget* window = dlg_->Window();
    QVERIFY(window->isVisible());
    // Placed centred in the work area, with the frame the platform gives it
    // (the offscreen one draws a thin one).
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    QVERIFY(frame.size() != window->size());
    QCOMPARE(frame.topLeft(),
             area.topLeft() + QPoint((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2));
    QVERIFY(!dlg_->Icon().isNull());
    QVERIFY(!window->windowIcon().isNull());
    QCOMPARE(dlg_->TimerId(), frameids::kTimerId);
    QVERIFY(boxes_->boxes.empty());
  }

  void panesAndIdlePrompt() {
    CDialogStatusBar& bar = dlg_->StatusBar();
    QCOMPARE(bar.GetCount(), 5);
    const unsigned expected[] = {0, 59138, 59137, 59139, kClockPane};
    const QFontMetrics metrics(bar.Bar()->font());
    for (int i = 0; i < 5; ++i) QCOMPARE(bar.GetItemID(i), expected[i]);
    for (int i = 1; i < 5; ++i) {
      unsigned id = 0;
      std::uint32_t style = 0;
      int width = 0;
      bar.GetPaneInfo(i, id, style, width);
      QCOMPARE(width, metrics.horizontalAdvance(bar.GetPaneText(i)));
    }
    unsigned id = 1;
    std::uint32_t style = 0;
    int width = -1;
    bar.GetPaneInfo(0, id, style, width);
    QCOMPARE(style, panestyle::kStretch);
    QCOMPARE(width, 0);
    QCOMPARE(FirstPane(), QStringLiteral(" "));
    QCOMPARE(dlg_->ShownMessageId(), ids::kIdleMessage);
    QCOMPARE(dlg_->TrackedMessageId(), ids::kIdleMessage);
    // Until the first refresh, the indicators show their own texts.
    QCOMPARE(bar.ShownPaneText(1), QStringLiteral("NUM"));
    QCOMPARE(bar.ShownPaneText(4), QStringLiteral("HH:MM "));
  }

  void routingGoesToTheDialogFirstThenTheApplication() {
    dlg_->SendCommand(kDialogCommand);
    dlg_->SendCommand(kBothCommand);  // both handle it: the dialog's table is asked first
    dlg_->SendCommand(kAppCommand);   // the dialog has none: on to the application
    dlg_->SendCommand(kLowCommand);   // below 0x8000: never routed to the application
    QCOMPARE(TestDlg::commands, (std::vector<unsigned>{kDialogCommand, kBothCommand}));
    QCOMPARE(app_->commands, (std::vector<unsigned>{kAppCommand}));
    // A toolbar click and a menu choice are queued and then routed the same way.
    dlg_->ToolBar().ButtonAction(4)->trigger();
    MenuAction(QStringLiteral("&Файл"), kDialogCommand)->trigger();
    RunLoopFor(50);
    QCOMPARE(app_->commands, (std::vector<unsigned>{kAppCommand, kAppCommand}));
    QCOMPARE(TestDlg::commands.back(), kDialogCommand);
  }

  void toolbarButtonsFollowTheirHandlersAfterAnIdlePass() {
    CDialogToolBar& bar = dlg_->ToolBar();
    for (int i = 0; i < bar.GetCount(); ++i)
      if (bar.ButtonAction(i)) bar.ButtonAction(i)->setEnabled(i != 4);  // start from the wrong states
    QTest::mouseMove(dlg_->ClientArea(), QPoint(3, 40));                 // a message that counts
    RunLoopFor(100);
    QVERIFY(app_->IdlePassCount() > 0);
    QVERIFY(bar.ButtonAction(0)->isEnabled());   // exit: the application handles it
    QVERIFY(bar.ButtonAction(2)->isEnabled());   // the dialog's command
    QVERIFY(bar.ButtonAction(4)->isEnabled());   // the application's command
    QVERIFY(!bar.ButtonAction(5)->isEnabled());  // nobody handles it
    QVERIFY(bar.ButtonAction(7)->isEnabled());   // About
  }

  void menuStatesOnOpening() {
    QMenu* file = Popup(QStringLiteral("&Файл"));
    for (QAction* action : file->actions()) action->setEnabled(false);
    emit file->aboutToShow();
    QVERIFY(MenuAction(QStringLiteral("&Файл"), kDialogCommand)->isEnabled());
    QVERIFY(MenuAction(QStringLiteral("&Файл"), kAppCommand)->isEnabled());
    QVERIFY(!MenuAction(QStringLiteral("&Файл"), kNoHandler)->isEnabled());
    // System-range ids and entries opening nested popups are never disabled for
    // want of a handler; the nested popup's first item's handler still runs.
    QVERIFY(!MenuAction(QStringLiteral("&Файл"), kSystemRange)->isEnabled());
    QVERIFY(!MenuAction(QStringLiteral("&Файл"), ids::kPopupEntry)->isEnabled());
    QCOMPARE(TestDlg::nestedUpdates, 1);
    for (QAction* action : file->actions()) action->setEnabled(true);
    emit file->aboutToShow();
    QVERIFY(MenuAction(QStringLiteral("&Файл"), kSystemRange)->isEnabled());
    QVERIFY(MenuAction(QStringLiteral("&Файл"), ids::kPopupEntry)->isEnabled());
    QVERIFY(!MenuAction(QStringLiteral("&Файл"), kNoHandler)->isEnabled());
  }

  void viewTogglesHideABarAndLeaveItsStrip() {
    QWidget* window = dlg_->Window();
    const QSize size = window->size();
    const QPoint edit = ControlPos(dlg_, kEdit);
    QMenu* view = Popup(QStringLiteral("&Вид"));
    QAction* statusItem = MenuAction(QStringLiteral("&Вид"), ids::kViewStatusBar);
    QAction* toolbarItem = MenuAction(QStringLiteral("&Вид"), ids::kViewToolbar);
    emit view->aboutToShow();
    QVERIFY(statusItem->isChecked() && toolbarItem->isChecked());

    statusItem->trigger();
    RunLoopFor(50);
    QVERIFY(!dlg_->StatusBar().IsWindowVisible());
    QCOMPARE(window->size(), size);
    QCOMPARE(ControlPos(dlg_, kEdit), edit);
    emit view->aboutToShow();
    QVERIFY(!statusItem->isChecked());
    QVERIFY(toolbarItem->isChecked());

    dlg_->SendCommand(ids::kViewToolbar);
    QVERIFY(!dlg_->ToolBar().IsWindowVisible());
    QCOMPARE(ControlPos(dlg_, kEdit), edit);  // the controls stay below an empty strip
    emit view->aboutToShow();
    QVERIFY(!toolbarItem->isChecked());

    dlg_->SendCommand(ids::kViewStatusBar);
    dlg_->SendCommand(ids::kViewToolbar);
    QVERIFY(dlg_->StatusBar().IsWindowVisible() && dlg_->ToolBar().IsWindowVisible());
    QCOMPARE(window->size(), size);
    emit view->aboutToShow();
    QVERIFY(statusItem->isChecked() && toolbarItem->isChecked());
  }

  void hiddenBarsAreNotRefreshed() {
    dlg_->SendCommand(ids::kViewStatusBar);
    const int before = TestDlg::clockUpdates;
    QTest::mouseMove(dlg_->ClientArea(), QPoint(7, 41));
    RunLoopFor(100);
    QCOMPARE(TestDlg::clockUpdates, before);
    dlg_->SendCommand(ids::kViewStatusBar);
    QTest::mouseMove(dlg_->ClientArea(), QPoint(9, 43));
    RunLoopFor(100);
    QVERIFY(TestDlg::clockUpdates > before);
  }

  void menuPromptsFollowTheSelection() {
    // Opened from the menu bar, as a user does.
    QMenuBar* bar = dlg_->Window()->MenuBar();
    QMenu* file = Popup(QStringLiteral("&Файл"));
    PointerClick(bar, bar->actionGeometry(file->menuAction()).center());
    QTRY_VERIFY(file->isVisible());
    const auto hover = [&](QAction* item) { PointerMove(file, file->actionGeometry(item).center()); };
    // Resting on an item: the prompt shows when the menu goes idle.
    hover(MenuAction(QStringLiteral("&Файл"), kDialogCommand));
    QCOMPARE(dlg_->TrackedMessageId(), kDialogCommand);
    QCOMPARE(FirstPane(), QStringLiteral(" "));
    RunLoopFor(50);
    QCOMPARE(FirstPane(), QStringLiteral("Команда диалога"));
    QCOMPARE(dlg_->ShownMessageId(), kDialogCommand);
    // A separator or an entry opening a popup leaves the text, and tracks nothing.
    const QList<QAction*> items = file->actions();
    const auto separator = std::find_if(items.begin(), items.end(), [](QAction* a) { return a->isSeparator(); });
    QVERIFY(separator != items.end());
    hover(*separator);
    QCOMPARE(dlg_->TrackedMessageId(), 0u);
    RunLoopFor(50);
    QCOMPARE(FirstPane(), QStringLiteral("Команда диалога"));
    hover(MenuAction(QStringLiteral("&Файл"), kDialogCommand));
    QCOMPARE(dlg_->TrackedMessageId(), kDialogCommand);
    hover(MenuAction(QStringLiteral("&Файл"), ids::kPopupEntry));
    QCOMPARE(dlg_->TrackedMessageId(), 0u);
    // A system command stands for a prompt id that has no string: no change.
    hover(MenuAction(QStringLiteral("&Файл"), kSystemRange));
    QCOMPARE(dlg_->TrackedMessageId(), 0xEF10u);
    RunLoopFor(50);
    QCOMPARE(FirstPane(), QStringLiteral("Команда диалога"));
    QCOMPARE(dlg_->ShownMessageId(), 0xEF10u);
    hover(MenuAction(QStringLiteral("&Файл"), kPastSystemPrompts));
    QCOMPARE(dlg_->TrackedMessageId(), 0xF1F0u);
    // Closing the menu brings the idle text back at once.
    QTest::keyClick(file, Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    QTRY_COMPARE(FirstPane(), QStringLiteral(" "));
    QCOMPARE(dlg_->TrackedMessageId(), ids::kIdleMessage);
    QCOMPARE(dlg_->ShownMessageId(), ids::kIdleMessage);
  }

  void promptsWhileARealMenuIsOpen() {
    QMenu* file = Popup(QStringLiteral("&Файл"));
    // Away from the window, so that no toolbar button lies under the pointer
    // when the menu closes (its fly-by prompt would take the pane).
    file->popup(QPoint(5, 5));
    QTRY_VERIFY(file->isVisible());
    QAction* item = MenuAction(QStringLiteral("&Файл"), kAppCommand);
    QTest::mouseMove(file, file->actionGeometry(item).center());
    RunLoopFor(100);  // the menu loop goes idle: the prompt shows
    QCOMPARE(FirstPane(), QStringLiteral("Команда приложения"));
    file->close();
    RunLoopFor(100);
    QCOMPARE(FirstPane(), QStringLiteral(" "));
  }

  void setAndPopMessageString() {
    QCOMPARE(dlg_->OnSetMessageString(kBothCommand), ids::kIdleMessage);
    QCOMPARE(FirstPane(), QStringLiteral("Общая команда"));
    // A missing string, or id 0, leaves the text; the ids still follow.
    QCOMPARE(dlg_->OnSetMessageString(kNoString), kBothCommand);
    QCOMPARE(FirstPane(), QStringLiteral("Общая команда"));
    QCOMPARE(dlg_->OnSetMessageString(0), kNoString);
    QCOMPARE(FirstPane(), QStringLiteral("Общая команда"));
    QCOMPARE(dlg_->TrackedMessageId(), 0u);
    QCOMPARE(dlg_->OnPopMessageString(ids::kIdleMessage), 0u);
    QCOMPARE(FirstPane(), QStringLiteral(" "));
  }

  void flyByPromptsFromTheToolbar() {
    QWidget* exitButton = dlg_->ToolBar().ButtonWidget(0);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(exitButton, &enter);
    QCOMPARE(FirstPane(), QStringLiteral("Выход из программы"));
    QCOMPARE(dlg_->ShownMessageId(), ids::kAppExit);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(exitButton, &leave);
    QCOMPARE(FirstPane(), QStringLiteral(" "));
    QCOMPARE(dlg_->ShownMessageId(), ids::kIdleMessage);
  }

  void tooltipsComeOnlyFromTheTooltipPart() {
    const struct {
      unsigned id;
      QString tooltip;
    } cases[] = {
        {ids::kAppExit, QStringLiteral("Выход")},
        {kDialogCommand, QStringLiteral("Диалог")},
        {kBothCommand, QStringLiteral("Общая")},  // up to the second "\n"
        {kAppCommand, QString()},                 // no "\n": no tooltip
        {kNoString, QString()},
        {0, QString()},
    };
    for (const auto& c : cases) QCOMPARE(dlg_->OnToolTipText(c.id), c.tooltip);

    CDialogToolBar& bar = dlg_->ToolBar();
    const auto showTip = [&](int index) {
      QWidget* button = bar.ButtonWidget(index);
      QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
      QApplication::sendEvent(button, &help);
    };
    showTip(0);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Выход"));
    showTip(4);  // a command without a tooltip part shows none, not the button's text
    QTRY_VERIFY(!QToolTip::isVisible());
  }

  void aboutBoxFromMenuAndToolbar() {
    MenuAction(QStringLiteral("&?"), 40003)->trigger();
    RunLoopFor(300);
    QCOMPARE(guard_->closed, std::vector<QString>{QStringLiteral("About Parovik")});
    dlg_->ToolBar().ButtonAction(7)->trigger();
    RunLoopFor(300);
    QCOMPARE(guard_->closed.size(), std::size_t{2});
    QVERIFY(dlg_->Window()->isVisible());  // the About box changes nothing
    guard_->closed.clear();                // both boxes were expected
  }

  // While the program hides the window, its one-second tick stops (nothing
  // wakes the program for it); shown again, the clock is right at once, long
  // before the next tick would come.
  void theTickStopsWhileHiddenAndTheClockIsRightWhenShown() {
    const auto ticking = [this] {
      const QList<QTimer*> timers = dlg_->Window()->findChildren<QTimer*>();
      return std::any_of(timers.begin(), timers.end(),
                         [](QTimer* t) { return t->isActive() && t->interval() == frameids::kTimerPeriodMs; });
    };
    QVERIFY(ticking());
    dlg_->ShowWindow(false);
    QVERIFY(!ticking());
    RunLoopFor(100);
    const int hiddenAt = TestDlg::clockUpdates;
    RunLoopFor(1200);
    QCOMPARE(TestDlg::clockUpdates, hiddenAt);
    dlg_->ShowWindow(true);
    QVERIFY(ticking());
    QVERIFY(LoopUntil([hiddenAt] { return TestDlg::clockUpdates > hiddenAt; }, 500));
    QCOMPARE(dlg_->StatusBar().ShownPaneText(4), QString::number(TestDlg::clockUpdates));
  }

  void idlePassFollowsATimerTickButNotUnderAModalBox() {
    // No input at all: only the one-second tick leads to idle passes.
    RunLoopFor(100);
    const int start = TestDlg::clockUpdates;
    // A one-second tick, however late a busy machine delivers it.
    QVERIFY(LoopUntil([start] { return TestDlg::clockUpdates > start; }, 5000));
    QCOMPARE(dlg_->StatusBar().ShownPaneText(4), QString::number(TestDlg::clockUpdates));

    // While a modal box runs its own loop, ticks arrive but nothing is refreshed.
    int duringModal = -1;
    int atAnswer = -1;
    guard_->onModal = [&](QDialog* box) {
      if (duringModal < 0) {
        duringModal = TestDlg::clockUpdates;
        // Noted, and checked once the box is gone: a failed check in here
        // would leave the box up.
        QTimer::singleShot(1500, box, [box, &atAnswer] {
          atAnswer = TestDlg::clockUpdates;
          box->reject();
        });
      }
    };
    dlg_->SendCommand(40003);  // the About box, modal
    QVERIFY(duringModal >= 0);
    QCOMPARE(atAnswer, duringModal);
    guard_->closed.clear();  // the box was expected
    RunLoopFor(100);         // the first pass after the box closes brings the panes up to date
    QVERIFY(TestDlg::clockUpdates > duringModal);
  }

  // The loop's time limit ends the loop, not a box running its own loop
  // inside it: the box stays up until it is answered, then the loop ends.
  void aBoxOutlastsTheLoopsTimeLimit() {
    bool opened = false;
    bool answered = false;
    guard_->onModal = [&](QDialog* box) {
      if (opened) return;
      opened = true;
      QTimer::singleShot(300, box, [box, &answered] {
        answered = true;
        box->reject();
      });
    };
    QTest::mouseClick(dlg_->ToolBar().ButtonWidget(7), Qt::LeftButton);  // About, run from the loop
    QCOMPARE(RunLoopFor(50), kTimedOut);
    QVERIFY(opened);
    QVERIFY(answered);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(guard_->closed, std::vector<QString>{QStringLiteral("About Parovik")});
    guard_->closed.clear();  // the box was expected
  }

  void exitCommandEndsTheLoopAndDeletesTheDialog() {
    dlg_->ToolBar().ButtonAction(0)->trigger();  // exit: through the application object
    QCOMPARE(RunLoopFor(3000), 0);
    QCOMPARE(TestDlg::liveCount, 0);
    QVERIFY(app_->MainWnd() == nullptr);
  }

  void closeBoxEndsTheLoopAndDeletesTheDialog() {
    QPointer<QWidget> window = dlg_->Window();
    const QWidget* bars[] = {dlg_->StatusBar().GetSafeHwnd(), dlg_->ToolBar().GetSafeHwnd()};
    window->close();  // the close box and Alt+F4 arrive as a close request
    QCOMPARE(RunLoopFor(3000), 0);
    QCOMPARE(TestDlg::liveCount, 0);
    QVERIFY(window.isNull());
    // No window of the gone dialog still names an object (a new widget may
    // come to live at the same address).
    for (const QWidget* bar : bars) QVERIFY(CWnd::FromWidget(bar) == nullptr);
  }

  void escapeIsACancelThatDestroysTheDialog() {
    // Escape is a Cancel, which for a modeless dialog destroys it.
    QTest::keyClick(dlg_->GetDlgItem(kEdit), Qt::Key_Escape);
    QCOMPARE(RunLoopFor(3000), 0);
    QCOMPARE(TestDlg::liveCount, 0);
  }

  void timerFailureIsReportedAndTheDialogOpensAnyway() {
    dlg_->DestroyWindow();
    RunLoopFor(0);
    dlg_ = Open(/*failTimers=*/true);
    QVERIFY(dlg_ != nullptr);
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QCOMPARE(boxes_->boxes[0].text, QStringLiteral("Не могу создать таймер!"));
    QCOMPARE(boxes_->boxes[0].caption, QStringLiteral("Проверочное окно"));
    QCOMPARE(boxes_->boxes[0].kind, MessageBoxKind::Application);
    QCOMPARE(dlg_->TimerId(), 0u);
    QVERIFY(dlg_->Window()->isVisible());
    dlg_->Window()->close();
    QCOMPARE(RunLoopFor(3000), 0);  // closing has no timer to stop
  }

  void noStatusBarAndNoIcon() {
    dlg_->DestroyWindow();
    RunLoopFor(0);
    InstallTestResources(/*withIcon=*/false);
    dlg_ = Open(/*failTimers=*/false, /*failStatusBar=*/true);
    QVERIFY(dlg_ != nullptr);
    QVERIFY(dlg_->StatusBar().GetSafeHwnd() == nullptr);
    QVERIFY(dlg_->Icon().isNull());
    QVERIFY(dlg_->Window()->isVisible());
    // Prompts go nowhere, but the ids follow.
    dlg_->OnSetMessageString(kDialogCommand);
    QCOMPARE(dlg_->ShownMessageId(), kDialogCommand);
    RunLoopFor(50);
  }

  void missingPaneStringStopsThePanes() {
    dlg_->DestroyWindow();
    RunLoopFor(0);
    InstallTestResources(/*withIcon=*/true, /*omitString=*/59137);  // CAPS, the third pane
    dlg_ = Open();
    QVERIFY(dlg_ != nullptr);
    CDialogStatusBar& bar = dlg_->StatusBar();
    QCOMPARE(bar.GetCount(), 5);
    const unsigned ids[] = {0, 59138, 59137, 0, 0};
    for (int i = 0; i < 5; ++i) QCOMPARE(bar.GetItemID(i), ids[i]);
    for (int i = 2; i < 5; ++i) {
      unsigned id = 0;
      std::uint32_t style = 0;
      int width = -1;
      bar.GetPaneInfo(i, id, style, width);
      QCOMPARE(width, 0);
      QCOMPARE(bar.GetPaneText(i), QString());
    }
    QCOMPARE(bar.ShownPaneText(1), QStringLiteral("NUM"));
    QCOMPARE(FirstPane(), QStringLiteral(" "));
  }
};

int main(int argc, char** argv) {
  UseOffscreenUnlessSet();
  QApplication application(argc, argv);
  FrameTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "frame_test.moc"
