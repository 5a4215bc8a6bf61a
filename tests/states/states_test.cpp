// The table of states as its user meets it: rows from calculations and
// series, units chosen in the window, the fill dialog's refusals, copying,
// clearing and saving.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <array>
#include <functional>
#include <memory>

#include "engine/state.h"
#include "engine/units.h"
#include "files/save_dialog.h"
#include "gui_test_support.h"
#include "states/fill_dialog.h"
#include "states/states_csv.h"
#include "states/states_model.h"
#include "states/states_window.h"

namespace {

// Builds a QString from UTF-8 with the view's explicit size, so no terminator is needed; the unit
// names hold non-ASCII letters such as °С and кПа.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// What the calculation window shows for the input in the table's units.
QStringList Expected(Variable variable, double value, std::string_view unit, std::string_view t, std::string_view p) {
  // The input is first put into the table's unit for its own variable, as the window would show
  // it; 100 in UNIT_CELSIUS asked for in kelvin becomes 373.15, the cell checked in
  // unitListsReexpressEveryRow.
  const double shown =
      variable == Variable::Pressure ? ReexpressPressure(value, unit, p) : ReexpressTemperature(value, unit, t);
  // An empty optional means the state is outside the table; the empty list returned then never
  // equals a shown row, so the comparison fails instead of reading a missing state.
  const std::optional<SaturationState> s = CalculateState(variable, shown, t, p);
  if (!s) return {};
  // Cells go in the header's column order: t, p, h', h'', s', s''. Each is formatted with
  // FormatShown, so a row matches only if the table formats its cells the same way.
  QStringList cells;
  for (double x : {s->temperature, s->pressure, s->hWater, s->hSteam, s->sWater, s->sSteam})
    cells << QString::fromStdString(FormatShown(x));
  return cells;
}

// Reads the display text of every column of one row through the view's model, which is what a user
// sees.
QStringList ShownRow(const QTableView* view, int row) {
  QStringList cells;
  for (int column = 0; column < view->model()->columnCount(); ++column)
    cells << view->model()->index(row, column).data().toString();
  return cells;
}

// Horizontal header texts in column order; the first two carry the current units, as in "t, K".
QStringList ShownHeaders(const QTableView* view) {
  QStringList headers;
  for (int column = 0; column < view->model()->columnCount(); ++column)
    headers << view->model()->headerData(column, Qt::Horizontal).toString();
  return headers;
}

// A snapshot of the whole table, compared before and after a refused or cancelled fill to prove
// nothing changed.
std::vector<QStringList> AllShown(const QTableView* view) {
  std::vector<QStringList> rows;
  for (int row = 0; row < view->model()->rowCount(); ++row) rows.push_back(ShownRow(view, row));
  return rows;
}

// Returns the first child of type W whose accessible name equals name, or whose "text" property
// equals it once '&' mnemonic markers are dropped, so "&Очистить" matches "Очистить". Returns
// nullptr when none matches.
template <class W>
W* Named(QWidget* root, const QString& name) {
  for (W* widget : root->findChildren<W*>())
    if (widget->accessibleName() == name || widget->property("text").toString().remove(QLatin1Char('&')) == name)
      return widget;
  return nullptr;
}

// The combo's item by keys, as a user picks it without opening the list.
void PickByKeys(QComboBox* combo, const QString& item) {
  // Home goes to the first item, then Down is pressed at most count() times until the text
  // matches. The QCOMPARE records a failure when the item is not in the list; in a helper it
  // returns from the helper only, and the calling test goes on.
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < combo->count() && combo->currentText() != item; ++i) QTest::keyClick(combo, Qt::Key_Down);
  QCOMPARE(combo->currentText(), item);
}

// Types the text key by key, Cyrillic letters as well.
void Type(QWidget* widget, const QString& text) {
  // Each character becomes a key click whose text is the character itself, so line edits insert
  // Cyrillic as typed.
  for (const QChar c : text) {
    // Qt's key codes for letters are the upper-case code points (Qt::Key_A is 'A'), so 'з' is sent
    // as key 'З' with text "з". Digits, '.', '/' and other non-letters use their own code point.
    const auto key = static_cast<Qt::Key>(c.isLetter() ? c.toUpper().unicode() : c.unicode());
    QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), Qt::NoModifier);
  }
}

// A click gives the edit focus, and Ctrl+A then Delete empty it, so the typed text replaces
// whatever the dialog put there.
void Retype(QLineEdit* edit, const QString& text) {
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  Type(edit, text);
  // Proves every key was taken; an edit that refuses a character fails here rather than later with
  // a confusing message.
  QCOMPARE(edit->text(), text);
}

template <class W>
W* WaitForModal() {
  // Polls the active modal widget until it casts to W. qobject_cast gives null for any other
  // class, so a box of another kind keeps the wait going.
  W* found = nullptr;
  // 3000 is the limit passed to LoopUntil; when it runs out, found is still null and callers
  // QVERIFY against that.
  LoopUntil([&found] { return (found = qobject_cast<W*>(QApplication::activeModalWidget())) != nullptr; }, 3000);
  return found;
}

// The lines of a CSV the table wrote, each split into its fields.
std::vector<QStringList> ReadCsv(const QString& path) {
  // An unopenable file yields an empty vector, so a later line-count comparison fails.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::vector<QStringList> lines;
  // Splits on '\n' and skips empty pieces, so the final newline adds no line. Fields are split on
  // every comma with no quote handling, so the quoted header, whose names hold commas, splits into
  // pieces; callers compare only data lines and the line count.
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    lines.push_back(QString::fromUtf8(line).split(QLatin1Char(',')));
  }
  return lines;
}

// The shared unit spellings as QString, for combos, headers and data rows.
const QString kCelsius = Q(UNIT_CELSIUS);
const QString kKelvin = Q(UNIT_KELVIN);
const QString kPascal = Q(UNIT_PASCAL);
const QString kKilopascal = Q(UNIT_KILOPASCAL);
const QString kMegapascal = Q(UNIT_MEGAPASCAL);

}  // namespace

