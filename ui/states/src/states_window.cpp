#include "states/states_window.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "engine/units.h"
#include "export/table_export.h"
#include "files/save_dialog.h"
#include "states/fill_dialog.h"
#include "states/states_csv.h"
#include "states/states_model.h"

namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QComboBox* UnitList(QWidget* parent, const QString& name, std::initializer_list<std::string_view> units) {
  auto* list = new QComboBox(parent);
  for (std::string_view unit : units) list->addItem(FromUtf8(unit));
  list->setAccessibleName(name);
  return list;
}

// A wait cursor while a large table is copied or saved (a million rows take
// a good part of a second).
class BusyCursor {
 public:
  explicit BusyCursor(int rows) : busy_(rows >= 100000) {
    if (busy_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyCursor() {
    if (busy_) QGuiApplication::restoreOverrideCursor();
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool busy_;
};

// The width the header takes for the longest row number the table can have,
// measured as the header measures a section (in bold: the current row's
// number is drawn so).
int RowNumberWidth(const QHeaderView* rows) {
  QStyleOptionHeader option;
  option.initFrom(rows);
  option.orientation = Qt::Vertical;
  QFont bold = rows->font();
  bold.setBold(true);
  option.fontMetrics = QFontMetrics(bold);
  option.text = QString(static_cast<qsizetype>(QString::number(StatesModel::kMaxRows).size()), u'0');
  return rows->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), rows).width();
}

}  // namespace

StatesWindow::StatesWindow(StatesModel* model, const QString& temperatureUnit, const QString& pressureUnit,
                           QWidget* parent)
    : QDialog(parent),
      model_(model),
      temperatureUnit_(UnitList(this, QStringLiteral("Единица температуры"), {UNIT_CELSIUS, UNIT_KELVIN})),
      pressureUnit_(
          UnitList(this, QStringLiteral("Единица давления"), {UNIT_PASCAL, UNIT_KILOPASCAL, UNIT_MEGAPASCAL})),
      view_(new QTableView(this)),
      fill_(new QPushButton(QStringLiteral("&Заполнить…"), this)),
      copy_(new QPushButton(QStringLiteral("&Копировать"), this)),
      clear_(new QPushButton(QStringLiteral("&Очистить"), this)),
      save_(new QPushButton(QStringLiteral("&Сохранить…"), this)) {
  setWindowTitle(QStringLiteral("Таблица состояний"));
  // A window, not a dialog: X11 window managers keep a dialog (even one
  // without a parent) above every window of its program.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  model_->SetUnits(temperatureUnit, pressureUnit);

  auto* units = new QHBoxLayout;
  auto* temperatureLabel = new QLabel(QStringLiteral("Единица &температуры:"), this);
  temperatureLabel->setBuddy(temperatureUnit_);
  auto* pressureLabel = new QLabel(QStringLiteral("Единица &давления:"), this);
  pressureLabel->setBuddy(pressureUnit_);
  // Orca 48 reads a list by the label's name, which Qt 6.8 gives with the
  // mnemonic's "&".
  temperatureLabel->setAccessibleName(QStringLiteral("Единица температуры:"));
  pressureLabel->setAccessibleName(QStringLiteral("Единица давления:"));
  units->addWidget(temperatureLabel);
  units->addWidget(temperatureUnit_);
  units->addSpacing(fontMetrics().averageCharWidth() * 3);
  units->addWidget(pressureLabel);
  units->addWidget(pressureUnit_);
  units->addStretch();

  view_->setModel(model_);
  view_->setAccessibleName(QStringLiteral("Таблица состояний"));
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setTabKeyNavigation(false);  // Tab leaves the table for the buttons
  view_->setWordWrap(false);
  view_->installEventFilter(this);
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // A million rows: one height for all, so the header never measures a row.
  QHeaderView* rows = view_->verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(fontMetrics().height() + 6);
  // Row numbers as wide as the most rows take from the start, so that the
  // columns never move, nor the last go behind a scroll bar, as rows come.
  rows->setMinimumWidth(RowNumberWidth(rows));
  // Columns wide enough for fifteen digits, a point and a sign, measured
  // once rather than over the rows.
  QHeaderView* columns = view_->horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Interactive);
  const int numberWidth = fontMetrics().horizontalAdvance(QStringLiteral("-0000.00000000000")) + 12;
  int tableWidth = rows->minimumWidth() + 2 * view_->frameWidth() +
                   view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_->verticalScrollBar());
  for (int column = 0; column < StatesModel::COLUMN_COUNT; ++column) {
    const QString header = model_->headerData(column, Qt::Horizontal).toString();
    view_->setColumnWidth(column, std::max(numberWidth, fontMetrics().horizontalAdvance(header) + 24));
    tableWidth += view_->columnWidth(column);
  }

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {fill_, copy_, clear_, save_}) {
    button->setAutoDefault(false);  // Enter in the table presses nothing
    buttons->addWidget(button);
  }
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(units);
  layout->addWidget(view_, 1);
  layout->addLayout(buttons);

  setTabOrder(temperatureUnit_, pressureUnit_);
  setTabOrder(pressureUnit_, view_);
  setTabOrder(view_, fill_);
  setTabOrder(fill_, copy_);
  setTabOrder(copy_, clear_);
  setTabOrder(clear_, save_);

  // Ctrl+C anywhere in the window copies rows, not the table's current cell.
  auto* copyAction = new QAction(QStringLiteral("Копировать"), this);
  copyAction->setShortcut(QKeySequence::Copy);
  copyAction->setShortcutContext(Qt::WindowShortcut);
  addAction(copyAction);
  connect(copyAction, &QAction::triggered, this, [this] { OnCopy(); });

  ShowUnits();
  connect(model_, &StatesModel::UnitsChanged, this, [this] { ShowUnits(); });
  connect(temperatureUnit_, &QComboBox::currentIndexChanged, this, [this] { OnUnitChosen(); });
  connect(pressureUnit_, &QComboBox::currentIndexChanged, this, [this] { OnUnitChosen(); });
  connect(fill_, &QPushButton::clicked, this, [this] { OnFill(); });
  connect(copy_, &QPushButton::clicked, this, [this] { OnCopy(); });
  connect(clear_, &QPushButton::clicked, this, [this] { OnClear(); });
  connect(save_, &QPushButton::clicked, this, [this] { OnSave(); });

  // Every column in view at the first size, the scroll bar of a long table
  // included.
  const QMargins margins = layout->contentsMargins();
  resize(std::max(fontMetrics().averageCharWidth() * 110, tableWidth + margins.left() + margins.right()),
         fontMetrics().height() * 28);
}

