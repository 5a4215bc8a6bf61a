// Widget tests of the calculation window, on the real template and resources.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <limits>
#include <memory>

#include "app/app_resources.h"
#include "app/saturation_app.h"
#include "diagram/diagram_loader.h"
#include "gui_test_support.h"
#include "main_window.h"
#include "platform/app.h"
#include "platform/ddx.h"
#include "platform/ids.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/tray.h"
#include "platform/window_state.h"
#include "pointer_input.h"
#include "states/states_model.h"
#include "states/states_window.h"
#include "ui/program_windows.h"
#include "ui/resource_ids.h"
#include "ui/saturation_dlg.h"

class SaturationDlgTest : public QObject {
  Q_OBJECT

 private:
  CWinApp* app_ = nullptr;
  CSaturationDlg* dlg_ = nullptr;
  MessageBoxRecorder* boxes_ = nullptr;
  ModalGuard* guard_ = nullptr;

  QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(dlg_->GetDlgItem(id)); }
  QComboBox* Combo(int id) { return qobject_cast<QComboBox*>(dlg_->GetDlgItem(id)); }
  QRadioButton* Radio(int id) { return qobject_cast<QRadioButton*>(dlg_->GetDlgItem(id)); }
  QString Text(int id) { return Edit(id)->text(); }
  void Settle() { RunLoopFor(30); }
  void ClickCalculate() {
    QTest::mouseClick(dlg_->GetDlgItem(static_cast<int>(rid::kCalculate)), Qt::LeftButton);
    Settle();
  }
  void Type(int id, const QString& text) {
    Edit(id)->setFocus();
    Edit(id)->selectAll();
    QTest::keyClicks(Edit(id), text);
  }
  // The user picks a unit from the list: a click drops it down, a click on the unit chooses it.
  void ChooseUnit(int id, const QString& unit) {
    QComboBox* combo = Combo(id);
    PointerClick(combo, combo->rect().center());
    QVERIFY(LoopUntil([&] { return combo->view()->isVisible(); }));
    QAbstractItemView* list = combo->view();
    const QModelIndex item = combo->model()->index(combo->findText(unit), 0);
    // The row's middle, in the part of it the list shows.
    PointerClick(list->viewport(), QPoint(list->viewport()->width() / 2, list->visualRect(item).center().y()));
    QVERIFY(LoopUntil([&] { return !combo->view()->isVisible(); }));
    QCOMPARE(combo->currentText(), unit);
    Settle();
  }
  QString Pane(int index) { return dlg_->StatusBar().ShownPaneText(index); }
  // A message that counts, then the loop: one idle pass.
  void IdlePass() {
    QTest::mouseMove(dlg_->ClientArea(), QPoint(2 + (moves_++ % 7), 3));
    Settle();
  }
  int moves_ = 0;
  QAction* MenuItem(unsigned id) {
    for (QAction* top : dlg_->Window()->MenuBar()->actions())
      for (QAction* item : top->menu()->actions())
        if (MenuItemId(item) == id) return item;
    return nullptr;
  }
  QMenu* MenuOf(unsigned id) {
    for (QAction* top : dlg_->Window()->MenuBar()->actions())
      for (QAction* item : top->menu()->actions())
        if (MenuItemId(item) == id) return top->menu();
    return nullptr;
  }
  QAction* TopEntry(const QString& title) {
    for (QAction* top : dlg_->Window()->MenuBar()->actions())
      if (top->text() == title) return top;
    return nullptr;
  }
  // Clicks the entry on the menu bar, as a user opens a menu; answers its popup once shown.
  QMenu* ClickMenuBar(const QString& title) {
    QMenuBar* bar = dlg_->Window()->MenuBar();
    QAction* top = TopEntry(title);
    if (top == nullptr) return nullptr;
    PointerClick(bar, bar->actionGeometry(top).center());
    return LoopUntil([top] { return top->menu()->isVisible(); }) ? top->menu() : nullptr;
  }
  void HoverItem(QMenu* menu, unsigned id) { PointerMove(menu, menu->actionGeometry(MenuItem(id)).center()); }
  struct Results {
    QString hWater, hSteam, sWater, sSteam;
  };
  Results Shown() {
    return {Text(rid::kEditHWater), Text(rid::kEditHSteam), Text(rid::kEditSWater), Text(rid::kEditSSteam)};
  }

  // What the window shows, what was copied, and the two ways to copy.
  QStringList ShownState() {
    return {Text(rid::kEditTemperature), Text(rid::kEditPressure), Text(rid::kEditHWater),
            Text(rid::kEditHSteam),      Text(rid::kEditSWater),   Text(rid::kEditSSteam)};
  }
  QStringList CopiedHeaders() {
    return QApplication::clipboard()->mimeData()->text().section(u'\n', 0, 0).split(u'\t');
  }
  QStringList CopiedValues() { return QApplication::clipboard()->mimeData()->text().section(u'\n', 1, 1).split(u'\t'); }
  bool CopyEnabledInMenu() {
    QMenu* data = ClickMenuBar(QStringLiteral("&Данные"));
    if (data == nullptr) return false;
    const bool enabled = MenuItem(rid::kCopyResults)->isEnabled();
    QTest::keyClick(data, Qt::Key_Escape);
    LoopUntil([] { return QApplication::activePopupWidget() == nullptr; });
    return enabled;
  }
  void CopyByMenu() {
    QMenu* data = ClickMenuBar(QStringLiteral("&Данные"));
    QVERIFY(data != nullptr);
    PointerClick(data, data->actionGeometry(MenuItem(rid::kCopyResults)).center());
    QVERIFY(LoopUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    Settle();
  }
  // Typed in a result's field, as after a click into it.
  void CopyByKeys() {
    QLineEdit* edit = Edit(rid::kEditHSteam);
    PointerClick(edit, edit->rect().center());
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
  }

 private slots:
  void init() {
    app_ = new CWinApp;
    app_->AttachToEventLoop();
    boxes_ = new MessageBoxRecorder;
    guard_ = new ModalGuard;
    dlg_ = OpenMainWindow(app_);
    QVERIFY(dlg_ != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dlg_->Window()));
    dlg_->Window()->activateWindow();
    Settle();
  }

  void cleanup() {
    if (app_->MainWnd()) app_->MainWnd()->DestroyWindow();
    RunLoopFor(0);
    const std::size_t bound = CWnd::BoundWindowCount();
    const QStringList closed(guard_->closed.begin(), guard_->closed.end());
    // Gone before the checks, which return early: the guard must not close
    // the next test's boxes.
    delete guard_;
    delete boxes_;
    delete app_;
    QCOMPARE(bound, std::size_t{0});  // every window unbound from its object
    QVERIFY2(closed.isEmpty(),
             qPrintable(QStringLiteral("unexpected modal box: ") + closed.join(QStringLiteral(", "))));
  }

  void startsInTemperatureMode() {
    QVERIFY(Radio(rid::kRadioTemperature)->isChecked());
    QVERIFY(!Radio(rid::kRadioPressure)->isChecked());
    QCOMPARE(Text(rid::kEditTemperature), QStringLiteral("6.982"));
    QCOMPARE(Text(rid::kEditPressure), QStringLiteral("1000"));
    QVERIFY(!Edit(rid::kEditTemperature)->isReadOnly());
    QVERIFY(Edit(rid::kEditPressure)->isReadOnly());
    const Results results = Shown();
    for (const QString& r : {results.hWater, results.hSteam, results.sWater, results.sSteam})
      QCOMPARE(r, QStringLiteral("0"));
    QCOMPARE(Combo(rid::kComboTemperatureUnit)->currentText(), QStringLiteral("°С"));
    QCOMPARE(Combo(rid::kComboPressureUnit)->currentText(), QStringLiteral("Па"));
    QCOMPARE(dlg_->m_temperatureUnit, QStringLiteral("°С"));
    QCOMPARE(dlg_->m_pressureUnit, QStringLiteral("Па"));
    QCOMPARE(Combo(rid::kComboPressureUnit)->count(), 3);
    QCOMPARE(dlg_->Window()->windowTitle(), AppTitle());
  }

  void calculateAtStartUpGivesTableRowOne() {
    ClickCalculate();
    const Results r = Shown();
    QCOMPARE(r.hWater, QStringLiteral("29.33"));
    QCOMPARE(r.hSteam, QStringLiteral("2513.8"));
    QCOMPARE(r.sWater, QStringLiteral("0.106"));
    QCOMPARE(r.sSteam, QStringLiteral("8.9756"));
    QCOMPARE(Text(rid::kEditPressure), QStringLiteral("1000"));
    QVERIFY(boxes_->boxes.empty());
  }

  void twoMegapascalsInPressureModeWithEnter() {
    QTest::mouseClick(Radio(rid::kRadioPressure), Qt::LeftButton);
    Settle();
    QVERIFY(Radio(rid::kRadioPressure)->isChecked() && !Radio(rid::kRadioTemperature)->isChecked());
    QVERIFY(Edit(rid::kEditTemperature)->isReadOnly() && !Edit(rid::kEditPressure)->isReadOnly());
    QCOMPARE(QApplication::focusWidget(), Edit(rid::kEditPressure));
    ChooseUnit(rid::kComboPressureUnit, QStringLiteral("МПа"));
    QCOMPARE(Text(rid::kEditPressure), QStringLiteral("0.001"));
    Type(rid::kEditPressure, QStringLiteral("2"));
    QTest::keyClick(Edit(rid::kEditPressure), Qt::Key_Return);
    Settle();
    QCOMPARE(Text(rid::kEditTemperature), QStringLiteral("212.37"));
    const Results r = Shown();
    QCOMPARE(r.hWater, QStringLiteral("908.6"));
    QCOMPARE(r.hSteam, QStringLiteral("2797.4"));
    QCOMPARE(r.sWater, QStringLiteral("2.4468"));
    QCOMPARE(r.sSteam, QStringLiteral("6.3373"));
    QVERIFY(boxes_->boxes.empty());
  }

  void negativeZeroShowsAsZeroAndReadsBack() {
    Type(rid::kEditTemperature, QStringLiteral("0.01"));
    ClickCalculate();
    QVERIFY(std::signbit(dlg_->m_sWater) && dlg_->m_sWater == 0.0);  // s' is a negative zero
    QCOMPARE(Text(rid::kEditSWater), QStringLiteral("0"));
    QCOMPARE(Text(rid::kEditPressure), QStringLiteral("611.357"));
    QVERIFY(dlg_->UpdateData(true));
    QVERIFY(boxes_->boxes.empty());
  }

  void unitSwitching() {
    ChooseUnit(rid::kComboPressureUnit, QStringLiteral("кПа"));
    QCOMPARE(Text(rid::kEditPressure), QStringLiteral("1"));
    ChooseUnit(rid::kComboPressureUnit, QStringLiteral("МПа"));
    QCOMPARE(Text(rid::kEditPressure), QStringLiteral("0.001"));
    ChooseUnit(rid::kComboTemperatureUnit, QStringLiteral("K"));
    QCOMPARE(Text(rid::kEditTemperature), QStringLiteral("280.132"));
    ChooseUnit(rid::kComboTemperatureUnit, QStringLiteral("°С"));
    QCOMPARE(Text(rid::kEditTemperature), QStringLiteral("6.982"));
    // The value converted is the one last typed.
    Type(rid::kEditTemperature, QStringLiteral("100"));
    ChooseUnit(rid::kComboTemperatureUnit, QStringLiteral("K"));
    QCOMPARE(Text(rid::kEditTemperature), QStringLiteral("373.15"));
  }

  void pressureOutOfRangeLeavesTheResults() {
    ClickCalculate();
    const Results before = Shown();
    QTest::mouseClick(Radio(rid::kRadioPressure), Qt::LeftButton);
    Settle();
    ChooseUnit(rid::kComboPressureUnit, QStringLiteral("МПа"));
    Type(rid::kEditPressure, QStringLiteral("23"));
    ClickCalculate();
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QCOMPARE(boxes_->boxes[0].text,
             QStringLiteral("Значение давления должно находится в пределах от 0.000611МПа до 22.115МПа!"));
    QCOMPARE(boxes_->boxes[0].kind, MessageBoxKind::Application);
    QCOMPARE(boxes_->boxes[0].caption, AppTitle());
    const Results after = Shown();
    QCOMPARE(after.hWater, before.hWater);
    QCOMPARE(after.sSteam, before.sSteam);
    QCOMPARE(Text(rid::kEditTemperature), QStringLiteral("6.982"));
    QCOMPARE(QApplication::focusWidget(), Edit(rid::kEditPressure));
    QCOMPARE(Edit(rid::kEditPressure)->selectedText(), QStringLiteral("23"));
  }

  void theNumberRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blanks") << " \t " << false << 0.0;
    QTest::newRow("minus zero") << "-0" << false << 0.0;
    QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
    QTest::newRow("decimal comma") << "1,5" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("trailing letter") << "12a" << false << 0.0;
    QTest::newRow("too large") << "1e999" << false << 0.0;
    QTest::newRow("too small") << "1e-999" << false << 0.0;
    QTest::newRow("zero") << "0" << true << 0.0;
    QTest::newRow("zero point") << "0.000" << true << 0.0;
    QTest::newRow("blanks around") << " 2.5 " << true << 2.5;
    QTest::newRow("tab around") << "\t7\t" << true << 7.0;
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    QTest::newRow("plus sign") << "+4.25" << true << 4.25;
    QTest::newRow("negative") << "-1.5" << true << -1.5;
    QTest::newRow("point first") << ".5" << true << 0.5;
    // Only the first 31 characters count: the "x" beyond them is never read.
    QTest::newRow("long") << "1.000000000000000000000000000005x" << true << 1.0;
    QTest::newRow("long, zeros") << "0000000000000000000000000000000000001" << true << 0.0;
  }

  void theNumberRule() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, value);
    const std::optional<double> parsed = ParseDialogDouble(text);
    QCOMPARE(parsed.has_value(), accepted);
    if (accepted) QCOMPARE(*parsed, value);
  }

  void aFailedReadStopsTheExchangeAtThatEdit() {
    // Results first, so that the order of the exchange shows.
    ClickCalculate();
    QTest::mouseClick(Radio(rid::kRadioPressure), Qt::LeftButton);
    Settle();
    Edit(rid::kEditPressure)->setText(QStringLiteral("abc"));
    Edit(rid::kEditTemperature)->setText(QStringLiteral("50"));
    Edit(rid::kEditHSteam)->setText(QStringLiteral("1"));
    QVERIFY(!dlg_->UpdateData(true));
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QCOMPARE(boxes_->boxes[0].text, QStringLiteral("Please enter a number."));
    QCOMPARE(QApplication::focusWidget(), Edit(rid::kEditPressure));
    QCOMPARE(Edit(rid::kEditPressure)->selectedText(), QStringLiteral("abc"));
    // Earlier controls were read (the radio states), later ones were not.
    QCOMPARE(dlg_->m_pressureMode, 1);
    QCOMPARE(dlg_->m_temperature, 6.982);
    QCOMPARE(dlg_->m_hSteam, 2513.8);
    Settle();
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});  // the box's own focus change asked nothing more
  }

  void valueEditsStopAtTheirVisibleWidth() {
    QLineEdit* edit = Edit(rid::kEditTemperature);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString(60, u'9'));
    QVERIFY(edit->text().size() < 60);
    QVERIFY(edit->fontMetrics().horizontalAdvance(edit->text()) <= edit->contentsRect().width());
    // Result edits scroll instead.
    QVERIFY(Edit(rid::kEditHWater)->validator() == nullptr);
  }

  void escapeDoesNotCloseAndEnterCalculates() {
    QTest::keyClick(Edit(rid::kEditTemperature), Qt::Key_Escape);
    Settle();
    QVERIFY(app_->MainWnd() != nullptr);
    QVERIFY(dlg_->Window()->isVisible());
    QTest::keyClick(Edit(rid::kEditTemperature), Qt::Key_Enter);
    Settle();
    QCOMPARE(Text(rid::kEditHSteam), QStringLiteral("2513.8"));
  }

  void losingFocusReadsTheFields() {
    Type(rid::kEditTemperature, QStringLiteral("42"));
    QTest::keyClick(Edit(rid::kEditTemperature), Qt::Key_Tab);
    Settle();
    QCOMPARE(dlg_->m_temperature, 42.0);
    QCOMPARE(Edit(rid::kEditTemperature)->cursorPosition(), 0);
  }

  // Every item of the main menu shows its prompt while the pointer rests on it.
  void everyMenuItemHasItsPrompt_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<unsigned>("id");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("Спрятать") << "&Программа" << rid::kHide << "Свернуть программу к часам";
    QTest::newRow("Выход") << "&Программа" << ids::kAppExit << "Выход из программы";
    QTest::newRow("Строка состояния") << "&Вид" << ids::kViewStatusBar << "Показать/спрятать строку состояния";
    QTest::newRow("Панель инструментов") << "&Вид" << ids::kViewToolbar << "Показать/спрятать панель инструментов";
    QTest::newRow("Калькулятор") << "&Приложения" << rid::kCalculator << "Вызов стандартного калькулятора Windows";
    QTest::newRow("О программе") << "&?" << rid::kAbout << "О программе..";
    QTest::newRow("Копировать результаты")
        << "&Данные" << rid::kCopyResults << "Копировать результаты расчета в буфер обмена";
    QTest::newRow("Таблица состояний") << "&Данные" << rid::kStatesTable << "Показать таблицу рассчитанных состояний";
    QTest::newRow("Диаграмма") << "&Данные" << rid::kDiagram << "Показать линию насыщения на диаграмме";
  }

  void everyMenuItemHasItsPrompt() {
    QFETCH(QString, menu);
    QFETCH(unsigned, id);
    QFETCH(QString, prompt);
    ClickCalculate();  // a disabled item is not highlighted, and copying waits for a result
    QMenu* popup = ClickMenuBar(menu);
    QVERIFY(popup != nullptr);
    HoverItem(popup, id);
    QVERIFY2(LoopUntil([&] { return Pane(0) == prompt; }), qPrintable(Pane(0)));
    QCOMPARE(dlg_->ShownMessageId(), id);
    QTest::keyClick(popup, Qt::Key_Escape);
    QVERIFY2(LoopUntil([&] { return Pane(0) == QStringLiteral(" "); }), qPrintable(Pane(0)));
  }

  // The results' menu comes before «?»; its items have their own mnemonics
  // and show their keys.
  void theDataMenuStandsBeforeHelp() {
    QStringList titles;
    for (QAction* top : dlg_->Window()->MenuBar()->actions()) titles << top->text();
    QCOMPARE(titles, (QStringList{"&Программа", "&Вид", "&Приложения", "&Данные", "&?"}));
    QMenu* data = MenuOf(rid::kCopyResults);
    QVERIFY(data != nullptr);
    QStringList mnemonics;
    for (QAction* item : data->actions()) mnemonics << item->text().section(u'&', 1).left(1).toLower();
    QCOMPARE(mnemonics, (QStringList{"к", "т", "д"}));
    QCOMPARE(MenuItem(rid::kCopyResults)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    QCOMPARE(MenuItem(rid::kStatesTable)->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    QCOMPARE(MenuItem(rid::kDiagram)->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
  }

  // Copying results: the six values as the window shows them, by the menu or
  // the keys, and only once there is a state to copy.
  void copyingWaitsForACalculation() {
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QVERIFY(!CopyEnabledInMenu());
    CopyByKeys();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    ClickCalculate();
    QVERIFY(CopyEnabledInMenu());
    CopyByKeys();
    QCOMPARE(CopiedValues(), ShownState());
    // A failed calculation leaves nothing to copy.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    Type(rid::kEditTemperature, QStringLiteral("400"));
    ClickCalculate();
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QVERIFY(!CopyEnabledInMenu());
    CopyByKeys();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
  }

  void copiedValuesAreWhatTheWindowShows_data() {
    QTest::addColumn<bool>("pressure");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("temperatureUnit");
    QTest::addColumn<QString>("pressureUnit");
    QTest::addColumn<bool>("byKeys");
    QTest::newRow("100 °С, Па") << false << "100"
                                << "°С"
                                << "Па" << true;
    QTest::newRow("373.15 K, кПа") << false << "373.15"
                                   << "K"
                                   << "кПа" << false;
    QTest::newRow("2 МПа, K") << true << "2"
                              << "K"
                              << "МПа" << false;
    QTest::newRow("611.2 Па, °С") << true << "611.2"
                                  << "°С"
                                  << "Па" << true;
    QTest::newRow("22115 кПа") << true << "22115"
                               << "°С"
                               << "кПа" << true;
  }

  void copiedValuesAreWhatTheWindowShows() {
    QFETCH(bool, pressure);
    QFETCH(QString, value);
    QFETCH(QString, temperatureUnit);
    QFETCH(QString, pressureUnit);
    QFETCH(bool, byKeys);
    if (pressure) QTest::mouseClick(Radio(rid::kRadioPressure), Qt::LeftButton);
    Settle();
    if (Combo(rid::kComboTemperatureUnit)->currentText() != temperatureUnit)
      ChooseUnit(rid::kComboTemperatureUnit, temperatureUnit);
    if (Combo(rid::kComboPressureUnit)->currentText() != pressureUnit)
      ChooseUnit(rid::kComboPressureUnit, pressureUnit);
    Type(pressure ? rid::kEditPressure : rid::kEditTemperature, value);
    ClickCalculate();
    QVERIFY(boxes_->boxes.empty());
    if (byKeys)
      CopyByKeys();
    else
      CopyByMenu();
    QCOMPARE(CopiedValues(), ShownState());
    QCOMPARE(CopiedHeaders(),
             (QStringList{"Температура, " + temperatureUnit, "Давление, " + pressureUnit,
                          "Энтальпия насыщенной воды, кДж/кг", "Энтальпия насыщенного пара, кДж/кг",
                          "Энтропия насыщенной воды, кДж/(кг*K)", "Энтропия насыщенного пара, кДж/(кг*K)"}));
    // The HTML table carries each number as its value too.
    const QString html = QApplication::clipboard()->mimeData()->html();
    for (const QString& shown : ShownState())
      QVERIFY2(html.contains(QStringLiteral("sdval=\"%1\"").arg(shown)), qPrintable(html));
    // After a unit change the copy follows what the window shows.
    ChooseUnit(rid::kComboPressureUnit,
               pressureUnit == QStringLiteral("Па") ? QStringLiteral("МПа") : QStringLiteral("Па"));
    ChooseUnit(rid::kComboTemperatureUnit,
               temperatureUnit == QStringLiteral("K") ? QStringLiteral("°С") : QStringLiteral("K"));
    CopyByKeys();
    QCOMPARE(CopiedValues(), ShownState());
    QVERIFY(CopiedHeaders().at(1).endsWith(Combo(rid::kComboPressureUnit)->currentText()));
  }

  // The window's copy command leaves the edits' own copying alone.
  void controlCInAnEditCopiesItsSelection() {
    ClickCalculate();
    QLineEdit* edit = Edit(rid::kEditHSteam);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), edit->text().left(2));
  }

  // Every successful calculation is a row of the table of states, exactly as
  // the window showed it; a failed one adds nothing. The table opens by its
  // keys, in the window's units.
  void eachCalculationIsARowAsTheWindowShowedIt() {
    ChooseUnit(rid::kComboPressureUnit, QStringLiteral("МПа"));
    const struct {
      bool pressure;
      const char* value;
    } inputs[] = {{false, "100"},    {false, "0"},   {true, "2"},      {true, "0.0006112"},
                  {false, "374.12"}, {false, "400"}, {true, "22.115"}, {false, "26.85"}};
    std::vector<QStringList> shown;
    for (const auto& input : inputs) {
      QTest::mouseClick(Radio(input.pressure ? rid::kRadioPressure : rid::kRadioTemperature), Qt::LeftButton);
      Settle();
      Type(input.pressure ? rid::kEditPressure : rid::kEditTemperature, QString::fromUtf8(input.value));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      Settle();
      if (boxes_->boxes.empty()) shown.push_back(ShownState());
      boxes_->boxes.clear();
    }
    QCOMPARE(shown.size(), std::size(inputs) - 1);  // 400 °С is out of range
    QTest::keyClick(Edit(rid::kEditHSteam), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(LoopUntil([&] { return dlg_->StatesTable() != nullptr && dlg_->StatesTable()->isVisible(); }));
    QCOMPARE(dlg_->StatesTable()->windowTitle(), QStringLiteral("Таблица состояний"));
    const QAbstractItemModel* table = dlg_->StatesTable()->View()->model();
    QCOMPARE(table->rowCount(), static_cast<int>(shown.size()));
    QCOMPARE(table->headerData(1, Qt::Horizontal).toString(), QStringLiteral("p, МПа"));
    for (int row = 0; row < table->rowCount(); ++row) {
      QStringList cells;
      for (int column = 0; column < 6; ++column) cells << table->index(row, column).data().toString();
      QCOMPARE(cells, shown[static_cast<std::size_t>(row)]);
    }
    // A calculation while it is open adds its row there.
    Type(rid::kEditTemperature, QStringLiteral("150"));
    ClickCalculate();
    QCOMPARE(table->rowCount(), static_cast<int>(shown.size()) + 1);
    QCOMPARE(table->index(table->rowCount() - 1, 4).data().toString(), Text(rid::kEditSWater));
  }

  // A text that is no number: the window says so and calculates again the
  // value it held, which is no input of the user's and adds no row; the next
  // number typed does.
  void aTextThatIsNoNumberAddsNoRow_data() {
    QTest::addColumn<bool>("pressure");
    QTest::addColumn<QString>("text");
    QTest::newRow("letters, temperature") << false << QStringLiteral("abc");
    QTest::newRow("decimal comma, temperature") << false << QStringLiteral("1,5");
    QTest::newRow("letters, pressure") << true << QStringLiteral("abc");
    QTest::newRow("decimal comma, pressure") << true << QStringLiteral("1,5");
  }

  void aTextThatIsNoNumberAddsNoRow() {
    QFETCH(bool, pressure);
    QFETCH(QString, text);
    const int edit = pressure ? rid::kEditPressure : rid::kEditTemperature;
    QTest::mouseClick(Radio(pressure ? rid::kRadioPressure : rid::kRadioTemperature), Qt::LeftButton);
    Settle();
    Type(edit, pressure ? QStringLiteral("5000") : QStringLiteral("50"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    QVERIFY(boxes_->boxes.empty());
    const QStringList calculated = ShownState();
    QTest::keyClick(Edit(rid::kEditHSteam), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(LoopUntil([&] { return dlg_->StatesTable() != nullptr && dlg_->StatesTable()->isVisible(); }));
    const QAbstractItemModel* table = dlg_->StatesTable()->View()->model();
    QCOMPARE(table->rowCount(), 1);

    dlg_->Window()->activateWindow();
    QVERIFY(LoopUntil([&] { return QApplication::activeWindow() == dlg_->Window(); }));
    Type(edit, text);
    QCOMPARE(Text(edit), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QCOMPARE(boxes_->boxes[0].text, QStringLiteral("Please enter a number."));
    boxes_->boxes.clear();
    // The held value calculated again and shown in full once more; no new row.
    QCOMPARE(ShownState(), calculated);
    QCOMPARE(table->rowCount(), 1);

    Type(edit, pressure ? QStringLiteral("6000") : QStringLiteral("60"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    QVERIFY(boxes_->boxes.empty());
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->index(1, pressure ? 1 : 0).data().toString(), Text(edit));
  }

  // The diagram shows the state last calculated, and moves with the next one;
  // a module that cannot be loaded says so and leaves the window as it was.
  void theDiagramFollowsTheCalculations() {
    ClickCalculate();
    QTest::keyClick(Edit(rid::kEditHSteam), Qt::Key_D, Qt::ControlModifier);
    QVERIFY(LoopUntil([&] { return dlg_->Diagram() != nullptr && dlg_->Diagram()->Widget()->isVisible(); }));
    QWidget* diagram = dlg_->Diagram()->Widget();
    QCOMPARE(diagram->windowTitle(), QStringLiteral("Диаграмма"));
    const auto described = [diagram](const QString& text) {
      for (QWidget* w : diagram->findChildren<QWidget*>())
        if (w->accessibleDescription().contains(text)) return true;
      return false;
    };
    QVERIFY(described(QStringLiteral("t = ") + Text(rid::kEditTemperature) + QStringLiteral(" °С")));
    Type(rid::kEditTemperature, QStringLiteral("212.5"));
    ClickCalculate();
    QVERIFY(described(QStringLiteral("t = 212.5 °С")));
    Type(rid::kEditTemperature, QStringLiteral("500"));
    ClickCalculate();
    boxes_->boxes.clear();
    QVERIFY(described(QStringLiteral("Состояние не рассчитано.")));
  }

  void aMissingDiagramModuleSaysSo() {
    SetDiagramModulePath(QStringLiteral("/nonexistent/parovik_diagram.so"));
    QTest::keyClick(Edit(rid::kEditHSteam), Qt::Key_D, Qt::ControlModifier);
    Settle();
    SetDiagramModulePath(QString::fromUtf8(HS_DIAGRAM_MODULE));
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QVERIFY2(boxes_->boxes[0].text.startsWith(QStringLiteral("Не удалось загрузить диаграмму")),
             qPrintable(boxes_->boxes[0].text));
    QCOMPARE(dlg_->Diagram(), nullptr);
    QVERIFY(dlg_->Window()->isVisible());
  }

  // Opened by their keys, as a user does.
  StatesWindow* OpenTable() {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dlg_->Window(), Qt::Key_T,
                    Qt::ControlModifier);
    if (!LoopUntil([&] { return dlg_->StatesTable() != nullptr && dlg_->StatesTable()->isActiveWindow(); }))
      return nullptr;
    return dlg_->StatesTable();
  }
  QWidget* OpenDiagram(QWidget* from) {
    QTest::keyClick(from, Qt::Key_D, Qt::ControlModifier);
    if (!LoopUntil([&] { return dlg_->Diagram() != nullptr && dlg_->Diagram()->Widget()->isActiveWindow(); }))
      return nullptr;
    return dlg_->Diagram()->Widget();
  }

  // The table and the diagram are windows of their own, not dialogs of the
  // calculation window: no parent, nothing they are transient for (which
  // keeps a window above another), and a plain window's type (an X11 window
  // manager keeps any dialog above its program's windows). They go with it.
  void theTableAndTheDiagramAreWindowsOfTheirOwn() {
    StatesWindow* table = OpenTable();
    QVERIFY(table != nullptr);
    QWidget* diagram = OpenDiagram(table->View());
    QVERIFY(diagram != nullptr);
    for (QWidget* window : {static_cast<QWidget*>(table), diagram}) {
      QVERIFY(window->isWindow());
      QCOMPARE(window->parentWidget(), nullptr);
      QCOMPARE(window->windowType(), Qt::Window);
      QVERIFY(window->windowHandle() != nullptr);
      QCOMPARE(window->windowHandle()->transientParent(), nullptr);
    }
    dlg_->Window()->activateWindow();
    QVERIFY(LoopUntil([&] { return dlg_->Window()->isActiveWindow(); }));
    const QPointer<QWidget> tableLeft = table;
    const QPointer<QWidget> diagramLeft = diagram;
    dlg_->DestroyWindow();
    RunLoopFor(0);
    QVERIFY(tableLeft.isNull());
    QVERIFY(diagramLeft.isNull());
  }

  // The menus' keys work from every window of the program, still asking
  // their command's state first: from the table the result is copied and the
  // diagram opens, from the diagram the table comes forward; the table's own
  // Ctrl+C still copies its rows.
  void theProgramsKeysWorkFromAllItsWindows() {
    StatesWindow* table = OpenTable();
    QVERIFY(table != nullptr);
    QApplication::clipboard()->clear();
    QTest::keyClick(table->View(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    QVERIFY(QApplication::clipboard()->text().isEmpty());  // nothing calculated yet: the command is off
    dlg_->Window()->activateWindow();
    QVERIFY(LoopUntil([&] { return dlg_->Window()->isActiveWindow(); }));
    ClickCalculate();
    QCOMPARE(OpenTable(), table);
    QTest::keyClick(table->View(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    QVERIFY(!QApplication::clipboard()->text().isEmpty());
    QCOMPARE(CopiedValues(), ShownState());
    QApplication::clipboard()->clear();
    QTest::keyClick(table->View(), Qt::Key_C, Qt::ControlModifier);
    Settle();
    QStringList headers;
    for (int column = 0; column < table->View()->model()->columnCount(); ++column)
      headers << table->View()->model()->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(CopiedHeaders(), headers);
    QWidget* diagram = OpenDiagram(table->View());
    QVERIFY(diagram != nullptr);
    QTest::keyClick(diagram->focusWidget() != nullptr ? diagram->focusWidget() : diagram, Qt::Key_T,
                    Qt::ControlModifier);
    QVERIFY(LoopUntil([&] { return table->isActiveWindow(); }));
  }

  // «Спрятать» hides every shown window of the program, the fill dialog over
  // the table too; each way back shows each again where it was, with the
  // calculation window active. A window closed before stays closed. Twice.
  void hidingTakesEveryWindowAndBringsEachBack_data() {
    QTest::addColumn<QString>("back");
    QTest::newRow("icon") << QStringLiteral("icon");
    QTest::newRow("Восстановить") << QStringLiteral("restore");
    QTest::newRow("second start") << QStringLiteral("start");
  }
  void hidingTakesEveryWindowAndBringsEachBack() {
    QFETCH(QString, back);
    dlg_->TrayIcon()->SetService([](bool) { return true; }, TrayKind::XEmbed);
    StatesWindow* table = OpenTable();
    QVERIFY(table != nullptr);
    QWidget* diagram = OpenDiagram(table->View());
    QVERIFY(diagram != nullptr);
    table->move(60, 70);
    diagram->move(130, 90);
    table->activateWindow();
    QVERIFY(LoopUntil([&] { return table->isActiveWindow(); }));
    guard_->onModal = [](QDialog*) {};  // the fill dialog stays up, as the user leaves it
    QPushButton* fill = nullptr;
    for (QPushButton* button : table->findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("&Заполнить…")) fill = button;
    QVERIFY(fill != nullptr);
    QTest::mouseClick(fill, Qt::LeftButton);
    QWidget* fillDialog = nullptr;
    QVERIFY(LoopUntil([&] { return (fillDialog = QApplication::activeModalWidget()) != nullptr; }));
    const QPoint fillAt = fillDialog->pos();
    const auto hide = [&] {
      // As the menu and the toolbar post it: the fill dialog, modal to the
      // table only, does not hold the calculation window's commands back.
      dlg_->PostCommand(rid::kHide);
      Settle();
      for (QWidget* window : {static_cast<QWidget*>(dlg_->Window()), static_cast<QWidget*>(table), diagram, fillDialog})
        QVERIFY2(!window->isVisible(), qPrintable(window->windowTitle()));
    };
    const auto comeBack = [&] {
      if (back == QStringLiteral("icon"))
        emit dlg_->TrayIcon()->Icon()->activated(QSystemTrayIcon::DoubleClick);
      else if (back == QStringLiteral("restore"))
        dlg_->SendCommand(rid::kRestore);
      else
        app_->BringMainWindowForward(QStringLiteral("token"));
      Settle();
      QVERIFY(dlg_->Window()->isVisible());
      QVERIFY(LoopUntil([&] { return dlg_->Window()->isActiveWindow(); }));
    };
    hide();
    comeBack();
    for (QWidget* window : {static_cast<QWidget*>(table), fillDialog})
      QVERIFY2(window->isVisible(), qPrintable(window->windowTitle()));
    QCOMPARE(table->pos(), QPoint(60, 70));
    QCOMPARE(fillDialog->pos(), fillAt);
    QVERIFY(diagram->isVisible());
    QCOMPARE(diagram->pos(), QPoint(130, 90));
    QCOMPARE(QApplication::activeModalWidget(), fillDialog);  // still over its table
    // The diagram closed by the user stays closed the next time round.
    diagram->close();
    hide();
    comeBack();
    QVERIFY(table->isVisible());
    QVERIFY(fillDialog->isVisible());
    QVERIFY(!diagram->isVisible());
    QCOMPARE(table->pos(), QPoint(60, 70));
    qobject_cast<QDialog*>(fillDialog)->reject();
    guard_->onModal = nullptr;
    guard_->closed.clear();
    QVERIFY(boxes_->boxes.empty());
  }

  // Where the icon is refused, the program's windows stay as they are.
  void aRefusedIconHidesNoWindow() {
    dlg_->TrayIcon()->SetService([](bool) { return false; });
    StatesWindow* table = OpenTable();
    QVERIFY(table != nullptr);
    dlg_->SendCommand(rid::kHide);
    Settle();
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    boxes_->boxes.clear();
    QVERIFY(table->isVisible());
    QVERIFY(dlg_->Window()->isVisible());
  }

  // A window first shown goes beside the calculation window where the work
  // area has room and no other window of the program is: right, left,
  // below, above, frame to frame; else cascaded a title bar down from its
  // corner, kept on the work area.
  void aNewWindowGoesBesideTheMainOne_data() {
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QList<QRect>>("others");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("where");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint o = area.topLeft();
    QTest::newRow("right") << QRect(o + QPoint(10, 10), QSize(200, 150)) << QList<QRect>{} << QSize(300, 200)
                           << QStringLiteral("right");
    QTest::newRow("left, the right taken")
        << QRect(o + QPoint(320, 10), QSize(150, 150)) << QList<QRect>{QRect(o + QPoint(480, 10), QSize(100, 100))}
        << QSize(280, 200) << QStringLiteral("left");
    QTest::newRow("below, no room beside") << QRect(o + QPoint(100, 10), QSize(area.width() - 200, 150))
                                           << QList<QRect>{} << QSize(300, 200) << QStringLiteral("below");
    QTest::newRow("above") << QRect(o + QPoint(100, area.height() - 170), QSize(area.width() - 200, 150))
                           << QList<QRect>{} << QSize(300, 200) << QStringLiteral("above");
    QTest::newRow("cascaded, on the work area")
        << QRect(o + QPoint(100, 100), QSize(area.width() - 200, area.height() - 200)) << QList<QRect>{}
        << QSize(area.width() - 100, 300) << QStringLiteral("cascade");
  }
  void aNewWindowGoesBesideTheMainOne() {
    QFETCH(QRect, main);
    QFETCH(QList<QRect>, others);
    QFETCH(QSize, size);
    QFETCH(QString, where);
    QWidget mainWindow;
    mainWindow.setGeometry(main);
    mainWindow.show();
    std::vector<std::unique_ptr<QWidget>> shown;
    for (const QRect& place : others) {
      shown.push_back(std::make_unique<QWidget>());
      shown.back()->setGeometry(place);
      shown.back()->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QWidget window;
    window.resize(size);
    std::vector<QWidget*> programs;
    for (const auto& other : shown) programs.push_back(other.get());
    PlaceBeside(&window, &mainWindow, programs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect frame = mainWindow.frameGeometry();
    const QRect placed = window.frameGeometry();
    const QRect area = mainWindow.screen()->availableGeometry();
    QVERIFY2(area.contains(placed), qPrintable(where));
    if (where == QStringLiteral("right")) {
      QCOMPARE(placed.topLeft(), QPoint(frame.right() + 1, frame.top()));
    } else if (where == QStringLiteral("left")) {
      QCOMPARE(placed.topRight(), QPoint(frame.left() - 1, frame.top()));
    } else if (where == QStringLiteral("below")) {
      QCOMPARE(placed.topLeft(), QPoint(frame.left(), frame.bottom() + 1));
    } else if (where == QStringLiteral("above")) {
      QCOMPARE(placed.bottomLeft(), QPoint(frame.left(), frame.top() - 1));
    } else {
      QCOMPARE(placed.top(), frame.top() + 24);  // no title bar offscreen: the least step
      QCOMPARE(placed.right(), area.right());
    }
  }

  void menuPromptsFollowThePointerAndTheKeys() {
    QMenu* program = ClickMenuBar(QStringLiteral("&Программа"));
    QVERIFY(program != nullptr);
    HoverItem(program, rid::kHide);
    QVERIFY2(LoopUntil([&] { return Pane(0) == QStringLiteral("Свернуть программу к часам"); }), qPrintable(Pane(0)));
    // On the separator nothing is tracked and the text stays.
    const QList<QAction*> items = program->actions();
    QVERIFY(items[1]->isSeparator());
    PointerMove(program, program->actionGeometry(items[1]).center());
    QVERIFY(LoopUntil([&] { return dlg_->TrackedMessageId() == 0; }));
    Settle();
    QCOMPARE(Pane(0), QStringLiteral("Свернуть программу к часам"));
    HoverItem(program, ids::kAppExit);
    QVERIFY2(LoopUntil([&] { return Pane(0) == QStringLiteral("Выход из программы"); }), qPrintable(Pane(0)));
    // The same from the keyboard, over the separator and back.
    QTest::keyClick(program, Qt::Key_Up);
    QVERIFY2(LoopUntil([&] { return Pane(0) == QStringLiteral("Свернуть программу к часам"); }), qPrintable(Pane(0)));
    QTest::keyClick(program, Qt::Key_Down);
    QVERIFY2(LoopUntil([&] { return Pane(0) == QStringLiteral("Выход из программы"); }), qPrintable(Pane(0)));
    // Over the next title on the bar: its popup opens, nothing is tracked, the text stays.
    QMenuBar* bar = dlg_->Window()->MenuBar();
    QMenu* view = TopEntry(QStringLiteral("&Вид"))->menu();
    PointerMove(bar, bar->actionGeometry(view->menuAction()).center());
    QVERIFY(LoopUntil([&] { return view->isVisible() && !program->isVisible(); }));
    QCOMPARE(dlg_->TrackedMessageId(), 0u);
    QCOMPARE(Pane(0), QStringLiteral("Выход из программы"));
    HoverItem(view, ids::kViewStatusBar);
    QVERIFY2(LoopUntil([&] { return Pane(0) == QStringLiteral("Показать/спрятать строку состояния"); }),
             qPrintable(Pane(0)));
    // Leaving the menu brings back the idle text.
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(LoopUntil([&] { return QApplication::activePopupWidget() == nullptr; }));
    QVERIFY2(LoopUntil([&] { return Pane(0) == QStringLiteral(" "); }), qPrintable(Pane(0)));
  }

  // Opening a menu, the edit's own context menu or the menu bar is not
  // leaving the edit: nothing is read, the text and its selection stay.
  void openingAMenuDoesNotLeaveTheEdit() {
    QLineEdit* edit = Edit(rid::kEditTemperature);
    Type(rid::kEditTemperature, QStringLiteral("abc"));
    QMenu* program = ClickMenuBar(QStringLiteral("&Программа"));
    QVERIFY(program != nullptr);
    // Escape closes the menu and leaves the bar with the keys; a second one leaves the bar.
    QTest::keyClick(program, Qt::Key_Escape);
    QVERIFY(LoopUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Settle();
    QVERIFY(boxes_->boxes.empty());
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->text(), QStringLiteral("abc"));
    // The same with the edit's own context menu.
    PointerClick(edit, edit->rect().center(), Qt::RightButton);
    QVERIFY(LoopUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QVERIFY(LoopUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    Settle();
    QVERIFY(boxes_->boxes.empty());
    QCOMPARE(QApplication::focusWidget(), edit);

    // A valid value: its selection survives a menu, and it is not read yet.
    Type(rid::kEditTemperature, QStringLiteral("42"));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(edit->selectedText(), QStringLiteral("42"));
    QVERIFY(ClickMenuBar(QStringLiteral("&Вид")) != nullptr);
    QCOMPARE(edit->selectedText(), QStringLiteral("42"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QVERIFY(LoopUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Settle();
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), QStringLiteral("42"));
    QCOMPARE(dlg_->m_temperature, 6.982);
    QVERIFY(boxes_->boxes.empty());
  }

  void pasteFromTheContextMenuIntoAnEmptyEdit() {
    QLineEdit* edit = Edit(rid::kEditPressure);
    QTest::mouseClick(Radio(rid::kRadioPressure), Qt::LeftButton);
    Settle();
    QTest::keyClick(edit, Qt::Key_Delete);  // the whole text was selected
    QCOMPARE(edit->text(), QString());
    QApplication::clipboard()->setText(QStringLiteral("2500"));
    PointerClick(edit, edit->rect().center(), Qt::RightButton);
    QVERIFY(LoopUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(boxes_->boxes.empty());
    // The entry shows the paste key after a tab, in any language.
    const QString pasteKey = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    QAction* paste = nullptr;
    for (QAction* item : menu->actions())
      if (item->text().section(u'\t', 1) == pasteKey) paste = item;
    QVERIFY(paste != nullptr && paste->isEnabled());
    PointerClick(menu, menu->actionGeometry(paste).center());
    QVERIFY(LoopUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    Settle();
    QCOMPARE(edit->text(), QStringLiteral("2500"));
    QCOMPARE(QApplication::focusWidget(), edit);
    QVERIFY(boxes_->boxes.empty());
    // Leaving it for the next field reads it.
    QTest::keyClick(edit, Qt::Key_Tab);
    Settle();
    QCOMPARE(dlg_->m_pressure, 2500.0);
  }

  // Going to another control, by key or by pointer, or to another window is
  // leaving the edit: a text that is no number says so and keeps the focus.
  void leavingTheEditReadsIt_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Tab") << "tab";
    QTest::newRow("Shift+Tab") << "backtab";
    QTest::newRow("click on another edit") << "click";
    QTest::newRow("another window") << "window";
  }

  void leavingTheEditReadsIt() {
    QFETCH(QString, how);
    QLineEdit* edit = Edit(rid::kEditTemperature);
    Type(rid::kEditTemperature, QStringLiteral("abc"));
    QWidget other;
    if (how == QStringLiteral("tab")) {
      QTest::keyClick(edit, Qt::Key_Tab);
    } else if (how == QStringLiteral("backtab")) {
      QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (how == QStringLiteral("click")) {
      PointerClick(Edit(rid::kEditHWater), QPoint(3, 3));
    } else {
      other.setGeometry(10, 10, 100, 50);
      other.show();
      other.activateWindow();
      QVERIFY(LoopUntil([&] { return !dlg_->Window()->isActiveWindow(); }));
    }
    Settle();
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QCOMPARE(boxes_->boxes[0].text, QStringLiteral("Please enter a number."));
    QCOMPARE(dlg_->Window()->focusWidget(), edit);
    QCOMPARE(edit->selectedText(), QStringLiteral("abc"));
  }

  void closingWithATextThatIsNoNumberAsksNothing() {
    Type(rid::kEditTemperature, QStringLiteral("abc"));
    QMenu* program = ClickMenuBar(QStringLiteral("&Программа"));
    QVERIFY(program != nullptr);
    PointerClick(program, program->actionGeometry(MenuItem(ids::kAppExit)).center());
    QCOMPARE(RunLoopFor(3000), 0);
    QVERIFY(app_->MainWnd() == nullptr);
    QVERIFY(boxes_->boxes.empty());
  }

  // A wheel turn over a list, as the desktop sends it.
  void Wheel(QWidget* widget, int steps) {
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    Settle();
  }

  // The wheel over an unfocused list does nothing: the value typed in the
  // edit, not yet read, is never the one left behind by a conversion.
  void theWheelTurnsOnlyTheFocusedList() {
    QTest::mouseClick(Radio(rid::kRadioPressure), Qt::LeftButton);
    Settle();
    Type(rid::kEditPressure, QStringLiteral("2000"));
    QComboBox* unit = Combo(rid::kComboPressureUnit);
    Wheel(unit, -1);
    QCOMPARE(unit->currentText(), QStringLiteral("Па"));
    QCOMPARE(Text(rid::kEditPressure), QStringLiteral("2000"));
    QCOMPARE(QApplication::focusWidget(), Edit(rid::kEditPressure));
    QTest::keyClick(Edit(rid::kEditPressure), Qt::Key_Return);
    Settle();
    QCOMPARE(dlg_->m_pressure, 2000.0);
    QCOMPARE(Text(rid::kEditTemperature), QStringLiteral("17.511"));  // for 2000 Па, not 1 кПа
    // Focused, the list turns, and converts the value last typed.
    Type(rid::kEditPressure, QStringLiteral("3000"));
    QTest::keyClick(Edit(rid::kEditPressure), Qt::Key_Tab);  // on to the temperature unit list
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), unit);
    Wheel(unit, -1);
    QCOMPARE(unit->currentText(), QStringLiteral("кПа"));
    QCOMPARE(Text(rid::kEditPressure), QStringLiteral("3"));
    Wheel(unit, 1);
    QCOMPARE(unit->currentText(), QStringLiteral("Па"));
    QCOMPARE(Text(rid::kEditPressure), QStringLiteral("3000"));
    QVERIFY(boxes_->boxes.empty());
  }

  // A click on a list whose edit cannot be read: the list stays closed and the
  // edit keeps the focus with its text selected.
  void aFailedReadKeepsTheListClosed() {
    QTest::mouseClick(Radio(rid::kRadioPressure), Qt::LeftButton);
    Settle();
    Type(rid::kEditPressure, QStringLiteral("abc"));
    QComboBox* unit = Combo(rid::kComboPressureUnit);
    PointerClick(unit, unit->rect().center());
    Settle();
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QCOMPARE(boxes_->boxes[0].text, QStringLiteral("Please enter a number."));
    QVERIFY(!unit->view()->isVisible());
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(QApplication::focusWidget(), Edit(rid::kEditPressure));
    QCOMPARE(Edit(rid::kEditPressure)->selectedText(), QStringLiteral("abc"));
    QCOMPARE(unit->currentText(), QStringLiteral("Па"));
    // With a number in it, the same click drops the list down.
    QTest::keyClicks(Edit(rid::kEditPressure), QStringLiteral("5000"));
    PointerClick(unit, unit->rect().center());
    QVERIFY(LoopUntil([&] { return unit->view()->isVisible(); }));
    QCOMPARE(dlg_->m_pressure, 5000.0);
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QTest::keyClick(unit->view(), Qt::Key_Escape);
    QVERIFY(LoopUntil([&] { return !unit->view()->isVisible(); }));
  }

  // A button clicked while the edit being left holds no number: one message,
  // and the click does nothing more (no calculation, no change of mode).
  void aFailedReadCancelsTheClick_data() {
    QTest::addColumn<int>("control");
    QTest::newRow("calculate") << static_cast<int>(rid::kCalculate);
    QTest::newRow("«Давление»") << static_cast<int>(rid::kRadioPressure);
  }

  void aFailedReadCancelsTheClick() {
    QFETCH(int, control);
    Type(rid::kEditTemperature, QStringLiteral("abc"));
    QWidget* target = dlg_->GetDlgItem(control);
    PointerClick(target, target->rect().center());
    Settle();
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QCOMPARE(boxes_->boxes[0].text, QStringLiteral("Please enter a number."));
    QCOMPARE(QApplication::focusWidget(), Edit(rid::kEditTemperature));
    QCOMPARE(Edit(rid::kEditTemperature)->selectedText(), QStringLiteral("abc"));
    QCOMPARE(Text(rid::kEditHWater), QStringLiteral("0"));
    QVERIFY(Radio(rid::kRadioTemperature)->isChecked());
    QVERIFY(!Radio(rid::kRadioPressure)->isChecked());
    QVERIFY(Edit(rid::kEditPressure)->isReadOnly());
  }

  // The same with the real message box, which runs its own loop while the
  // click waits.
  void aFailedReadKeepsTheListClosedBehindARealBox() {
    QTest::mouseClick(Radio(rid::kRadioPressure), Qt::LeftButton);
    Settle();
    Type(rid::kEditPressure, QStringLiteral("abc"));
    delete boxes_;  // real boxes from here on, closed by the guard
    boxes_ = nullptr;
    QStringList texts;
    guard_->onModal = [&](QDialog* box) {
      if (auto* message = qobject_cast<QMessageBox*>(box)) texts << message->text();
      box->accept();
    };
    QComboBox* unit = Combo(rid::kComboPressureUnit);
    PointerClick(unit, unit->rect().center());
    Settle();
    QCOMPARE(texts, QStringList{QStringLiteral("Please enter a number.")});
    QVERIFY(!unit->view()->isVisible());
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    // The window's focus (the desktop gives the window back its activation).
    QCOMPARE(dlg_->Window()->focusWidget(), Edit(rid::kEditPressure));
    QCOMPARE(Edit(rid::kEditPressure)->selectedText(), QStringLiteral("abc"));
    QCOMPARE(unit->currentText(), QStringLiteral("Па"));
    guard_->closed.clear();  // the box was expected
    guard_->onModal = nullptr;
    boxes_ = new MessageBoxRecorder;
  }

  // What a screen reader reads for each field and list: the name of its
  // quantity from the text that labels it on screen, its unit as description.
  void everyFieldSaysWhatItIs_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    // What it is "labelled by", as Qt relates it: the static text on its
    // left, or the caption of the group it is in.
    QTest::addColumn<QString>("label");
    const QString group = QStringLiteral("1. Выберите независимую переменную и задайте ее значение");
    QTest::newRow("temperature") << int(rid::kEditTemperature) << "Температура"
                                 << "" << group;
    QTest::newRow("pressure") << int(rid::kEditPressure) << "Давление"
                              << "" << group;
    QTest::newRow("h'") << int(rid::kEditHWater) << "Энтальпия насыщенной воды"
                        << "кДж/кг"
                        << "Энтальпия насыщенной воды";
    QTest::newRow("h''") << int(rid::kEditHSteam) << "Энтальпия насыщенного пара"
                         << "кДж/кг"
                         << "Энтальпия насыщенного пара";
    QTest::newRow("s'") << int(rid::kEditSWater) << "Энтропия насыщенной воды"
                        << "кДж/(кг*K)"
                        << "Энтропия насыщенной воды";
    QTest::newRow("s''") << int(rid::kEditSSteam) << "Энтропия насыщенного пара"
                         << "кДж/(кг*K)"
                         << "Энтропия насыщенного пара";
  }
  void everyFieldSaysWhatItIs() {
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, label);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(dlg_->GetDlgItem(id));
    QVERIFY(field != nullptr);
    QCOMPARE(field->text(QAccessible::Name), name);
    QCOMPARE(field->text(QAccessible::Description), description);
    const auto labels = field->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.front().first->text(QAccessible::Name), label);
  }

  // An edit reads its whole text as one run (an empty run makes a screen
  // reader read it a character short), each character where it is drawn.
  void anEditReadsItsTextAsOneRunWhereItIsDrawn_data() {
    QTest::addColumn<int>("id");
    QTest::newRow("value") << int(rid::kEditPressure);
    QTest::newRow("result") << int(rid::kEditHWater);
  }
  void anEditReadsItsTextAsOneRunWhereItIsDrawn() {
    QFETCH(int, id);
    Radio(rid::kRadioPressure)->click();
    Settle();
    Type(rid::kEditPressure, QStringLiteral("2000000"));
    ClickCalculate();
    QLineEdit* edit = Edit(id);
    QVERIFY(edit->text().size() > 3);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(edit)->textInterface();
    QVERIFY(text != nullptr);
    const int count = text->characterCount();
    QCOMPARE(text->text(0, count), edit->text());
    int left = std::numeric_limits<int>::min();
    for (int offset = 0; offset < count; ++offset) {
      int start = -1;
      int end = -1;
      QCOMPARE(text->attributes(offset, &start, &end), QString());
      QCOMPARE(start, 0);
      QCOMPARE(end, count);
      const QRect box = text->characterRect(offset);
      QVERIFY(!box.isEmpty());
      QVERIFY(box.left() > left);
      left = box.left();
      QCOMPARE(text->offsetAtPoint(box.center()), offset);
    }
  }

  // Assistive technology edits as the user could type: never a read-only edit.
  void assistiveTechnologyEditsOnlyWhatIsEditable() {
    QAccessibleEditableTextInterface* temperature =
        QAccessible::queryAccessibleInterface(Edit(rid::kEditTemperature))->editableTextInterface();
    QAccessibleEditableTextInterface* pressure =
        QAccessible::queryAccessibleInterface(Edit(rid::kEditPressure))->editableTextInterface();
    QVERIFY(temperature != nullptr && pressure != nullptr);
    temperature->replaceText(0, static_cast<int>(Text(rid::kEditTemperature).size()), QStringLiteral("42"));
    pressure->replaceText(0, static_cast<int>(Text(rid::kEditPressure).size()), QStringLiteral("42"));
    QCOMPARE(Text(rid::kEditTemperature), QStringLiteral("42"));
    QCOMPARE(Text(rid::kEditPressure), QStringLiteral("1000"));
  }

  // The window with no owner is a frame, called by its title even minimised.
  void theWindowIsAFrameCalledByItsTitle() {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(dlg_->Window());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), AppTitle());
    dlg_->Window()->showMinimized();
    QVERIFY(LoopUntil([&] { return dlg_->Window()->isMinimized(); }));
    QCOMPARE(window->text(QAccessible::Name), AppTitle());
    dlg_->Window()->showNormal();
    Settle();
  }

  // The mode's controls are in the group box, as in a plain Qt window: a
  // screen reader finds the group's caption above them.
  void theModeControlsAreInTheirGroup_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("inGroup");
    QTest::newRow("Температура") << int(rid::kRadioTemperature) << true;
    QTest::newRow("Давление") << int(rid::kRadioPressure) << true;
    QTest::newRow("temperature") << int(rid::kEditTemperature) << true;
    QTest::newRow("pressure") << int(rid::kEditPressure) << true;
    QTest::newRow("°С") << int(rid::kComboTemperatureUnit) << true;
    QTest::newRow("Па") << int(rid::kComboPressureUnit) << true;
    QTest::newRow("calculate") << int(rid::kCalculate) << false;
    QTest::newRow("h'") << int(rid::kEditHWater) << false;
    QTest::newRow("s''") << int(rid::kEditSSteam) << false;
  }
  void theModeControlsAreInTheirGroup() {
    QFETCH(int, id);
    QFETCH(bool, inGroup);
    QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(dlg_->GetDlgItem(id))->parent();
    QVERIFY(parent != nullptr);
    QCOMPARE(parent->role() == QAccessible::Grouping, inGroup);
    if (inGroup)
      QCOMPARE(parent->text(QAccessible::Name),
               QStringLiteral("1. Выберите независимую переменную и задайте ее значение"));
    // Where it is on the screen does not change.
    QWidget* control = dlg_->GetDlgItem(id);
    QVERIFY(control->isVisible());
    QVERIFY(dlg_->ClientArea()->rect().contains(QRect(control->mapTo(dlg_->ClientArea(), QPoint()), control->size())));
  }

  // A list says what it is, with its current unit as its value. (Qt on
  // Linux reads the current item as a list's name, so what the list is comes
  // as its description.)
  void aUnitListSaysWhatItIsAndReadsItsUnit() {
    QAccessibleInterface* temperature = QAccessible::queryAccessibleInterface(Combo(rid::kComboTemperatureUnit));
    QCOMPARE(temperature->text(QAccessible::Description), QStringLiteral("Единица температуры"));
    QCOMPARE(temperature->text(QAccessible::Value), QStringLiteral("°С"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Combo(rid::kComboPressureUnit));
    QCOMPARE(list->text(QAccessible::Description), QStringLiteral("Единица давления"));
    QCOMPARE(list->text(QAccessible::Value), QStringLiteral("Па"));
    ChooseUnit(rid::kComboPressureUnit, QStringLiteral("МПа"));
    QCOMPARE(list->text(QAccessible::Value), QStringLiteral("МПа"));
  }

  // A toolbar button is called by its tooltip, or, for the calculator, which
  // has none, by its menu item; the visible tooltip rule is unchanged.
  void everyToolbarButtonSaysWhatItDoes() {
    const std::vector<std::pair<int, QString>> expected = {{0, QStringLiteral("Выход")},
                                                           {2, QStringLiteral("Спрятать")},
                                                           {4, QStringLiteral("Калькулятор")},
                                                           {6, QStringLiteral("О программе..")}};
    for (const auto& [index, name] : expected) {
      QAccessibleInterface* button = QAccessible::queryAccessibleInterface(dlg_->ToolBar().ButtonWidget(index));
      QVERIFY(button != nullptr);
      QCOMPARE(button->role(), QAccessible::Button);
      QCOMPARE(button->text(QAccessible::Name), name);
    }
    QCOMPARE(dlg_->OnToolTipText(rid::kCalculator), QString());
  }

  // The status panes say what they show; a lock that is off reads as empty.
  void theStatusPanesSayWhatTheyShow() {
    bool num = true;
    dlg_->SetKeyToggleSource([&](LockKey key) { return key == LockKey::NumLock && num; });
    CStatusBar& bar = dlg_->StatusBar();
    const QStringList names = {QStringLiteral("Подсказка"), QStringLiteral("Num Lock"), QStringLiteral("Caps Lock"),
                               QStringLiteral("Scroll Lock"), QStringLiteral("Время")};
    QList<QLabel*> panes;
    for (QLabel* label : bar.Bar()->findChildren<QLabel*>())
      if (names.contains(label->accessibleName())) panes << label;
    QCOMPARE(panes.size(), names.size());
    const auto read = [&](const QString& name) {
      for (QLabel* label : panes)
        if (label->accessibleName() == name) {
          QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(label);
          return pane->textInterface() ? pane->textInterface()->text(0, pane->textInterface()->characterCount())
                                       : pane->text(QAccessible::Value);
        }
      return QStringLiteral("(none)");
    };
    // What a screen reader says for it: a label is read by its name.
    const auto said = [&](const QString& name) {
      for (QLabel* label : panes)
        if (label->accessibleName() == name)
          return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
      return QStringLiteral("(none)");
    };
    // An idle pass after a clock tick, however late a busy machine delivers it.
    LoopUntil([&] { return read(QStringLiteral("Num Lock")) == QStringLiteral("NUM"); });
    QCOMPARE(read(QStringLiteral("Num Lock")), QStringLiteral("NUM"));
    QCOMPARE(said(QStringLiteral("Num Lock")), QStringLiteral("Num Lock: NUM"));
    QCOMPARE(read(QStringLiteral("Caps Lock")), QString());
    QCOMPARE(said(QStringLiteral("Caps Lock")), QStringLiteral("Caps Lock: выключен"));
    QCOMPARE(said(QStringLiteral("Scroll Lock")), QStringLiteral("Scroll Lock: выключен"));
    QVERIFY(
        QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(read(QStringLiteral("Время"))).hasMatch());
    QCOMPARE(said(QStringLiteral("Время")), QStringLiteral("Время: ") + read(QStringLiteral("Время")));
    // The prompt pane shows a blank while no prompt is up: its name alone.
    QCOMPARE(said(QStringLiteral("Подсказка")), QStringLiteral("Подсказка"));
    dlg_->OnSetMessageString(rid::kHide);
    QCOMPARE(said(QStringLiteral("Подсказка")), QStringLiteral("Подсказка: Свернуть программу к часам"));
    num = false;
    LoopUntil([&] { return read(QStringLiteral("Num Lock")).isEmpty(); });  // at the next tick's idle pass
    QCOMPARE(read(QStringLiteral("Num Lock")), QString());
    QCOMPARE(said(QStringLiteral("Num Lock")), QStringLiteral("Num Lock: выключен"));
  }

  // A screen reader's press reaches the window's toolbar past a modal box
  // (Qt only holds back input): the window under the box takes it as a
  // disabled window would, not at all; once the box is answered it does.
  void aPressBehindAnOpenBoxDoesNothing() {
    delete boxes_;  // a real box
    boxes_ = nullptr;
    const QPointer<QWidget> window = dlg_->Window();
    const auto pressExit = [this] {
      QWidget* exit = dlg_->ToolBar().ButtonWidget(0);  // "Выход"
      QAccessibleInterface* button = QAccessible::queryAccessibleInterface(exit);
      if (button && button->actionInterface())
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    // Runs the loop until whatever is queued now has been handled: a mark
    // queued behind it has come through. Shared, as a mark that did not come
    // through in time may still come later.
    const auto handleQueued = [] {
      const auto marked = std::make_shared<bool>(false);
      PostToLoop(QCoreApplication::instance(), [marked] { *marked = true; });
      return QTest::qWaitFor([marked] { return *marked; }, 5000);
    };
    bool pressed = false;
    bool handledInTheBox = false;
    guard_->onModal = [&](QDialog* box) {
      if (!pressed) {
        pressed = true;
        pressExit();
        handledInTheBox = handleQueued();  // the press had its time, inside the box's loop
      }
      box->accept();
    };
    Type(rid::kEditTemperature, QStringLiteral("1000"));           // out of range: a message
    QTest::keyClick(Edit(rid::kEditTemperature), Qt::Key_Return);  // calculate
    QTRY_COMPARE_WITH_TIMEOUT(guard_->closed.size(), std::size_t{1}, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, 5000);
    QVERIFY(handleQueued());  // and whatever the box's closing queued
    QVERIFY(pressed);
    QVERIFY(handledInTheBox);
    QVERIFY(!window.isNull());
    QVERIFY(window->isVisible());
    guard_->closed.clear();
    guard_->onModal = nullptr;
    boxes_ = new MessageBoxRecorder;
    // No box now: the same press ends the program.
    pressExit();
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
  }

  // The mode the window is in, as the user sees it.
  void VerifyPressureMode(bool pressure) {
    QCOMPARE(Radio(rid::kRadioPressure)->isChecked(), pressure);
    QCOMPARE(Radio(rid::kRadioTemperature)->isChecked(), !pressure);
    QCOMPARE(dlg_->m_pressureMode, pressure ? 1 : 0);
    QCOMPARE(dlg_->m_temperatureMode, pressure ? 0 : 1);
    QLineEdit* value = Edit(pressure ? rid::kEditPressure : rid::kEditTemperature);
    QLineEdit* partner = Edit(pressure ? rid::kEditTemperature : rid::kEditPressure);
    QVERIFY(!value->isReadOnly());
    QVERIFY(partner->isReadOnly());
    QCOMPARE(QApplication::focusWidget(), value);
    QCOMPARE(value->selectedText(), value->text());
    QVERIFY(!partner->hasSelectedText());
  }

  // Tab reaches the group at its checked button; the arrows move within the
  // group and choose the mode as a click does.
  void theArrowKeysChooseTheMode() {
    QTest::mouseClick(Edit(rid::kEditTemperature), Qt::LeftButton);
    QTest::keyClick(Edit(rid::kEditTemperature), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Radio(rid::kRadioTemperature));
    QTest::keyClick(Radio(rid::kRadioTemperature), Qt::Key_Down);
    Settle();
    VerifyPressureMode(true);
    // Back from the pressure value: the read-only temperature value, then the checked button.
    QTest::keyClick(Edit(rid::kEditPressure), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(Edit(rid::kEditTemperature), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Radio(rid::kRadioPressure));
    QTest::keyClick(Radio(rid::kRadioPressure), Qt::Key_Up);
    Settle();
    VerifyPressureMode(false);
    QVERIFY(boxes_->boxes.empty());
  }

  // What a screen reader does on a button: toggle it or press it.
  void assistiveTechnologyChoosesTheMode_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("toggle") << QAccessibleActionInterface::toggleAction();
    QTest::newRow("press") << QAccessibleActionInterface::pressAction();
  }

  void assistiveTechnologyChoosesTheMode() {
    QFETCH(QString, action);
    const auto act = [&](int id) {
      QAccessibleInterface* button = QAccessible::queryAccessibleInterface(Radio(id));
      QVERIFY(button != nullptr && button->actionInterface() != nullptr);
      button->actionInterface()->doAction(action);
    };
    act(rid::kRadioPressure);
    QVERIFY(LoopUntil([&] { return dlg_->m_pressureMode == 1; }));
    Settle();
    VerifyPressureMode(true);
    // Tab now reaches the group at the button just checked.
    QTest::keyClick(Edit(rid::kEditPressure), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(Edit(rid::kEditTemperature), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Radio(rid::kRadioPressure));
    act(rid::kRadioTemperature);
    QVERIFY(LoopUntil([&] { return dlg_->m_temperatureMode == 1; }));
    Settle();
    VerifyPressureMode(false);
  }

  // A click on the checked button runs the mode again; the group keeps one checked.
  void clickingTheCheckedButtonKeepsTheMode() {
    Type(rid::kEditTemperature, QStringLiteral("25"));
    QTest::mouseClick(Radio(rid::kRadioTemperature), Qt::LeftButton);
    Settle();
    VerifyPressureMode(false);
    QCOMPARE(dlg_->m_temperature, 25.0);
  }

  // The window's own loading of the buttons is not a choice of the user.
  void loadingTheButtonsRunsNoMode() {
    dlg_->m_temperatureMode = 0;
    dlg_->m_pressureMode = 1;
    QVERIFY(dlg_->UpdateData(false));
    Settle();
    QVERIFY(Radio(rid::kRadioPressure)->isChecked());
    QVERIFY(!Radio(rid::kRadioTemperature)->isChecked());
    QVERIFY(!Edit(rid::kEditTemperature)->isReadOnly());  // the mode's handler did not run
    QVERIFY(Edit(rid::kEditPressure)->isReadOnly());
    // Any states may be loaded, none checked included.
    dlg_->m_pressureMode = 0;
    QVERIFY(dlg_->UpdateData(false));
    QVERIFY(!Radio(rid::kRadioPressure)->isChecked());
    QVERIFY(!Radio(rid::kRadioTemperature)->isChecked());
  }

  void comeForwardShowsAHiddenWindow() {
    dlg_->Window()->showMinimized();
    dlg_->Window()->hide();
    app_->BringMainWindowForward();
    QVERIFY(dlg_->Window()->isVisible());
    QVERIFY(!dlg_->Window()->isMinimized());
  }

  // Brought back from the notification area by a second start, the window
  // no longer leaves its icon behind; a refused removal says so, as a
  // restore from the icon's menu does.
  void aSecondStartBringsTheWindowBackFromTheIcon_data() {
    QTest::addColumn<bool>("removable");
    QTest::newRow("removed") << true;
    QTest::newRow("removal refused") << false;
  }
  void aSecondStartBringsTheWindowBackFromTheIcon() {
    QFETCH(bool, removable);
    bool adding = true;
    dlg_->TrayIcon()->SetService([&](bool add) { return add ? adding : removable; });
    dlg_->SendCommand(rid::kHide);
    QVERIFY(!dlg_->Window()->isVisible());
    QVERIFY(dlg_->TrayIcon()->IsShown());
    app_->BringMainWindowForward(QStringLiteral("token"));
    QVERIFY(dlg_->Window()->isVisible());
    QVERIFY(!dlg_->Window()->isMinimized());
    QCOMPARE(dlg_->TrayIcon()->IsShown(), !removable);
    if (removable) {
      QVERIFY(boxes_->boxes.empty());
      // Hidden again, it comes back by the icon as before.
      dlg_->SendCommand(rid::kHide);
      QVERIFY(!dlg_->Window()->isVisible());
      dlg_->SendCommand(rid::kRestore);
      QVERIFY(dlg_->Window()->isVisible());
      QVERIFY(boxes_->boxes.empty());
    } else {
      QCOMPARE(boxes_->boxes.size(), std::size_t{1});
      QCOMPARE(boxes_->boxes[0].text, QStringLiteral("Ошибка удаления пиктограммы!"));
    }
  }

  void panesInOrderAsWideAsTheirTexts() {
    CStatusBar& bar = dlg_->StatusBar();
    const unsigned ids[] = {0, rid::kPaneNum, rid::kPaneCaps, rid::kPaneScroll, rid::kPaneClock};
    const char* texts[] = {"", "NUM", "CAPS", "SCRL", "HH:MM "};
    QCOMPARE(bar.GetCount(), 5);
    const QFontMetrics metrics(bar.Bar()->font());
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(bar.GetItemID(i), ids[i]);
      unsigned id = 0;
      std::uint32_t style = 0;
      int width = 0;
      bar.GetPaneInfo(i, id, style, width);
      if (i > 0) QCOMPARE(width, metrics.horizontalAdvance(QString::fromLatin1(texts[i])));
    }
  }

  void lockPanesFollowTheToggles() {
    bool caps = false, num = true, scroll = false;
    dlg_->SetKeyToggleSource([&](LockKey key) {
      return key == LockKey::CapsLock ? caps : key == LockKey::NumLock ? num : scroll;
    });
    IdlePass();
    QCOMPARE(Pane(1), QStringLiteral("NUM"));
    QCOMPARE(Pane(2), QString());
    QCOMPARE(Pane(3), QString());
    caps = true;
    num = false;
    scroll = true;
    IdlePass();
    QCOMPARE(Pane(1), QString());
    QCOMPARE(Pane(2), QStringLiteral("CAPS"));
    QCOMPARE(Pane(3), QStringLiteral("SCRL"));
  }

  void clockShowsTheTimeAndAdvancesWithTheTimer() {
    IdlePass();
    const QRegularExpression format(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"));
    const QString first = Pane(4);
    QVERIFY2(format.match(first).hasMatch(), qPrintable(first));
    // No input from here on: only the timer's ticks bring idle passes.
    QElapsedTimer waited;
    waited.start();
    while (Pane(4) == first && waited.elapsed() < 3000) RunLoopFor(50);
    QVERIFY(Pane(4) != first);
    QVERIFY(format.match(Pane(4)).hasMatch());
  }

  void nothingRefreshesWhileTheBarOrTheWindowIsHidden() {
    bool caps = false;
    dlg_->SetKeyToggleSource([&](LockKey key) { return key == LockKey::CapsLock && caps; });
    IdlePass();
    QCOMPARE(Pane(2), QString());
    dlg_->SendCommand(ids::kViewStatusBar);
    caps = true;
    IdlePass();
    QCOMPARE(Pane(2), QString());
    dlg_->SendCommand(ids::kViewStatusBar);
    IdlePass();
    QCOMPARE(Pane(2), QStringLiteral("CAPS"));

    dlg_->TrayIcon()->SetService([](bool) { return true; });
    dlg_->SendCommand(rid::kHide);
    QVERIFY(!dlg_->Window()->isVisible());
    caps = false;
    RunLoopFor(1300);  // ticks, but the window is hidden
    QCOMPARE(Pane(2), QStringLiteral("CAPS"));
    dlg_->SendCommand(rid::kRestore);
    IdlePass();
    QCOMPARE(Pane(2), QString());
  }

  // The icon's events come as Qt's tray delivers them: the icon's activated
  // signal. On XEmbed a click (which Qt sends ahead of every double-click),
  // the menu button and the middle button do nothing, a double-click brings
  // the window back; a D-Bus host's Activate (Qt's Trigger) brings it back.
  void hideAndRestoreThroughTheIcon_data() {
    QTest::addColumn<TrayKind>("kind");
    QTest::addColumn<QList<QSystemTrayIcon::ActivationReason>>("ignored");
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("restores");
    QTest::newRow("XEmbed") << TrayKind::XEmbed
                            << QList{QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick}
                            << QSystemTrayIcon::DoubleClick;
    QTest::newRow("StatusNotifierItem") << TrayKind::StatusNotifier
                                        << QList{QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick}
                                        << QSystemTrayIcon::Trigger;
  }

  void hideAndRestoreThroughTheIcon() {
    QFETCH(TrayKind, kind);
    QFETCH(QList<QSystemTrayIcon::ActivationReason>, ignored);
    QFETCH(QSystemTrayIcon::ActivationReason, restores);
    dlg_->TrayIcon()->SetService([](bool) { return true; }, kind);
    QVERIFY(dlg_->TrayIcon()->Icon() == nullptr);  // made when first wanted
    const QPoint place = dlg_->Window()->pos();
    dlg_->SendCommand(rid::kHide);
    QVERIFY(!dlg_->Window()->isVisible());
    QVERIFY(dlg_->TrayIcon()->IsShown());
    QSystemTrayIcon* icon = dlg_->TrayIcon()->Icon();
    QVERIFY(icon != nullptr);
    QVERIFY(icon->toolTip() == QStringLiteral("Hs"));
    QCOMPARE(dlg_->TrayIcon()->Kind(), kind);
    for (QSystemTrayIcon::ActivationReason reason : ignored) {
      emit icon->activated(reason);
      Settle();
      QVERIFY2(!dlg_->Window()->isVisible(), qPrintable(QString::number(reason)));
    }
    QVERIFY(QApplication::activePopupWidget() == nullptr);  // the tray opens the menu, not the program
    emit icon->activated(restores);
    QVERIFY(dlg_->Window()->isVisible());
    QVERIFY(!dlg_->Window()->isMinimized());
    QCOMPARE(dlg_->Window()->pos(), place);
    QVERIFY(!dlg_->TrayIcon()->IsShown());
    QVERIFY(boxes_->boxes.empty());
  }

  // A second activation that waited behind the first (a D-Bus host that
  // activates twice, the second click of a triple-click) finds the window
  // back and does nothing: no second restore, no message about the icon.
  void aSecondActivationFindsTheWindowBack_data() {
    QTest::addColumn<TrayKind>("kind");
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::newRow("XEmbed") << TrayKind::XEmbed << QSystemTrayIcon::DoubleClick;
    QTest::newRow("StatusNotifierItem") << TrayKind::StatusNotifier << QSystemTrayIcon::Trigger;
  }

  void aSecondActivationFindsTheWindowBack() {
    QFETCH(TrayKind, kind);
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    dlg_->TrayIcon()->SetService([](bool) { return true; }, kind);
    dlg_->SendCommand(rid::kHide);
    QSystemTrayIcon* icon = dlg_->TrayIcon()->Icon();
    QVERIFY(icon != nullptr && dlg_->TrayIcon()->IsShown());
    {
      const WindowChangeScope changing;  // as while the window manager has not finished: both wait
      emit icon->activated(reason);
      emit icon->activated(reason);
      QVERIFY(!dlg_->Window()->isVisible());
    }
    QVERIFY(dlg_->Window()->isVisible());
    Settle();
    QVERIFY(dlg_->Window()->isVisible());
    QVERIFY(!dlg_->TrayIcon()->IsShown());
    QVERIFY(boxes_->boxes.empty());
    // And once more after the fact.
    emit icon->activated(reason);
    Settle();
    QVERIFY(dlg_->Window()->isVisible());
    QVERIFY(boxes_->boxes.empty());
  }

  // Menu 130 is the icon's own: the tray opens it (the program does not), and
  // a click on its items restores or ends the program.
  void theIconMenuRestoresOrEndsTheProgram_data() {
    QTest::addColumn<int>("item");
    QTest::newRow("Восстановить") << 0;
    QTest::newRow("Выход") << 2;
  }

  void theIconMenuRestoresOrEndsTheProgram() {
    QFETCH(int, item);
    dlg_->TrayIcon()->SetService([](bool) { return true; });
    dlg_->SendCommand(rid::kHide);
    QSystemTrayIcon* icon = dlg_->TrayIcon()->Icon();
    QVERIFY(icon != nullptr);
    QMenu* menu = dlg_->TrayMenu();
    QVERIFY(menu != nullptr);
    QCOMPARE(icon->contextMenu(), menu);
    emit icon->activated(QSystemTrayIcon::Context);
    Settle();
    QVERIFY(!menu->isVisible());  // no second menu of the program's own over the tray's
    menu->popup(QPoint(40, 40));  // as Qt's XEmbed tray does at the right-button press
    QTRY_VERIFY(menu->isVisible());
    const QList<QAction*> items = menu->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->text(), QStringLiteral("Восстановить"));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2]->text(), QStringLiteral("Выход"));
    PointerClick(menu, menu->actionGeometry(items[item]).center());
    if (item == 0) {
      QVERIFY(LoopUntil([this] { return dlg_->Window()->isVisible(); }));
      QVERIFY(!dlg_->TrayIcon()->IsShown());
      QVERIFY(boxes_->boxes.empty());
      return;
    }
    // "Выход" removes the icon and ends the loop with 0; the window is not closed.
    QCOMPARE(RunLoopFor(3000), 0);
    QVERIFY(!dlg_->TrayIcon()->IsShown());
    QVERIFY(app_->MainWnd() == dlg_);
  }

  void trayServiceRefusals() {
    dlg_->TrayIcon()->SetService([](bool) { return false; });
    dlg_->SendCommand(rid::kHide);
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QCOMPARE(boxes_->boxes[0].text, QStringLiteral("Ошибка добавления пиктограммы!"));
    QCOMPARE(boxes_->boxes[0].kind, MessageBoxKind::Plain);
    QCOMPARE(boxes_->boxes[0].caption, AppTitle());
    // With nowhere to go the window stays as it was, where the user sees it.
    QVERIFY(dlg_->Window()->isVisible());
    QVERIFY(!dlg_->Window()->isMinimized());
    QVERIFY(boxes_->boxes[0].parent == dlg_->Window());
    QVERIFY(!dlg_->TrayIcon()->IsShown());
    dlg_->SendCommand(rid::kRestore);
    QCOMPARE(boxes_->boxes.size(), std::size_t{2});
    QCOMPARE(boxes_->boxes[1].text, QStringLiteral("Ошибка удаления пиктограммы!"));
    QVERIFY(dlg_->Window()->isVisible());
  }

  void calculatorStartsTheFirstFoundOnceWithNoArgument() {
    QTemporaryDir bin;
    const QString log = bin.filePath(QStringLiteral("started.log"));
    QFile script(bin.filePath(QStringLiteral("kcalc")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"args:$#\" >> '%1'\n").arg(log).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    dlg_->SendCommand(rid::kCalculator);
    qputenv("PATH", path);
    // Started detached: its line comes when it comes, maybe in parts.
    const auto logged = [&log] {
      QFile started(log);
      return started.open(QIODevice::ReadOnly) ? started.readAll() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(logged(), QByteArray("args:0\n"), 10000);
    QVERIFY(dlg_->m_calculatorAvailable);
    QVERIFY(boxes_->boxes.empty());
  }

  void noCalculatorGreysTheCommand() {
    IdlePass();
    QVERIFY(dlg_->ToolBar().ButtonAction(4)->isEnabled());
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", QFile::encodeName(empty.path()));
    dlg_->SendCommand(rid::kCalculator);
    qputenv("PATH", path);
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QCOMPARE(boxes_->boxes[0].text, QStringLiteral("В вашей Windows приложение Калькулятор не установлено!"));
    QCOMPARE(boxes_->boxes[0].kind, MessageBoxKind::Plain);
    QVERIFY(!dlg_->m_calculatorAvailable);
    IdlePass();
    QCOMPARE(dlg_->ToolBar().GetItemID(4), rid::kCalculator);
    QVERIFY(!dlg_->ToolBar().ButtonAction(4)->isEnabled());
    emit MenuOf(rid::kCalculator)->aboutToShow();
    QVERIFY(!MenuItem(rid::kCalculator)->isEnabled());
  }

  void helpWithoutAFileSaysSo() {
    QTest::keyClick(Edit(rid::kEditTemperature), Qt::Key_F1);
    Settle();
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QVERIFY(boxes_->boxes[0].text.contains(app_->HelpFilePath()));
    QVERIFY(app_->HelpFilePath().endsWith(QStringLiteral(".HLP")));
    QVERIFY(dlg_->Window()->isVisible());
  }
};

int main(int argc, char** argv) {
  UseOffscreenUnlessSet();
  QApplication application(argc, argv);
  SetDiagramModulePath(QString::fromUtf8(HS_DIAGRAM_MODULE));
  SaturationDlgTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "saturation_dlg_test.moc"