// Each slot runs against a fresh model and window built in init and destroyed in cleanup, so no
// test sees another's rows, units or dialogs.
class StatesTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void rowsShowWhatTheWindowShows_data();
  void rowsShowWhatTheWindowShows();
  void unitListsReexpressEveryRow();
  void inputAtTheRangeEndKeepsItsStateInAnotherUnit();
  void fillRefusesBadInput_data();
  void fillRefusesBadInput();
  void fillAddsTheSeries_data();
  void fillAddsTheSeries();
  void cancelledFillChangesNothing();
  void fillIsADialogWideEnoughForItsTitle();
  void copiesSelectedRowsOrAll();
  void clearEmptiesTheTable();
  void everyColumnInViewWithAMillionRows();
  void keyboardReachesEverything();
  void escapeClosesAndKeepsRows();
  void csvHoldsHeaderAndRowsAsShown();
  void saveRefusesWithoutTouchingFiles();
  void saveButtonAddsSuffixAndNamesFaults();
  void aFailedSaveDoesNotMoveTheNextDialog();
  void theSaveDialogReadsNoFileToShowIt();
  void theSaveDialogListsProcWhileTheLoopRuns();

 private:
  void AddSample();
  FillDialog* OpenFill();

  // The model is owned here and the window gets a raw pointer to it; view_ is owned by the window.
  std::unique_ptr<StatesModel> model_;
  std::unique_ptr<StatesWindow> window_;
  QTableView* view_ = nullptr;
};