bool StatesWindow::eventFilter(QObject* watched, QEvent* event) {
  // The cell is told after the view's own focus event, which comes after
  // this one; on Qt 6.5 and later the program's accessibility layer tells a
  // widget's focus from a posted call, hence a call posted from a posted one.
  if (watched == view_ && event->type() == QEvent::FocusIn)
    QMetaObject::invokeMethod(
        this,
        [this] {
          QMetaObject::invokeMethod(
              this, [this] { TellCurrentCell(); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
  return QDialog::eventFilter(watched, event);
}

// The view tells assistive technology of its current cell while it takes the
// focus, and of itself only after that: a screen reader is then left on the
// table as a whole, so that it reads the next cell as a new row rather than
// as the next column with its header. Telling the cell again puts it there.
void StatesWindow::TellCurrentCell() {
  const QModelIndex current = view_->currentIndex();
  if (!QAccessible::isActive() || !view_->hasFocus() || !current.isValid()) return;
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view_);
  if (table == nullptr || table->tableInterface() == nullptr) return;
  QAccessibleInterface* cell = table->tableInterface()->cellAt(current.row(), current.column());
  if (cell == nullptr) return;
  QAccessibleEvent focus(view_, QAccessible::Focus);
  focus.setChild(table->indexOfChild(cell));
  QAccessible::updateAccessibility(&focus);
}

void StatesWindow::ShowUnits() {
  const QSignalBlocker blockTemperature(temperatureUnit_);
  const QSignalBlocker blockPressure(pressureUnit_);
  temperatureUnit_->setCurrentText(model_->TemperatureUnit());
  pressureUnit_->setCurrentText(model_->PressureUnit());
}

void StatesWindow::OnUnitChosen() { model_->SetUnits(temperatureUnit_->currentText(), pressureUnit_->currentText()); }

void StatesWindow::OnFill() {
  if (fillDialog_ == nullptr) {
    fillDialog_ = new FillDialog(model_, this);
    connect(fillDialog_, &QDialog::accepted, this, [this] {
      const QModelIndex first = model_->index(fillDialog_->FirstAddedRow(), 0);
      if (first.isValid()) view_->scrollTo(first, QAbstractItemView::PositionAtTop);
    });
  }
  fillDialog_->Prepare();
  fillDialog_->open();
}

std::vector<int> StatesWindow::RowsToCopy() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : view_->selectionModel()->selection())
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  if (rows.empty()) {
    rows.resize(static_cast<std::size_t>(model_->rowCount()));
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
  }
  return rows;
}

void StatesWindow::OnCopy() {
  const std::vector<int> rows = RowsToCopy();
  const BusyCursor busy(static_cast<int>(rows.size()));
  QGuiApplication::clipboard()->setMimeData(TableMimeData(model_->Rows(rows)));
}

void StatesWindow::OnClear() { model_->Clear(); }

void StatesWindow::OnSave() {
  const QString chosen = AskSaveFileName(this, QStringLiteral("Сохранить таблицу"), folder_.Start(),
                                         QStringLiteral("состояния.csv"), {QStringLiteral("CSV (*.csv)")});
  if (chosen.isEmpty()) return;
  const QString path = CsvFileName(chosen);
  // The file dialog asked about the name as typed, not with the suffix added.
  if (path != chosen && QFileInfo::exists(path) &&
      QMessageBox::question(this, QStringLiteral("Сохранить таблицу"),
                            QStringLiteral("Файл «%1» уже есть. Заменить его?").arg(QDir::toNativeSeparators(path))) !=
          QMessageBox::Yes)
    return;
  QString why;
  const BusyCursor busy(model_->rowCount());
  if (!SaveCsv(*model_, path, &why)) {
    ShowSaveFault(path, why);
    return;
  }
  folder_.Succeeded(path);
}

void StatesWindow::ShowSaveFault(const QString& path, const QString& why) {
  auto* box = new QMessageBox(
      QMessageBox::Warning, QStringLiteral("Сохранить таблицу"),
      QStringLiteral("Не удалось сохранить таблицу в файл «%1»: %2.").arg(QDir::toNativeSeparators(path), why),
      QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}
