// Widget tests of how the calculation window looks and where it goes: placed
// in the work area, a clock pane that holds its digits, message boxes as wide
// as their caption, numbers shown from their first character, the About box as
// the main window's own, and the help message. CTest runs them at several
// scales (QT_SCALE_FACTOR, QT_FONT_DPI); HS_EXPECT_CLAMPED names the axes
// ("x", "y") on which the window is larger than the work area at that scale.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <cmath>

#if HS_HAVE_QPA
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#endif

#include "app/app_resources.h"
#include "gui_test_support.h"
#include "main_window.h"
#include "parovik_version.h"
#include "platform/menu.h"
#include "platform/tray.h"
#include "pointer_input.h"
#include "ui/resource_ids.h"
#include "ui/saturation_dlg.h"

namespace {

// The columns of an image that hold text: pixels much darker than the pane's
// background and its border lines.
struct InkColumns {
  int first = -1;
  int last = -1;
};

InkColumns FindInk(const QImage& image) {
  InkColumns ink;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (qGray(image.pixel(x, y)) < 96) {
        if (ink.first < 0) ink.first = x;
        ink.last = x;
        break;
      }
  return ink;
}

}  // namespace

class WindowLookTest : public QObject {
  Q_OBJECT

 private:
  CWinApp* app_ = nullptr;
  CSaturationDlg* dlg_ = nullptr;
  ModalGuard* guard_ = nullptr;

  QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(dlg_->GetDlgItem(id)); }
  // The user replaces an edit's text and presses Enter.
  void TypeAndEnter(int id, const QString& text) {
    QLineEdit* edit = Edit(id);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  QWidget* ToolButton(unsigned id) {
    CToolBar& bar = dlg_->ToolBar();
    for (int i = 0; i < bar.GetCount(); ++i)
      if (bar.GetItemID(i) == id) return bar.ButtonWidget(i);
    return nullptr;
  }
  QLabel* PaneLabel(const QString& shown) {
    for (QLabel* label : dlg_->StatusBar().Bar()->findChildren<QLabel*>())
      if (label->text() == shown) return label;
    return nullptr;
  }
  // The user goes to the end of the number: the edit has to scroll to get
  // there, the caret ends short of where the whole text would end.
  static void ExpectWiderThanItsEdit(QLineEdit* edit) {
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_End);
    edit->grab();
    const int caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    const int textEnd = edit->contentsRect().left() + edit->fontMetrics().horizontalAdvance(edit->text());
    QVERIFY2(caret < textEnd,
             qPrintable(QStringLiteral("%1: caret at %2, text to %3").arg(edit->text()).arg(caret).arg(textEnd)));
  }
  // A number is shown from its first character: the caret before it, and the
  // caret at the left of the edit's text area (the text is not scrolled).
  static void ExpectShownFromItsStart(QLineEdit* edit) {
    edit->grab();  // painted as on screen: the edit scrolls its text when it paints
    QCOMPARE(edit->cursorPosition(), 0);
    const int caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    const int firstCharacter = edit->fontMetrics().horizontalAdvance(edit->text().left(1));
    QVERIFY2(caret >= edit->contentsRect().left() && caret < edit->contentsRect().left() + firstCharacter,
             qPrintable(QStringLiteral("%1: caret at %2").arg(edit->text()).arg(caret)));
  }

 private slots:
  void init() {
    app_ = new CWinApp;
    app_->AttachToEventLoop();
    guard_ = new ModalGuard;
    dlg_ = OpenMainWindow(app_);
    QVERIFY(dlg_ != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dlg_->Window()));
    dlg_->Window()->activateWindow();
    RunLoopFor(30);
  }

  void cleanup() {
    if (app_->MainWnd()) app_->MainWnd()->DestroyWindow();
    RunLoopFor(0);
    const std::size_t bound = CWnd::BoundWindowCount();
    const QStringList closed(guard_->closed.begin(), guard_->closed.end());
    // Gone before the checks, which return early: the guard must not close
    // the next test's boxes.
    delete guard_;
    delete app_;
    QCOMPARE(bound, std::size_t{0});
    QVERIFY2(closed.isEmpty(),
             qPrintable(QStringLiteral("unexpected modal box: ") + closed.join(QStringLiteral(", "))));
  }

  // In the screen's own pixels, as the platform has them: in device-
  // independent ones the work area and the frame are rounded already.
  void placedInTheWorkAreaWithItsTopLeftInside() {
#if HS_HAVE_QPA
    QWidget* window = dlg_->Window();
    const QPlatformWindow* native = window->windowHandle()->handle();
    const QRect area = window->screen()->handle()->availableGeometry();
    const QRect frame = native->geometry().marginsAdded(native->frameMargins());
    const QString clamped = qEnvironmentVariable("HS_EXPECT_CLAMPED");
    // This scale puts the window where it was meant to be tried.
    QCOMPARE(frame.width() > area.width(), clamped.contains(u'x'));
    QCOMPARE(frame.height() > area.height(), clamped.contains(u'y'));
    // Centred along an axis where it fits; where it does not, its top-left
    // corner (the title bar) at the area's. The window itself goes to a
    // whole device-independent pixel: at a scale above 1 that is the next
    // screen pixel when the exact one is none.
    const int x = frame.width() > area.width() ? area.left() : area.left() + (area.width() - frame.width()) / 2;
    const int y = frame.height() > area.height() ? area.top() : area.top() + (area.height() - frame.height()) / 2;
    const int slack = window->devicePixelRatio() > 1 ? 1 : 0;
    QVERIFY2(frame.left() >= x && frame.left() <= x + slack && frame.top() >= y && frame.top() <= y + slack,
             qPrintable(
                 QStringLiteral("frame at %1,%2, meant for %3,%4").arg(frame.left()).arg(frame.top()).arg(x).arg(y)));
    QVERIFY(area.contains(frame.topLeft()));
#else
    QSKIP("built without Qt's private Gui headers: no device pixels to read");
#endif
  }

  void clockPaneHoldsItsEightDigitsWhole() {
    CStatusBar& bar = dlg_->StatusBar();
    const int clock = bar.CommandToIndex(rid::kPaneClock);
    QVERIFY(clock >= 0);
    QVERIFY(LoopUntil([&] { return bar.ShownPaneText(clock).size() == 8; }));  // the first tick came
    // The widest time it is meant for, and the time it shows now.
    for (const QString& time : {QStringLiteral("00:00:00"), bar.ShownPaneText(clock)}) {
      bar.SetPaneText(clock, time);
      QLabel* pane = PaneLabel(time);
      QVERIFY(pane != nullptr);
      const QImage image = pane->grab().toImage();
      const qreal dpr = image.devicePixelRatio();
      const InkColumns ink = FindInk(image);
      // Between the text and each line of the pane's border, at least two
      // pixels of the pane's background on the screen.
      const QRect frame = pane->frameRect();
      const int insideLeft = static_cast<int>(std::ceil((frame.left() + pane->frameWidth()) * dpr));
      const int insideRight = static_cast<int>(std::floor((frame.right() + 1 - pane->frameWidth()) * dpr)) - 1;
      const QString where = QStringLiteral("%1: ink in columns %2..%3, inside the border %4..%5")
                                .arg(time)
                                .arg(ink.first)
                                .arg(ink.last)
                                .arg(insideLeft)
                                .arg(insideRight);
      QVERIFY2(ink.first >= 0, qPrintable(where));
      QVERIFY2(ink.first >= insideLeft + 2, qPrintable(where));
      QVERIFY2(ink.last <= insideRight - 2, qPrintable(where));
      // And it is the whole text: about as wide as it is in the bar's font.
      const qreal textWidth = QFontMetricsF(pane->font()).horizontalAdvance(time) * image.devicePixelRatio();
      QVERIFY2(ink.last - ink.first + 1 >= textWidth * 0.85, qPrintable(where));
    }
  }

  void messageBoxesAreWideEnoughForTheirCaption_data() {
    QTest::addColumn<bool>("trayRefuses");
    QTest::addColumn<QString>("text");
    QTest::newRow("not a number") << false << QStringLiteral("Please enter a number.");
    QTest::newRow("no notification area") << true << QStringLiteral("Ошибка добавления пиктограммы!");
  }
  void messageBoxesAreWideEnoughForTheirCaption() {
    QFETCH(bool, trayRefuses);
    QFETCH(QString, text);
    QString title;
    QString shown;
    int width = 0;
    guard_->onModal = [&](QDialog* box) {
      title = box->windowTitle();
      width = box->frameGeometry().width();
      if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) shown = label->text();
      box->reject();
    };
    if (trayRefuses) {
      dlg_->TrayIcon()->SetService([](bool) { return false; });
      QTest::mouseClick(ToolButton(rid::kHide), Qt::LeftButton);
    } else {
      TypeAndEnter(rid::kEditTemperature, QStringLiteral("abc"));
    }
    QTRY_VERIFY(!title.isEmpty());
    QCOMPARE(guard_->closed.size(), std::size_t{1});
    QCOMPARE(shown, text);
    QCOMPARE(title, AppTitle());
    // The caption in the title-bar font (bold, as title bars mostly draw it)
    // and room for at least three buttons of the title bar's height.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int caption = metrics.horizontalAdvance(title) + 3 * metrics.height();
    const int screen = dlg_->Window()->screen()->availableGeometry().width();
    QVERIFY2(width >= std::min(caption, screen),
             qPrintable(QStringLiteral("box %1 wide, caption needs %2").arg(width).arg(caption)));
    guard_->closed.clear();  // the box was expected
  }

  // A range error's warning icon is drawn for the box's screen: as many
  // pixels as its size times the scale, not a 1x picture blown up.
  void aRangeErrorsIconIsSharpAtTheScale() {
    QPixmap icon;
    qreal boxRatio = 0;
    int iconSize = 0;
    guard_->onModal = [&](QDialog* box) {
      boxRatio = box->devicePixelRatio();
      iconSize = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
      if (auto* message = qobject_cast<QMessageBox*>(box)) icon = message->iconPixmap();
      box->reject();
    };
    TypeAndEnter(rid::kEditTemperature, QStringLiteral("500"));
    QTRY_VERIFY(boxRatio > 0);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.devicePixelRatio(), boxRatio);
    QCOMPARE(icon.width(), qRound(iconSize * boxRatio));
    // Drawn, not empty: the middle of the sign has ink.
    QVERIFY(icon.toImage().pixelColor(icon.width() / 2, icon.height() * 3 / 5).alpha() > 0);
    guard_->closed.clear();  // the box was expected
  }

  void numbersWiderThanTheirEditShowFromTheirFirstCharacter() {
    // 374 °С: the pressure in Па has more digits than its edit shows.
    TypeAndEnter(rid::kEditTemperature, QStringLiteral("374"));
    QLineEdit* pressure = Edit(rid::kEditPressure);
    QVERIFY(LoopUntil([&] { return pressure->text() != QStringLiteral("1000"); }));
    ExpectShownFromItsStart(pressure);
    // The edit typed in shows the same number: it is not written again, and
    // its caret stays where the typing left it.
    QCOMPARE(Edit(rid::kEditTemperature)->text(), QStringLiteral("374"));
    QCOMPARE(Edit(rid::kEditTemperature)->cursorPosition(), 3);
    ExpectWiderThanItsEdit(pressure);
    // Another unit, picked from the list, re-expresses the pressure.
    auto* unit = qobject_cast<QComboBox*>(dlg_->GetDlgItem(rid::kComboPressureUnit));
    const QString inPascals = pressure->text();
    QTest::mouseClick(unit, Qt::LeftButton);
    QAbstractItemView* list = unit->view();
    QTRY_VERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(LoopUntil([&] { return pressure->text() != inPascals; }));
    QCOMPARE(unit->currentText(), QStringLiteral("кПа"));
    ExpectShownFromItsStart(pressure);
    ExpectWiderThanItsEdit(pressure);
    QVERIFY(guard_->closed.empty());
  }

  void aboutBoxBelongsToTheMainWindowAndIsModal_data() {
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("menu item") << true;
    QTest::newRow("toolbar button") << false;
  }
  void aboutBoxBelongsToTheMainWindowAndIsModal() {
    QFETCH(bool, fromMenu);
    QString title;
    QWindow* transientParent = nullptr;
    bool modal = false;
    bool dialogWindow = false;
    QAccessible::Role role = QAccessible::NoRole;
    guard_->onModal = [&](QDialog* box) {
      title = box->windowTitle();
      if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box)) role = accessible->role();
      transientParent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
      modal =
          box->isModal() && box->windowModality() == Qt::ApplicationModal && QApplication::activeModalWidget() == box;
      dialogWindow = box->windowType() == Qt::Dialog;
      box->reject();
    };
    if (fromMenu) {
      QMenuBar* menuBar = dlg_->Window()->MenuBar();
      QAction* help = nullptr;
      for (QAction* top : menuBar->actions())
        if (top->text() == QStringLiteral("&?")) help = top;
      QVERIFY(help != nullptr);
      PointerClick(menuBar, menuBar->actionGeometry(help).center());
      QMenu* menu = help->menu();
      QTRY_VERIFY(menu->isVisible());
      QAction* about = nullptr;
      for (QAction* item : menu->actions())
        if (MenuItemId(item) == rid::kAbout) about = item;
      QVERIFY(about != nullptr);
      // As a hand does: onto the item, then the click (a menu takes no click
      // that comes where the pointer was when it opened).
      PointerMove(menu, menu->actionGeometry(about).center());
      PointerClick(menu, menu->actionGeometry(about).center());
    } else {
      QTest::mouseClick(ToolButton(rid::kAbout), Qt::LeftButton);
    }
    QTRY_VERIFY(!title.isEmpty());
    QCOMPARE(title, QStringLiteral("About Parovik"));
    QVERIFY(transientParent != nullptr);
    QCOMPARE(transientParent, dlg_->Window()->windowHandle());
    QVERIFY(dialogWindow);
    QVERIFY(modal);
    // A screen reader hears a dialog, not a main window.
    QCOMPARE(role, QAccessible::Dialog);
    // Closed, it leaves the main window as it was.
    QVERIFY(LoopUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    QVERIFY(dlg_->Window()->isVisible());
    QCOMPARE(guard_->closed.size(), std::size_t{1});
    guard_->closed.clear();  // the box was expected
  }

  // The About box names the program and the version the build was made as,
  // whole at every scale.
  void aboutBoxNamesTheProgramAndItsVersion() {
    QStringList lines;
    QStringList clipped;
    guard_->onModal = [&](QDialog* box) {
      for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;  // the icon
        lines << label->text();
        if (label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
          clipped << label->text();
      }
      box->reject();
    };
    QTest::mouseClick(ToolButton(rid::kAbout), Qt::LeftButton);
    // The guard reads the box from inside the box's own loop.
    QTRY_VERIFY(!lines.isEmpty());
    QVERIFY2(lines.contains(QStringLiteral("Parovik, версия ") + QLatin1String(kParovikVersion)),
             qPrintable(lines.join(u'|')));
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'|')));
    QVERIFY(LoopUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    QCOMPARE(guard_->closed, std::vector<QString>{QStringLiteral("About Parovik")});  // the box this test opened
    guard_->closed.clear();
  }

  void f1SaysInRussianThatTheHelpFileIsMissing_data() {
    QTest::addColumn<bool>("onTheWindow");
    QTest::newRow("in the focused field") << false;
    QTest::newRow("on the window itself") << true;
  }
  void f1SaysInRussianThatTheHelpFileIsMissing() {
    QFETCH(bool, onTheWindow);
    QVERIFY(!QFileInfo::exists(app_->HelpFilePath()));
    MessageBoxRecorder boxes;
    QWidget* target = onTheWindow ? dlg_->Window() : dlg_->Window()->focusWidget();
    QVERIFY(target != nullptr);
    QTest::keyClick(target, Qt::Key_F1);
    QVERIFY(LoopUntil([&] { return !boxes.boxes.empty(); }));
    RunLoopFor(30);
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Не удалось открыть файл справки %1.").arg(app_->HelpFilePath()));
    QCOMPARE(boxes.boxes[0].caption, AppTitle());
    QCOMPARE(boxes.boxes[0].kind, MessageBoxKind::Application);
    QVERIFY(guard_->closed.empty());
  }
};

int main(int argc, char** argv) {
  UseOffscreenUnlessSet();
  QApplication application(argc, argv);
  WindowLookTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_look_test.moc"