// A new model each time, then a window starting in degrees Celsius and pascals;
// unitListsReexpressEveryRow checks those start values in the combos.
void StatesTest::init() {
  model_ = std::make_unique<StatesModel>();
  window_ = std::make_unique<StatesWindow>(model_.get(), kCelsius, kPascal, nullptr);
  view_ = window_->findChild<QTableView*>();
  QVERIFY(view_ != nullptr);
  // The table's accessible name is what keyboardReachesEverything expects the focus to land on.
  QCOMPARE(view_->accessibleName(), QStringLiteral("Таблица состояний"));
  window_->show();
  window_->activateWindow();
  // Key and mouse clicks in the tests go to the active window, so each test waits for activation
  // first.
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

// The window goes first because it holds a raw pointer to the model; destroying the model first
// would leave the window pointing at freed memory while it is destroyed.
void StatesTest::cleanup() {
  window_.reset();
  model_.reset();
}

// Four rows in this order: two asked for by temperature and two by pressure, in four different
// units, so each test's row indexes 0 to 3 mean these inputs.
void StatesTest::AddSample() {
  QVERIFY(model_->AddCalculation(Variable::Temperature, 100, UNIT_CELSIUS));
  QVERIFY(model_->AddCalculation(Variable::Pressure, 1, UNIT_MEGAPASCAL));
  QVERIFY(model_->AddCalculation(Variable::Temperature, 300.5, UNIT_KELVIN));
  QVERIFY(model_->AddCalculation(Variable::Pressure, 5000, UNIT_PASCAL));
}

// The fill dialog is modal, so it is found as the active modal widget. Returns null when it never
// appears or never becomes active; callers QVERIFY that.
FillDialog* StatesTest::OpenFill() {
  QTest::mouseClick(Named<QPushButton>(window_.get(), QStringLiteral("Заполнить…")), Qt::LeftButton);
  auto* dialog = WaitForModal<FillDialog>();
  if (dialog != nullptr && !QTest::qWaitForWindowActive(dialog)) return nullptr;
  return dialog;
}

// Three unit pairs for the table; each row's name is the pair itself.
void StatesTest::rowsShowWhatTheWindowShows_data() {
  QTest::addColumn<QString>("temperatureUnit");
  QTest::addColumn<QString>("pressureUnit");
  QTest::newRow("°С, Па") << kCelsius << kPascal;
  QTest::newRow("K, кПа") << kKelvin << kKilopascal;
  QTest::newRow("K, МПа") << kKelvin << kMegapascal;
}

void StatesTest::rowsShowWhatTheWindowShows() {
  QFETCH(QString, temperatureUnit);
  QFETCH(QString, pressureUnit);
  // Units are set before the rows are added, so the rows are computed straight into them.
  QVERIFY(model_->SetUnits(temperatureUnit, pressureUnit));
  AddSample();
  // 400 °С is above the table's 374.12 °С end and "bar" is no unit the model knows; both are
  // refused, so the row count stays at the four samples.
  QVERIFY(!model_->AddCalculation(Variable::Temperature, 400, UNIT_CELSIUS));  // outside the table
  QVERIFY(!model_->AddCalculation(Variable::Pressure, 1, "bar"));
  QCOMPARE(model_->rowCount(), 4);

  const std::string t = temperatureUnit.toStdString();
  const std::string p = pressureUnit.toStdString();
  QCOMPARE(ShownRow(view_, 0), Expected(Variable::Temperature, 100, UNIT_CELSIUS, t, p));
  QCOMPARE(ShownRow(view_, 1), Expected(Variable::Pressure, 1, UNIT_MEGAPASCAL, t, p));
  QCOMPARE(ShownRow(view_, 2), Expected(Variable::Temperature, 300.5, UNIT_KELVIN, t, p));
  QCOMPARE(ShownRow(view_, 3), Expected(Variable::Pressure, 5000, UNIT_PASCAL, t, p));
  QCOMPARE(ShownHeaders(view_), (QStringList{"t, " + temperatureUnit, "p, " + pressureUnit, "h', кДж/кг", "h'', кДж/кг",
                                             "s', кДж/(кг*K)", "s'', кДж/(кг*K)"}));
  // Only the horizontal bits of the alignment are compared, so a vertical centring flag does not
  // matter; h'' is right-aligned.
  QCOMPARE(model_->index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
           Qt::AlignRight);
}

// Picks units in the combos with keys, as a user would, and checks that the model, headers and
// every row follow.
void StatesTest::unitListsReexpressEveryRow() {
  AddSample();
  auto* temperature = Named<QComboBox>(window_.get(), QStringLiteral("Единица температуры"));
  auto* pressure = Named<QComboBox>(window_.get(), QStringLiteral("Единица давления"));
  QVERIFY(temperature != nullptr && pressure != nullptr);
  QCOMPARE(temperature->currentText(), kCelsius);
  QCOMPARE(pressure->currentText(), kPascal);

  PickByKeys(temperature, kKelvin);
  PickByKeys(pressure, kMegapascal);
  // The combos write through to the model; the window keeps no separate copy of the units.
  QCOMPARE(model_->TemperatureUnit(), kKelvin);
  QCOMPARE(model_->PressureUnit(), kMegapascal);
  QCOMPARE(ShownHeaders(view_).mid(0, 2), (QStringList{"t, K", "p, " + kMegapascal}));
  QCOMPARE(ShownRow(view_, 0), Expected(Variable::Temperature, 100, UNIT_CELSIUS, UNIT_KELVIN, UNIT_MEGAPASCAL));
  QCOMPARE(ShownRow(view_, 0).at(0), QStringLiteral("373.15"));
  QCOMPARE(ShownRow(view_, 3), Expected(Variable::Pressure, 5000, UNIT_PASCAL, UNIT_KELVIN, UNIT_MEGAPASCAL));
  // 5000 Па in МПа is 5000 / 1000000 = 0.005.
  QCOMPARE(ShownRow(view_, 3).at(1), QStringLiteral("0.005"));

  // Back again: the inputs are kept as given, so nothing drifts.
  const std::vector<QStringList> before = {Expected(Variable::Temperature, 100, UNIT_CELSIUS, UNIT_CELSIUS,
                                                    UNIT_PASCAL),
                                           Expected(Variable::Pressure, 1, UNIT_MEGAPASCAL, UNIT_CELSIUS, UNIT_PASCAL)};
  // Both units are switched back before the rows are read, so each row is compared with its value
  // computed directly in the original units.
  PickByKeys(temperature, kCelsius);
  PickByKeys(pressure, kPascal);
  QCOMPARE(ShownRow(view_, 0), before[0]);
  QCOMPARE(ShownRow(view_, 1), before[1]);
  // 1 МПа in pascals is 1000000, shown with no exponent.
  QCOMPARE(ShownRow(view_, 1).at(1), QStringLiteral("1000000"));
}

void StatesTest::inputAtTheRangeEndKeepsItsStateInAnotherUnit() {
  // 610.8 Па is 0.0006108 МПа, which converts back to a hair under 610.8 Па.
  QVERIFY(model_->AddCalculation(Variable::Pressure, 610.8, UNIT_PASCAL));
  // The pressure 610.8 Па is the table's lower end; the refusal for kPa reads 0.6108 кПа, the same
  // value.
  const QStringList inPascal = ShownRow(view_, 0);
  QVERIFY(model_->SetUnits(kCelsius, kMegapascal));
  const QStringList inMegapascal = ShownRow(view_, 0);
  // The pressure cell shows the input re-expressed in МПа, formatted as every cell is.
  QCOMPARE(inMegapascal.at(1),
           QString::fromStdString(FormatShown(ReexpressPressure(610.8, UNIT_PASCAL, UNIT_MEGAPASCAL))));
  // The temperature and all four h and s cells are unchanged: the state is kept from the input as
  // given, not recomputed from the МПа number, which would read back just below the table's lowest
  // pressure.
  QCOMPARE(inMegapascal.at(0), inPascal.at(0));
  QCOMPARE(inMegapascal.mid(2), inPascal.mid(2));
}

// Each row fills the dialog with one fault and names the message box text and the widget that must
// get the focus after it. The rows cover number parsing, whole counts, the 2 to 1000000 point
// range, order, step sign, logarithmic spacing through zero, and the table's range in each unit.
void StatesTest::fillRefusesBadInput_data() {
  QTest::addColumn<bool>("pressure");
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");
  QTest::addColumn<bool>("byStep");
  QTest::addColumn<QString>("size");
  QTest::addColumn<bool>("logarithmic");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("field");  // accessible name or text of the widget that gets the focus

  QTest::newRow("empty from") << false << kCelsius << ""
                              << "100" << false << "5" << false << "Поле «От»: введите число."
                              << "От";
  QTest::newRow("decimal comma") << false << kCelsius << "1,5"
                                 << "100" << false << "5" << false << "Поле «От»: введите число."
                                 << "От";
  QTest::newRow("words in to") << false << kCelsius << "0"
                               << "сто" << false << "5" << false << "Поле «До»: введите число."
                               << "До";
  QTest::newRow("empty step") << false << kCelsius << "0"
                              << "100" << true << "" << false << "Поле «Шаг»: введите число."
                              << "Шаг";
  QTest::newRow("fractional count") << false << kCelsius << "0"
                                    << "100" << false << "2.5" << false << "Поле «Число точек»: введите целое число."
                                    << "Число точек";
  QTest::newRow("one point") << false << kCelsius << "0"
                             << "100" << false << "1" << false << "Поле «Число точек»: от 2 до 1000000 точек."
                             << "Число точек";
  QTest::newRow("too many points") << true << kKilopascal << "1"
                                   << "100" << false << "1000001" << false
                                   << "Поле «Число точек»: от 2 до 1000000 точек."
                                   << "Число точек";
  QTest::newRow("from above to") << false << kCelsius << "100"
                                 << "50" << false << "5" << false
                                 << "Поле «До»: конец ряда меньше его начала (50 < 100)."
                                 << "До";
  QTest::newRow("zero step") << false << kCelsius << "0"
                             << "100" << true << "0" << false << "Поле «Шаг»: шаг должен быть больше нуля."
                             << "Шаг";
  QTest::newRow("negative step") << true << kPascal << "1000"
                                 << "2000" << true << "-10" << false << "Поле «Шаг»: шаг должен быть больше нуля."
                                 << "Шаг";
  QTest::newRow("log through zero") << false << kCelsius << "0"
                                    << "100" << false << "5" << true
                                    << "Поле «Шкала»: логарифмическая шкала не проходит через ноль, начало ряда "
                                       "должно быть больше нуля."
                                    << "Логарифмическая";
  QTest::newRow("to above the table") << false << kCelsius << "0"
                                      << "400" << false << "5" << false
                                      << "Поле «До»: Значение температуры должно находится в пределах от 0°С до "
                                         "374.12°С!"
                                      << "До";
  QTest::newRow("from below the table, kPa")
      << true << kKilopascal << "0.1"
      << "1" << false << "5" << false
      << "Поле «От»: Значение давления должно находится в пределах от 0.6108кПа до 22115кПа!"
      << "От";
  QTest::newRow("from below the table, K") << false << kKelvin << "200"
                                           << "300" << false << "5" << false
                                           << "Поле «От»: Значение температуры должно находится в пределах от "
                                              "273.15K до 647.27K!"
                                           << "От";
}

// Fills the dialog by keys as a user would, presses ОК, and expects a box with the exact text, the
// dialog still open, focus on the faulty field with its text selected, and the table untouched.
void StatesTest::fillRefusesBadInput() {
  QFETCH(bool, pressure);
  QFETCH(QString, unit);
  QFETCH(QString, from);
  QFETCH(QString, to);
  QFETCH(bool, byStep);
  QFETCH(QString, size);
  QFETCH(bool, logarithmic);
  QFETCH(QString, message);
  QFETCH(QString, field);

  AddSample();
  const std::vector<QStringList> rowsBefore = AllShown(view_);
  const QStringList headersBefore = ShownHeaders(view_);

  FillDialog* dialog = OpenFill();
  QVERIFY(dialog != nullptr);
  QCOMPARE(dialog->windowTitle(), QStringLiteral("Заполнить таблицу"));
  // Rows with pressure false click nothing, so temperature is the variable the dialog starts with.
  if (pressure) QTest::keyClick(Named<QRadioButton>(dialog, QStringLiteral("Давление")), Qt::Key_Space);
  PickByKeys(Named<QComboBox>(dialog, QStringLiteral("Единица")), unit);
  Retype(Named<QLineEdit>(dialog, QStringLiteral("От")), from);
  Retype(Named<QLineEdit>(dialog, QStringLiteral("До")), to);
  const QString sizeField = byStep ? QStringLiteral("Шаг") : QStringLiteral("Число точек");
  // The size choice's radio button text ends in a colon ("Шаг:"), which tells it apart from the
  // edit named "Шаг".
  QTest::keyClick(Named<QRadioButton>(dialog, sizeField + QLatin1Char(':')), Qt::Key_Space);
  Retype(Named<QLineEdit>(dialog, sizeField), size);
  if (logarithmic) QTest::keyClick(Named<QRadioButton>(dialog, QStringLiteral("Логарифмическая")), Qt::Key_Space);

  QTest::mouseClick(Named<QPushButton>(dialog, QStringLiteral("ОК")), Qt::LeftButton);
  auto* box = WaitForModal<QMessageBox>();
  QVERIFY(box != nullptr);
  QCOMPARE(box->text(), message);
  QTest::keyClick(box, Qt::Key_Return);
  // Waits for the box to be gone before looking at focus, since the box holds activation and focus
  // while it is up.
  QVERIFY(LoopUntil([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) == nullptr; }));

  QVERIFY(dialog->isVisible());
  // The offscreen platform activates no window when one closes; a window
  // manager gives the dialog back its activation.
  dialog->activateWindow();
  QVERIFY(LoopUntil([dialog] { return QApplication::activeWindow() == dialog; }));
  // Names the focused widget the way Named matches one: accessible name first, else its text
  // without '&'. For the log row that is the radio button "Логарифмическая".
  QWidget* focused = QApplication::focusWidget();
  const QString focusedName = focused->accessibleName().isEmpty()
                                  ? focused->property("text").toString().remove(QLatin1Char('&'))
                                  : focused->accessibleName();
  QCOMPARE(focusedName, field);
  // For an edit the whole text must be selected, so the user's next typing replaces the bad input.
  if (auto* edit = qobject_cast<QLineEdit*>(focused)) QCOMPARE(edit->selectedText(), edit->text());
  QCOMPARE(AllShown(view_), rowsBefore);
  QCOMPARE(ShownHeaders(view_), headersBefore);
  // Rejecting closes the dialog so cleanup does not destroy the window under an open modal.
  dialog->reject();
}

