/*
 * Builds a form that collects a series request and hands it to the model's Fill: the variable, its
 * unit, the two ends, either a step or a point count, and linear or logarithmic spacing. The
 * constructor lays out and wires the widgets. Prepare, which the states window calls before each
 * opening of the reused dialog, refreshes the unit list from the model and puts the cursor in the
 * first end. accept parses the fields in order and stops at the first bad one with a warning that
 * returns focus to that field. Only when Fill reports no error does it record where the new rows
 * begin and close.
 */
#include "states/fill_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "engine/units.h"
#include "states/states_model.h"

namespace {

// The length is passed explicitly because a string_view need not end in a null character.
QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The same name labels a field's edit for accessibility and opens its fault messages.
QString FieldName(SeriesField field) { return FromUtf8(SeriesFieldName(field)); }

// Wide enough for the whole title in the title bar: Qt cannot know the
// decoration's font, so the title font (bold, as title bars mostly draw it),
// with an ellipsis more, and room for the window manager's icon, close button
// and margins, about a title-bar height each.
int TitleWidth(const QString& title) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  const QFontMetrics metrics(font);
  // Each of the four allowances is a line height plus 6 px; with a 16 px title font that adds 88
  // px to the width of the title and ellipsis.
  return metrics.horizontalAdvance(title + QStringLiteral("…")) + 4 * (metrics.height() + 6);
}

// The edits have no validator; their text is parsed only when OK is pressed, by Number.
QLineEdit* NumberEdit(QWidget* parent, SeriesField field) {
  auto* edit = new QLineEdit(parent);
  edit->setAccessibleName(FieldName(field));
  return edit;
}

}  // namespace