// Each row gives the values expected in the variable's column. A step that overshoots ends the
// series at "to" itself: 300 by 30 gives 300, 330, 360, 390, then 400. With logarithmic spacing
// the step is a factor: 1000 by 10 gives 1000, 10000, then 20000, since 100000 is past the end.
void StatesTest::fillAddsTheSeries_data() {
  QTest::addColumn<bool>("pressure");
  QTest::addColumn<QString>("unit");
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("to");
  QTest::addColumn<bool>("byStep");
  QTest::addColumn<QString>("size");
  QTest::addColumn<bool>("logarithmic");
  QTest::addColumn<QStringList>("values");

  QTest::newRow("step, linear") << false << kCelsius << "0"
                                << "100" << true << "25" << false << QStringList{"0", "25", "50", "75", "100"};
  QTest::newRow("step short of the end") << false << kKelvin << "300"
                                         << "400" << true << "30" << false
                                         << QStringList{"300", "330", "360", "390", "400"};
  QTest::newRow("count, linear") << true << kMegapascal << "0.1"
                                 << "0.5" << false << "5" << false << QStringList{"0.1", "0.2", "0.3", "0.4", "0.5"};
  QTest::newRow("count, log") << true << kKilopascal << "1"
                              << "1000" << false << "4" << true << QStringList{"1", "10", "100", "1000"};
  // Seven points over 0 to 100 are 100 / 6 apart; 16.6667 is 16.666… as shown.
  QTest::newRow("count, linear, thirds") << false << kCelsius << "0"
                                         << "100" << false << "7" << false
                                         << QStringList{"0", "16.6667", "33.3333", "50", "66.6667", "83.3333", "100"};
  QTest::newRow("count, log, powers of ten")
      << true << kPascal << "1000"
      << "1000000" << false << "4" << true << QStringList{"1000", "10000", "100000", "1000000"};
  // 273.15 by 0.125 reaches 273.9; the next, 274.025, is past 274, so 274 ends the series.
  QTest::newRow("step, decimals typed") << false << kKelvin << "273.15"
                                        << "274" << true << "0.125" << false
                                        << QStringList{"273.15", "273.275", "273.4", "273.525",
                                                       "273.65", "273.775", "273.9", "274"};
  QTest::newRow("step, log") << true << kPascal << "1000"
                             << "20000" << true << "10" << true << QStringList{"1000", "10000", "20000"};
}

// One calculated row goes in first, so the fill must add after it and re-express it in the fill's
// unit.
void StatesTest::fillAddsTheSeries() {
  QFETCH(bool, pressure);
  QFETCH(QString, unit);
  QFETCH(QString, from);
  QFETCH(QString, to);
  QFETCH(bool, byStep);
  QFETCH(QString, size);
  QFETCH(bool, logarithmic);
  QFETCH(QStringList, values);

  QVERIFY(model_->AddCalculation(Variable::Temperature, 50, UNIT_CELSIUS));
  const QStringList firstRow = ShownRow(view_, 0);
  FillDialog* dialog = OpenFill();
  QVERIFY(dialog != nullptr);
  if (pressure) QTest::keyClick(Named<QRadioButton>(dialog, QStringLiteral("Давление")), Qt::Key_Space);
  PickByKeys(Named<QComboBox>(dialog, QStringLiteral("Единица")), unit);
  Retype(Named<QLineEdit>(dialog, QStringLiteral("От")), from);
  Retype(Named<QLineEdit>(dialog, QStringLiteral("До")), to);
  const QString sizeField = byStep ? QStringLiteral("Шаг") : QStringLiteral("Число точек");
  QTest::keyClick(Named<QRadioButton>(dialog, sizeField + QLatin1Char(':')), Qt::Key_Space);
  Retype(Named<QLineEdit>(dialog, sizeField), size);
  if (logarithmic) QTest::keyClick(Named<QRadioButton>(dialog, QStringLiteral("Логарифмическая")), Qt::Key_Space);
  // Return in the size edit accepts the dialog, the same as the default button.
  QTest::keyClick(Named<QLineEdit>(dialog, sizeField), Qt::Key_Return);
  QVERIFY(LoopUntil([dialog] { return !dialog->isVisible(); }));

  // The table shows the variable in the fill's unit, so the values read as typed.
  const int column = pressure ? 1 : 0;
  // The fill switches only its own variable's unit in the table; the other stays at the window's
  // start unit.
  const std::string t = pressure ? std::string(UNIT_CELSIUS) : unit.toStdString();
  const std::string p = pressure ? unit.toStdString() : std::string(UNIT_PASCAL);
  QCOMPARE(ShownHeaders(view_).at(column), (pressure ? "p, " : "t, ") + unit);
  // values.size() is a qsizetype; rows come to the single calculated row plus one per series
  // point.
  QCOMPARE(model_->rowCount(), 1 + values.size());
  // The first row is now shown in the fill's unit too, still computed from 50 °С.
  QCOMPARE(ShownRow(view_, 0), Expected(Variable::Temperature, 50, UNIT_CELSIUS, t, p));
  for (int i = 0; i < values.size(); ++i) {
    const QStringList row = ShownRow(view_, 1 + i);
    QCOMPARE(row.at(column), values.at(i));
    // The shown value is read back and calculated again in the fill's unit; every cell of the row
    // must match that calculation, not only the variable's column.
    const double value = row.at(column).toDouble();
    QCOMPARE(row, Expected(pressure ? Variable::Pressure : Variable::Temperature, value, unit.toStdString(), t, p));
  }
  Q_UNUSED(firstRow);
}

// Escape rejects the dialog after a unit and range were typed; neither the rows nor the table's
// pressure unit may change, so the dialog's unit reaches the model only on acceptance.
void StatesTest::cancelledFillChangesNothing() {
  AddSample();
  const std::vector<QStringList> before = AllShown(view_);
  FillDialog* dialog = OpenFill();
  QVERIFY(dialog != nullptr);
  QTest::keyClick(Named<QRadioButton>(dialog, QStringLiteral("Давление")), Qt::Key_Space);
  PickByKeys(Named<QComboBox>(dialog, QStringLiteral("Единица")), kMegapascal);
  Retype(Named<QLineEdit>(dialog, QStringLiteral("От")), QStringLiteral("0.1"));
  Retype(Named<QLineEdit>(dialog, QStringLiteral("До")), QStringLiteral("1"));
  QTest::keyClick(dialog, Qt::Key_Escape);
  QVERIFY(LoopUntil([dialog] { return !dialog->isVisible(); }));
  QVERIFY(window_->isVisible());
  QCOMPARE(AllShown(view_), before);
  QCOMPARE(model_->PressureUnit(), kPascal);
}

void StatesTest::copiesSelectedRowsOrAll() {
  AddSample();
  // Plain-text copying is one line per row, cells joined by tabs, each line ending in '\n', header
  // first.
  const auto line = [](const QStringList& cells) { return cells.join(QLatin1Char('\t')) + QLatin1Char('\n'); };
  const QString header = line(ShownHeaders(view_));

  // A click on cell (1, 2) and a shift-click on (2, 0) select rows 1 and 2; the text expected
  // holds whole rows.
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, view_->visualRect(model_->index(1, 2)).center());
  QTest::mouseClick(view_->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    view_->visualRect(model_->index(2, 0)).center());
  // The clipboard is cleared first, so stale contents from an earlier copy cannot pass the check.
  QApplication::clipboard()->clear();
  QTest::keyClick(view_, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  QVERIFY(copied != nullptr);
  // Copying gives the header line and the two selected rows only.
  QCOMPARE(copied->text(), header + line(ShownRow(view_, 1)) + line(ShownRow(view_, 2)));
  // The HTML form puts headers in th cells and data in td cells; three tr elements are the header
  // and the two rows.
  const QString html = copied->html();
  QVERIFY(html.contains(QStringLiteral("<th>t, °С</th>")));
  QVERIFY(html.contains(QStringLiteral("<th>s'', кДж/(кг*K)</th>")));
  for (int row : {1, 2})
    for (const QString& cell : ShownRow(view_, row))
      QVERIFY2(html.contains(QStringLiteral(">%1</td>").arg(cell)), qPrintable(cell));
  // Row 3's pressure cell (5000 Па) must not be in the HTML, proving unselected rows are left out.
  QVERIFY(!html.contains(QStringLiteral(">%1</td>").arg(ShownRow(view_, 3).at(1))));
  QCOMPARE(html.count(QStringLiteral("<tr>")), 3);

  // Nothing selected: the button copies every row.
  view_->clearSelection();
  QApplication::clipboard()->clear();
  QTest::mouseClick(Named<QPushButton>(window_.get(), QStringLiteral("Копировать")), Qt::LeftButton);
  QString all = header;
  for (int row = 0; row < 4; ++row) all += line(ShownRow(view_, row));
  QCOMPARE(QApplication::clipboard()->text(), all);
  QCOMPARE(QApplication::clipboard()->mimeData()->html().count(QStringLiteral("<tr>")), 5);
}

// After clearing, both the model and the vertical header report no rows, and the table still takes
// new rows.
void StatesTest::clearEmptiesTheTable() {
  AddSample();
  QTest::mouseClick(Named<QPushButton>(window_.get(), QStringLiteral("Очистить")), Qt::LeftButton);
  QCOMPARE(view_->model()->rowCount(), 0);
  QCOMPARE(view_->verticalHeader()->count(), 0);
  QVERIFY(model_->AddCalculation(Variable::Temperature, 20, UNIT_CELSIUS));
  QCOMPARE(view_->model()->rowCount(), 1);
}