FillDialog::FillDialog(StatesModel* model, QWidget* parent)
    : QDialog(parent),
      model_(model),
      temperature_(new QRadioButton(QStringLiteral("&Температура"), this)),
      pressure_(new QRadioButton(QStringLiteral("Да&вление"), this)),
      unit_(new QComboBox(this)),
      from_(NumberEdit(this, SeriesField::From)),
      to_(NumberEdit(this, SeriesField::To)),
      byStep_(new QRadioButton(QStringLiteral("&Шаг:"), this)),
      step_(NumberEdit(this, SeriesField::Step)),
      byCount_(new QRadioButton(QStringLiteral("&Число точек:"), this)),
      count_(NumberEdit(this, SeriesField::Count)),
      linear_(new QRadioButton(QStringLiteral("&Линейная"), this)),
      logarithmic_(new QRadioButton(QStringLiteral("Лога&рифмическая"), this)) {
  setWindowTitle(QStringLiteral("Заполнить таблицу"));

  auto* variableBox = new QGroupBox(QStringLiteral("Переменная"), this);
  auto* variableLayout = new QHBoxLayout(variableBox);
  variableLayout->addWidget(temperature_);
  variableLayout->addWidget(pressure_);
  // Temperature is checked before the toggled connection exists, so the unit list is filled by the
  // explicit FillUnits call below.
  temperature_->setChecked(true);

  auto* ends = new QFormLayout;
  unit_->setAccessibleName(QStringLiteral("Единица"));
  auto* unitLabel = new QLabel(QStringLiteral("&Единица:"), this);
  unitLabel->setBuddy(unit_);
  ends->addRow(unitLabel, unit_);
  auto* fromLabel = new QLabel(QStringLiteral("&От:"), this);
  fromLabel->setBuddy(from_);
  ends->addRow(fromLabel, from_);
  auto* toLabel = new QLabel(QStringLiteral("&До:"), this);
  toLabel->setBuddy(to_);
  ends->addRow(toLabel, to_);

  auto* sizeBox = new QGroupBox(QStringLiteral("Размер ряда"), this);
  auto* sizeLayout = new QGridLayout(sizeBox);
  sizeLayout->addWidget(byStep_, 0, 0);
  sizeLayout->addWidget(step_, 0, 1);
  sizeLayout->addWidget(byCount_, 1, 0);
  sizeLayout->addWidget(count_, 1, 1);
  // Sizing by count is the default, starting at 11 points; the step edit stays disabled until its
  // radio is chosen.
  byCount_->setChecked(true);
  count_->setText(QStringLiteral("11"));
  step_->setToolTip(QStringLiteral("При логарифмической шкале шаг — множитель, больше 1."));

  auto* spacingBox = new QGroupBox(FieldName(SeriesField::Spacing), this);
  auto* spacingLayout = new QHBoxLayout(spacingBox);
  spacingLayout->addWidget(linear_);
  spacingLayout->addWidget(logarithmic_);
  linear_->setChecked(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  connect(buttons, &QDialogButtonBox::accepted, this, &FillDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &FillDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(variableBox);
  layout->addLayout(ends);
  layout->addWidget(sizeBox);
  layout->addWidget(spacingBox);
  layout->addWidget(buttons);
  // A dialog: a title and a close button, no minimise or maximise (nor a
  // size of its own to maximise to: fixed at its layout's).
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // With a fixed size constraint the dialog takes exactly its layout's size hint. The spacer makes
  // that hint at least as wide as the title, less the margins the layout adds back.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addItem(
      new QSpacerItem(TitleWidth(windowTitle()) - layout->contentsMargins().left() - layout->contentsMargins().right(),
                      0, QSizePolicy::Minimum, QSizePolicy::Minimum));

  // Tab follows the visual order from top to bottom, radios and edits alternating in the size box.
  setTabOrder(temperature_, pressure_);
  setTabOrder(pressure_, unit_);
  setTabOrder(unit_, from_);
  setTabOrder(from_, to_);
  setTabOrder(to_, byStep_);
  setTabOrder(byStep_, step_);
  setTabOrder(step_, byCount_);
  setTabOrder(byCount_, count_);
  setTabOrder(count_, linear_);
  setTabOrder(linear_, logarithmic_);

  // Each pair of radios shares a group box, so the pair is mutually exclusive. Toggling one
  // toggles the other, and one connection per pair sees every change.
  connect(temperature_, &QRadioButton::toggled, this, [this] { FillUnits(); });
  connect(byStep_, &QRadioButton::toggled, this, [this] { UpdateSizeFields(); });
  // The radios were set before these connections, so the unit list and the enabled edits are
  // synchronised once here by hand.
  FillUnits();
  UpdateSizeFields();
}

Variable FillDialog::ChosenVariable() const {
  return pressure_->isChecked() ? Variable::Pressure : Variable::Temperature;
}

// clear() drops the old list. setCurrentText then picks the model's unit, which comes from the
// same unit constants, so it matches an item.
void FillDialog::FillUnits() {
  unit_->clear();
  if (ChosenVariable() == Variable::Temperature) {
    unit_->addItems({FromUtf8(UNIT_CELSIUS), FromUtf8(UNIT_KELVIN)});
    unit_->setCurrentText(model_->TemperatureUnit());
  } else {
    unit_->addItems({FromUtf8(UNIT_PASCAL), FromUtf8(UNIT_KILOPASCAL), FromUtf8(UNIT_MEGAPASCAL)});
    unit_->setCurrentText(model_->PressureUnit());
  }
}

void FillDialog::UpdateSizeFields() {
  step_->setEnabled(byStep_->isChecked());
  count_->setEnabled(byCount_->isChecked());
}

// The table's units can change between openings, and the reused dialog keeps its old text, so the
// selected From text is replaced by whatever is typed next.
void FillDialog::Prepare() {
  FillUnits();
  from_->setFocus();
  from_->selectAll();
}

// Maps the field named in a model fault to the widget that takes the focus. For Spacing that is
// whichever radio is checked.
QWidget* FillDialog::FieldWidget(SeriesField field) const {
  switch (field) {
    case SeriesField::From:
      return from_;
    case SeriesField::To:
      return to_;
    case SeriesField::Step:
      return step_;
    case SeriesField::Count:
      return count_;
    case SeriesField::Spacing:
      return logarithmic_->isChecked() ? logarithmic_ : linear_;
  }
  return from_;
}

void FillDialog::ShowFault(const QString& message, QWidget* field) {
  // The box is window-modal and ends on its own; the faulty field takes the
  // focus back, its text selected for retyping.
  auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  const auto focusField = [field] {
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
  };
  // Focusing before open makes the field the dialog's focus widget. The finished connection, with
  // the field as its context, refocuses the field once the box closes.
  focusField();
  connect(box, &QMessageBox::finished, field, focusField);
  box->open();
}

// On failure the fault is already shown, so callers only need to return.
std::optional<double> FillDialog::Number(QLineEdit* edit, SeriesField field) {
  std::optional<double> value = ParseNumber(edit->text().toStdString());
  if (!value) ShowFault(QStringLiteral("Поле «%1»: введите число.").arg(FieldName(field)), edit);
  return value;
}

// Overriding accept keeps the dialog open on any fault. Only the first faulty field, in the order
// From, To, then Step or Count, is reported.
void FillDialog::accept() {
  SeriesRequest request;
  request.variable = ChosenVariable();
  request.unit = unit_->currentText().toStdString();
  request.spacing = logarithmic_->isChecked() ? Spacing::Logarithmic : Spacing::Linear;
  request.by = byStep_->isChecked() ? SeriesBy::Step : SeriesBy::Count;

  const std::optional<double> from = Number(from_, SeriesField::From);
  if (!from) return;
  request.from = *from;
  const std::optional<double> to = Number(to_, SeriesField::To);
  if (!to) return;
  request.to = *to;
  if (request.by == SeriesBy::Step) {
    const std::optional<double> step = Number(step_, SeriesField::Step);
    if (!step) return;
    request.step = *step;
  } else {
    const std::optional<double> count = Number(count_, SeriesField::Count);
    if (!count) return;
    if (*count != std::floor(*count)) {
      ShowFault(QStringLiteral("Поле «%1»: введите целое число.").arg(FieldName(SeriesField::Count)), count_);
      return;
    }
    // Beyond what an int64 holds the engine still names the admissible counts.
    constexpr double kLimit = 9e18;
    // 9e18 is below the int64 maximum of about 9.22e18, so the cast only sees values it can hold.
    // Typing 1e19 gives the maximum and -1e19 the minimum, which the engine then rejects with its
    // own message.
    request.count = *count > kLimit    ? std::numeric_limits<std::int64_t>::max()
                    : *count < -kLimit ? std::numeric_limits<std::int64_t>::min()
                                       : static_cast<std::int64_t>(*count);
  }

  // New rows are appended, so the row count before Fill is the index of the first new one. With 5
  // rows present, FirstAddedRow becomes 5, and the window scrolls that row to the top.
  const int before = model_->rowCount();
  // A model fault keeps the dialog open and sends focus to the field the fault names.
  if (const std::optional<SeriesError> fault = model_->Fill(request)) {
    ShowFault(QString::fromStdString(fault->message), FieldWidget(fault->field));
    return;
  }
  firstAdded_ = before;
  QDialog::accept();
}