// At the window's first size, with the most rows a series gives, the row
// numbers are whole and every column is in view, with no horizontal scroll
// bar, at the top of the table and at its end.
void StatesTest::everyColumnInViewWithAMillionRows() {
  // The largest series allowed, kMaxSeriesCount points, spaced logarithmically in кПа from 1 to
  // 22000, within the table's 22115 кПа end.
  SeriesRequest million;
  million.variable = Variable::Pressure;
  million.unit = std::string(UNIT_KILOPASCAL);
  million.from = 1;
  million.to = 22000;
  million.count = kMaxSeriesCount;
  million.spacing = Spacing::Logarithmic;
  // The last column's position is taken before the rows arrive; the vertical header must already
  // be wide enough for seven-digit row numbers, or adding rows would push every column right.
  const int columnsBefore = view_->columnViewportPosition(StatesModel::COLUMN_S_STEAM);
  // Fill returns an empty optional on success and a fault otherwise.
  QVERIFY(!model_->Fill(million));
  QCOMPARE(model_->rowCount(), 1000000);
  QHeaderView* rows = view_->verticalHeader();
  // The first pass checks the top of the table. The second clicks the first cell and presses
  // Ctrl+End, moving the current row to the last, so any widening of the row-number header while
  // scrolling would show.
  for (const bool atEnd : {false, true}) {
    if (atEnd) {
      QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, view_->visualRect(model_->index(0, 0)).center());
      QTest::keyClick(view_, Qt::Key_End, Qt::ControlModifier);
    }
    // A short wait lets the view lay out and hide or show scroll bars before they are measured.
    QTest::qWait(50);
    if (atEnd) QCOMPARE(view_->currentIndex().row(), 999999);
    QVERIFY(!view_->horizontalScrollBar()->isVisible());
    const int last = StatesModel::COLUMN_S_STEAM;
    // The last column's right edge must be inside the viewport, not only the scroll bar hidden.
    QVERIFY(view_->columnViewportPosition(last) + view_->columnWidth(last) <= view_->viewport()->width());
    // The columns stay where they were before the rows came.
    QCOMPARE(view_->columnViewportPosition(last), columnsBefore);
    // Row 999999 is numbered 1000000, the widest number the header shows; it must fit within the
    // header's width.
    const QString number = rows->model()->headerData(999999, Qt::Vertical).toString();
    QCOMPARE(number, QStringLiteral("1000000"));
    QVERIFY(rows->fontMetrics().horizontalAdvance(number) < rows->width());
    QVERIFY(rows->sizeHint().width() <= rows->width());
  }
}

// From the temperature combo, seven Tabs visit every control in the listed order and wrap back to
// the combo.
void StatesTest::keyboardReachesEverything() {
  auto* temperature = Named<QComboBox>(window_.get(), QStringLiteral("Единица температуры"));
  temperature->setFocus();
  QVERIFY(LoopUntil([temperature] { return temperature->hasFocus(); }));
  const QStringList expected = {"Единица давления", "Таблица состояний", "Заполнить…",         "Копировать",
                                "Очистить",         "Сохранить…",        "Единица температуры"};
  QStringList reached;
  for (int i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    reached << (focused->accessibleName().isEmpty() ? focused->property("text").toString().remove(QLatin1Char('&'))
                                                    : focused->accessibleName());
  }
  QCOMPARE(reached, expected);

  // Every mnemonic of the window is its own.
  QSet<QChar> letters;
  int labelled = 0;
  // Counts the widgets whose text holds an '&' followed by a letter and checks no two share a
  // letter, compared in lower case. A trailing '&' has no letter and is skipped.
  for (QWidget* widget : window_->findChildren<QWidget*>()) {
    const QString text = widget->property("text").toString();
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    if (at < 0 || at + 1 >= text.size()) continue;
    ++labelled;
    const QChar letter = text.at(at + 1).toLower();
    QVERIFY2(!letters.contains(letter), qPrintable(text));
    letters.insert(letter);
  }
  // Six widgets carry a mnemonic.
  QCOMPARE(labelled, 6);

  // Alt with a letter works: «Заполнить…» opens its dialog.
  QTest::sendKeyEvent(QTest::Click, window_.get(), static_cast<Qt::Key>(QChar(u'З').unicode()), QStringLiteral("з"),
                      Qt::AltModifier);
  auto* dialog = WaitForModal<FillDialog>();
  QVERIFY(dialog != nullptr);
  dialog->reject();
}

// Escape in the table closes the window; the rows are in the model, which outlives the window, so
// all four remain.
void StatesTest::escapeClosesAndKeepsRows() {
  AddSample();
  view_->setFocus();
  QTest::keyClick(view_, Qt::Key_Escape);
  QVERIFY(LoopUntil([this] { return !window_->isVisible(); }));
  QCOMPARE(model_->rowCount(), 4);
}

// Adds a series whose values need all fifteen significant digits, then saves in kelvin and
// kilopascals and checks the CSV bytes against the view.
void StatesTest::csvHoldsHeaderAndRowsAsShown() {
  AddSample();
  // Thirds to twelve decimals, as typed: numbers that need all fifteen digits.
  SeriesRequest thirds;
  thirds.unit = std::string(UNIT_KELVIN);
  thirds.from = 300.333333333333;
  thirds.to = 301;
  thirds.by = SeriesBy::Step;
  thirds.step = 0.333333333333;
  // Fill returns an empty optional on success.
  QVERIFY(!model_->Fill(thirds));
  // A third step a hair short of 301 is 301 itself.
  QCOMPARE(model_->rowCount(), 7);
  // Row 5 is the series' second point, 300.333333333333 + 0.333333333333, shown to all its digits.
  QCOMPARE(ShownRow(view_, 5).at(0), QStringLiteral("300.666666666666"));
  QVERIFY(model_->SetUnits(kKelvin, kKilopascal));
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("table.csv"));
  QString why;
  // On failure why holds the reason, printed with the failed check.
  QVERIFY2(SaveCsv(*model_, path, &why), qPrintable(why));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The header is quoted, since the names hold commas, encoded as UTF-8, and ends in '\n'.
  QVERIFY(bytes.startsWith(QStringLiteral("\"t, K\",\"p, кПа\",\"h', кДж/кг\",\"h'', кДж/кг\","
                                          "\"s', кДж/(кг*K)\",\"s'', кДж/(кг*K)\"\n")
                               .toUtf8()));
  const std::vector<QStringList> lines = ReadCsv(path);
  // Eight lines: the header and seven rows.
  QCOMPARE(lines.size(), std::size_t{8});
  // Each saved data line is the text the view shows in the current units, cell for cell.
  for (int row = 0; row < 7; ++row) QCOMPARE(lines[static_cast<std::size_t>(row) + 1], ShownRow(view_, row));
  QVERIFY(bytes.endsWith('\n'));
}

// Refusals leave the folder as it was; a good save over an old file replaces it whole.
void StatesTest::saveRefusesWithoutTouchingFiles() {
  AddSample();
  QTemporaryDir folder;
  QString why;

  const QString missing = folder.filePath(QStringLiteral("нет/table.csv"));
  QVERIFY(!SaveCsv(*model_, missing, &why));
  // The reason names the missing folder in native separators.
  QCOMPARE(why, QStringLiteral("папки «%1» нет").arg(QDir::toNativeSeparators(folder.filePath(QStringLiteral("нет")))));
  QVERIFY(!QFile::exists(missing));

  // A folder named like a CSV file: the save must refuse, and afterwards the folder holds only
  // that entry, with no file left beside it.
  QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("папка.csv")));
  QVERIFY(!SaveCsv(*model_, folder.filePath(QStringLiteral("папка.csv")), &why));
  QCOMPARE(why, QStringLiteral("это папка, а не файл"));
  QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"папка.csv"});

  // Over an existing file: a good save replaces it whole.
  const QString existing = folder.filePath(QStringLiteral("old.csv"));
  {
    QFile old(existing);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents, longer than nothing but shorter than the table\n");
  }
  QVERIFY(SaveCsv(*model_, existing, &why));
  // Five lines, the header and four rows; the old single line is gone, so the file was replaced,
  // not written into.
  QCOMPARE(ReadCsv(existing).size(), std::size_t{5});
  QCOMPARE(ReadCsv(existing)[4], ShownRow(view_, 3));
}

void StatesTest::saveButtonAddsSuffixAndNamesFaults() {
  AddSample();
  QTemporaryDir folder;
  // Once the file dialog is up: notes the name it offers, types the path
  // given over it and accepts.
  QString offered;
  // wholePath: typed as it stands, into the folder the dialog shows.
  const auto answerWith = [&offered](const QString& path, bool wholePath = false) {
    // The timer has no parent and polls every 20 ms. The click on the save button opens the file
    // dialog modally, so the click does not return until the dialog closes; the timer acts from
    // inside the dialog's event loop.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path, wholePath, &offered] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      // "fileNameEdit" is the object name of the name edit in Qt's own file dialog; it must be
      // visible before typing into it.
      auto* edit = dialog == nullptr ? nullptr : dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (edit == nullptr || !edit->isVisible()) return;
      // Stopped and deleted once it has acted, so it answers only one dialog.
      timer->stop();
      timer->deleteLater();
      // The name the dialog offered is noted before it is typed over.
      offered = edit->text();
      // The user goes to the folder, then names the file.
      if (!wholePath) dialog->setDirectory(QFileInfo(path).absolutePath());
      edit->setFocus();
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      // Only the file name is typed unless wholePath is set.
      Type(edit, wholePath ? path : QFileInfo(path).fileName());
      QTest::keyClick(edit, Qt::Key_Return);
      // A whole path may have opened the completion list, which takes the
      // first Enter, as it does for a user.
      if (dialog->isVisible()) QTest::keyClick(edit, Qt::Key_Return);
      if (dialog->isVisible()) dialog->reject();  // refused: the test fails on the missing file
    });
    timer->start();
  };
  auto* save = Named<QPushButton>(window_.get(), QStringLiteral("Сохранить…"));

  answerWith(folder.filePath(QStringLiteral("без суффикса")));
  QTest::mouseClick(save, Qt::LeftButton);
  // The dialog offers the name "состояния.csv".
  QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("состояния.csv"));
  // The name typed without a suffix is saved with ".csv" added; no file under the bare name is
  // made.
  const QString written = folder.filePath(QStringLiteral("без суффикса.csv"));
  QVERIFY(QFile::exists(written));
  QCOMPARE(ReadCsv(written).size(), std::size_t{5});
  QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("без суффикса"))));

  // A folder that is not there: the box names the file and why.
  const QString missing = folder.filePath(QStringLiteral("нет/states.csv"));
  // A whole path into a folder that is not there, typed as the user would.
  answerWith(missing, true);
  QTest::mouseClick(save, Qt::LeftButton);
  auto* box = WaitForModal<QMessageBox>();
  QVERIFY(box != nullptr);
  const QString lead =
      QStringLiteral("Не удалось сохранить таблицу в файл «%1»: ").arg(QDir::toNativeSeparators(missing));
  // The box starts with the file named in native separators and goes on with a reason of more than
  // a few characters.
  QVERIFY2(box->text().startsWith(lead) && box->text().size() > lead.size() + 3, qPrintable(box->text()));
  // The shared words of the reason, and the box's own full stop after them.
  QCOMPARE(box->text(),
           lead +
               QStringLiteral("папки «%1» нет.").arg(QDir::toNativeSeparators(folder.filePath(QStringLiteral("нет")))));
  QTest::keyClick(box, Qt::Key_Return);
  QVERIFY(!QFile::exists(missing));
}

// «Заполнить таблицу» is a dialog of the table's: over it (transient for
// it), a title and a close button but no minimise or maximise, a fixed size,
// and wide enough for its title in a title bar's bold font with room for
// the window manager's buttons.
void StatesTest::fillIsADialogWideEnoughForItsTitle() {
  // The fill dialog must be a dialog over the window: its own title and close button, no minimise
  // or maximise, fixed size, and wide enough for its title.
  FillDialog* fill = OpenFill();
  QVERIFY(fill != nullptr);
  QCOMPARE(fill->windowType(), Qt::Dialog);
  QVERIFY(fill->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(fill->windowFlags().testFlag(Qt::WindowTitleHint));
  QVERIFY(!fill->windowFlags().testAnyFlags(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  QCOMPARE(fill->windowHandle()->transientParent(), window_->windowHandle());
  // Equal minimum and maximum sizes mean the dialog cannot be resized.
  QCOMPARE(fill->minimumSize(), fill->maximumSize());
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  const QFontMetrics metrics(font);
  // Room for the title in the bold title-bar font plus three line heights for the window manager's
  // buttons.
  QVERIFY2(fill->width() >= metrics.horizontalAdvance(fill->windowTitle()) + 3 * metrics.height(),
           qPrintable(QString::number(fill->width())));
  fill->reject();
}

// Once the save dialog is up, runs act on it (and leaves it to act, or
// rejects it if it is still there).
void WhenSaveDialogUp(std::function<void(QFileDialog*)> act) {
  // The same polling as answerWith, with the action given by the caller. The dialog is rejected if
  // the action left it open, so the click that opened it returns.
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    auto* edit = dialog == nullptr ? nullptr : dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit == nullptr || !edit->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(dialog);
    if (dialog->isVisible()) dialog->reject();
  });
  timer->start();
}

// The user types a whole path into the name and presses Enter.
void TypePathAndAccept(QFileDialog* dialog, const QString& path) {
  // The whole path is typed over the offered name, then Enter; a second Enter covers the
  // completion list taking the first.
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  Type(edit, path);
  QTest::keyClick(edit, Qt::Key_Return);
  if (dialog->isVisible()) QTest::keyClick(edit, Qt::Key_Return);  // the completion list took the first
}

// Where the next dialog starts after each save: home before any save
// succeeded, then the folder of the last good one; a save refused (a folder
// not there, a folder the system will not write to) never moves it.
void StatesTest::aFailedSaveDoesNotMoveTheNextDialog() {
  // Each saveAs returns the folder the save dialog opened in. The expected sequence is home for
  // the first three saves, then the good folder, and home again once that folder is gone.
  AddSample();
  QTemporaryDir good;
  auto* save = Named<QPushButton>(window_.get(), QStringLiteral("Сохранить…"));
  const auto saveAs = [save](const QString& path) {
    QString startedIn;
    WhenSaveDialogUp([&startedIn, path](QFileDialog* dialog) {
      startedIn = dialog->directory().absolutePath();
      TypePathAndAccept(dialog, path);
    });
    // The click returns when the dialog closes.
    QTest::mouseClick(save, Qt::LeftButton);
    // A refusal is told in a box (not waited for): closed as the user would.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) QTest::keyClick(box, Qt::Key_Return);
    return startedIn;
  };
  const QString home = QDir::homePath();
  const QString missing = good.filePath(QStringLiteral("нет/a.csv"));
  // The system's own refusal where it can be had without a privilege: /proc
  // takes no new files, for root neither.
  const QString refused = QStringLiteral("/proc/parovik-test.csv");
  QCOMPARE(saveAs(missing), home);
  QCOMPARE(saveAs(refused), home);
  // The third save, the first to succeed, still starts in home; only after it does the start
  // folder move.
  QCOMPARE(saveAs(good.filePath(QStringLiteral("b.csv"))), home);
  QVERIFY(QFile::exists(good.filePath(QStringLiteral("b.csv"))));
  // After the good save the dialog starts in its folder, and the refused /proc path leaves no file
  // there.
  QCOMPARE(saveAs(refused), good.path());
  QVERIFY(!QFile::exists(refused));
  QCOMPARE(saveAs(missing), good.path());
  QCOMPARE(saveAs(good.filePath(QStringLiteral("c.csv"))), good.path());
  // A folder gone since the last good save gives way to home.
  QTemporaryDir gone;
  // The last good save is now in gone, so the next dialog would start there.
  QCOMPARE(saveAs(gone.filePath(QStringLiteral("d.csv"))), good.path());
  // With that folder removed, the next dialog falls back to home.
  QVERIFY(gone.remove());
  QCOMPARE(saveAs(missing), home);
}

// The dialog names a file's type from its name: a file without a known
// suffix is not opened to look (the stock provider reads it and calls this a
// PNG image). The dialog the table opens uses it.
void StatesTest::theSaveDialogReadsNoFileToShowIt() {
  // Two files with the same bytes, one without a suffix and one named a.png.
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("picture"));
  const QString png = folder.filePath(QStringLiteral("a.png"));
  for (const QString& name : {path, png}) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
  }
  // The stock provider looks into the suffix-less file and names a type from its contents;
  // NameOnlyIconProvider goes by the name alone.
  const QString sniffed = QFileIconProvider().type(QFileInfo(path));
  const QString named = NameOnlyIconProvider().type(QFileInfo(path));
  QVERIFY2(sniffed.contains(QLatin1String("PNG")), qPrintable(sniffed));  // the test's file does fool a reader
  QVERIFY2(!named.contains(QLatin1String("PNG")), qPrintable(named));
  // For a file with a known suffix and for a folder, both providers give the same type.
  QCOMPARE(NameOnlyIconProvider().type(QFileInfo(png)), sniffed);
  QCOMPARE(NameOnlyIconProvider().type(QFileInfo(folder.path())), QFileIconProvider().type(QFileInfo(folder.path())));

  AddSample();
  bool nameOnly = false;
  // The save dialog must use a NameOnlyIconProvider; it is checked with dynamic_cast, and
  // WhenSaveDialogUp then rejects the dialog.
  WhenSaveDialogUp([&nameOnly](QFileDialog* dialog) {
    nameOnly = dynamic_cast<const NameOnlyIconProvider*>(dialog->iconProvider()) != nullptr;
  });
  QTest::mouseClick(Named<QPushButton>(window_.get(), QStringLiteral("Сохранить…")), Qt::LeftButton);
  QVERIFY(nameOnly);
}

// /proc holds files that block a reader (kmsg, as root): the dialog lists it
// with the program's timers going on, and closes.
void StatesTest::theSaveDialogListsProcWhileTheLoopRuns() {
  AddSample();
  // A 50 ms timer counts ticks while the dialog lists /proc; if listing blocked the event loop,
  // the ticks would stop.
  int ticks = 0;
  int listed = 0;
  QTimer clock;
  QObject::connect(&clock, &QTimer::timeout, &clock, [&ticks] { ++ticks; });
  clock.start(50);
  WhenSaveDialogUp([&](QFileDialog* dialog) {
    dialog->setDirectory(QStringLiteral("/proc"));
    auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    const int before = ticks;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 1500) QTest::qWait(50);
    // The rows under the list's root are the entries the dialog shows for /proc; more than five
    // are required once the dialog closes.
    listed = list == nullptr ? 0 : list->model()->rowCount(list->rootIndex());
    QVERIFY2(ticks - before >= 10, qPrintable(QString::number(ticks - before)));
  });
  QTest::mouseClick(Named<QPushButton>(window_.get(), QStringLiteral("Сохранить…")), Qt::LeftButton);
  QVERIFY2(listed > 5, qPrintable(QString::number(listed)));
}

int main(int argc, char** argv) {
  // Called before QApplication is constructed, since the platform is chosen when the application
  // starts.
  UseOffscreenUnlessSet();
  // The save dialog opens in the home folder: an empty one of the test's own,
  // not whatever (pipes included) the machine's holds.
  QTemporaryDir home;
  // HOME is set before QApplication exists, so QDir::homePath in
  // aFailedSaveDoesNotMoveTheNextDialog and the dialog's start folder both see the temporary
  // folder. That folder lives until main returns, after every test has run.
  qputenv("HOME", home.path().toLocal8Bit());
  QApplication app(argc, argv);
  StatesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "states_test.moc"
