/*
 * Keeps a table of saturation states, each computed from one variable's value in its own unit and
 * shown in the table's unit for each variable. AddCalculation and Fill append to rows_ and then
 * Publish the new rows to views in one insert, so rowCount (shown_) equals rows_.size() except
 * between those two steps. SetUnits changes the table's units and recomputes every row from its
 * stored input. Export goes through Rows and AllRows, which format each cell only as it is
 * written, and through WriteCsv, which streams every row in chunks.
 */
#include "states/states_model.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "engine/units.h"

namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A variable's value in the table's unit, as the calculation window shows it
// after its unit list changes.
double Reexpress(Variable variable, double value, std::string_view from, std::string_view to) {
  // Any variable other than Pressure is treated as a temperature.
  return variable == Variable::Pressure ? ReexpressPressure(value, from, to) : ReexpressTemperature(value, from, to);
}

}  // namespace

namespace {

// 2 << 20 is 2,097,152 bytes (2 MiB), the alignment and rounding unit for large row blocks.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Blocks of at least two such pages (4 MiB) take the aligned path; smaller ones use plain operator
// new.
bool InHugePages(std::size_t bytes) { return bytes >= 2 * kHugePage; }

}  // namespace

// The size is rounded up to whole pages because aligned_alloc needs a multiple of the alignment. A
// 5 MiB request becomes 3 pages, 6 MiB. A failure throws bad_alloc, as operator new would.
void* StatesModel::AllocateRows(std::size_t bytes) {
  if (!InHugePages(bytes)) return ::operator new(bytes);
  const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, size);
  if (p == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(p, size, MADV_HUGEPAGE);  // a hint: without it the pages are small
#endif
  return p;
}

// Must be given the same byte count as AllocateRows so it picks the matching release: std::free
// for aligned blocks, operator delete otherwise.
void StatesModel::FreeRows(void* p, std::size_t bytes) {
  if (InHugePages(bytes))
    std::free(p);
  else
    ::operator delete(p);
}

StatesModel::StatesModel(QObject* parent) : QAbstractTableModel(parent) {}

// Views see only the published rows, not rows still being appended.
int StatesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int StatesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : COLUMN_COUNT; }

QVariant StatesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= COLUMN_COUNT) return {};
  switch (role) {
    case Qt::DisplayRole:
      return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
      // Numbers are right-aligned so their digits line up down a column.
      return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    default:
      return {};
  }
}

// Row numbers and non-display roles fall back to the base class.
QVariant StatesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < COLUMN_COUNT)
    return Headers().at(section);
  return QAbstractTableModel::headerData(section, orientation, role);
}

// The first two headers carry the current table units, which is why SetUnits emits
// headerDataChanged.
QStringList StatesModel::Headers() const {
  return {QStringLiteral("t, ") + TemperatureUnit(),
          QStringLiteral("p, ") + PressureUnit(),
          QStringLiteral("h', кДж/кг"),
          QStringLiteral("h'', кДж/кг"),
          QStringLiteral("s', кДж/(кг*K)"),
          QStringLiteral("s'', кДж/(кг*K)")};
}

// The default branch covers the last column and any other number.
double StatesModel::Cell(const SaturationState& state, int column) {
  switch (column) {
    case COLUMN_TEMPERATURE:
      return state.temperature;
    case COLUMN_PRESSURE:
      return state.pressure;
    case COLUMN_H_WATER:
      return state.hWater;
    case COLUMN_H_STEAM:
      return state.hSteam;
    case COLUMN_S_WATER:
      return state.sWater;
    default:
      return state.sSteam;
  }
}

// The cell text is the formatted number, converted from Latin-1.
QString StatesModel::CellText(int row, int column) const {
  return QString::fromLatin1(FormatShown(Cell(rows_.at(static_cast<std::size_t>(row)).state, column)));
}

// A unit is only found among its own variable's units, so a pressure unit looked up as a
// temperature gives nullopt.
std::optional<StatesModel::Unit> StatesModel::FindUnit(std::string_view text, Variable variable) {
  static constexpr std::array<Unit, 2> temperature{Unit::Celsius, Unit::Kelvin};
  static constexpr std::array<Unit, 3> pressure{Unit::Pascal, Unit::Kilopascal, Unit::Megapascal};
  if (variable == Variable::Temperature) {
    for (Unit unit : temperature)
      if (UnitEquals(text, UnitText(unit))) return unit;
  } else {
    for (Unit unit : pressure)
      if (UnitEquals(text, UnitText(unit))) return unit;
  }
  return std::nullopt;
}

std::string_view StatesModel::UnitText(Unit unit) {
  switch (unit) {
    case Unit::Celsius:
      return UNIT_CELSIUS;
    case Unit::Kelvin:
      return UNIT_KELVIN;
    case Unit::Pascal:
      return UNIT_PASCAL;
    case Unit::Kilopascal:
      return UNIT_KILOPASCAL;
    case Unit::Megapascal:
      return UNIT_MEGAPASCAL;
  }
  return {};
}

QString StatesModel::TemperatureUnit() const { return FromUtf8(UnitText(temperatureUnit_)); }

QString StatesModel::PressureUnit() const { return FromUtf8(UnitText(pressureUnit_)); }

// The input is first re-expressed in the table's unit and computed there. If that fails, the state
// is computed in the input's own unit, and only the input variable's column is overwritten with
// the re-expressed value. Nullopt means both attempts failed.
std::optional<SaturationState> StatesModel::StateOf(Variable variable, double value, Unit unit) const {
  const std::string_view tableTemperature = UnitText(temperatureUnit_);
  const std::string_view tablePressure = UnitText(pressureUnit_);
  const bool byPressure = variable == Variable::Pressure;
  const double shown = Reexpress(variable, value, UnitText(unit), byPressure ? tablePressure : tableTemperature);
  if (auto state = CalculateState(variable, shown, tableTemperature, tablePressure)) return state;
  // An input at an end of the range can fall a rounding outside it once
  // re-expressed (374.12 °С is 647.27 K, which is 374.12000000000006 °С): its
  // row keeps the input's own state and shows the re-expressed value.
  auto own = CalculateState(variable, value, byPressure ? tableTemperature : UnitText(unit),
                            byPressure ? UnitText(unit) : tablePressure);
  if (!own) return std::nullopt;
  (byPressure ? own->pressure : own->temperature) = shown;
  return own;
}

// The row keeps the value and unit as given, not the re-expressed value, so a later unit change
// recomputes from the original input.
bool StatesModel::AddCalculation(Variable variable, double value, std::string_view unit) {
  const std::optional<Unit> given = FindUnit(unit, variable);
  if (!given || rows_.size() >= static_cast<std::size_t>(kMaxRows)) return false;
  const std::optional<SaturationState> state = StateOf(variable, value, *given);
  if (!state) return false;
  rows_.push_back({value, variable, *given, *state});
  Publish();
  return true;
}

// A row whose state can no longer be computed keeps its previous state. The signals are left to
// the caller.
void StatesModel::Recalculate() {
  for (Row& row : rows_)
    if (auto state = StateOf(row.variable, row.value, row.unit)) row.state = *state;
}

// Returns false, changing nothing, if either text is not a unit of its variable. When the units
// are unchanged it returns true without recomputing or signalling.
bool StatesModel::SetUnits(const QString& temperatureUnit, const QString& pressureUnit) {
  const std::optional<Unit> t = FindUnit(temperatureUnit.toStdString(), Variable::Temperature);
  const std::optional<Unit> p = FindUnit(pressureUnit.toStdString(), Variable::Pressure);
  if (!t || !p) return false;
  if (*t == temperatureUnit_ && *p == pressureUnit_) return true;
  temperatureUnit_ = *t;
  pressureUnit_ = *p;
  Recalculate();
  emit headerDataChanged(Qt::Horizontal, 0, COLUMN_COUNT - 1);
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, COLUMN_COUNT - 1), {Qt::DisplayRole});
  emit UnitsChanged();
  return true;
}

// Errors from MakeSeries pass through unchanged.
std::optional<SeriesError> StatesModel::Fill(const SeriesRequest& request) {
  auto series = MakeSeries(request);
  if (auto* fault = std::get_if<SeriesError>(&series)) return *fault;
  const auto& values = std::get<std::vector<double>>(series);
  const bool byStep = request.by == SeriesBy::Step;
  // Subtracting from kMaxRows, rather than adding to rows_.size(), cannot wrap, because no path
  // lets rows_ exceed kMaxRows. With 10 rows present, at most kMaxRows − 10 values fit. The fault
  // points at whichever field set the size.
  if (values.size() > static_cast<std::size_t>(kMaxRows) - rows_.size())
    return SeriesFault(byStep ? SeriesField::Step : SeriesField::Count,
                       "в таблице может быть не больше " + std::to_string(kMaxRows) + " строк, в ней уже " +
                           std::to_string(rows_.size()) + ".");
  // MakeSeries has checked the unit against the variable.
  const Unit unit = *FindUnit(request.unit, request.variable);
  // The table takes the request's unit for the filled variable, so the series shows as typed.
  // Existing rows are recomputed first.
  if (request.variable == Variable::Pressure)
    SetUnits(TemperatureUnit(), FromUtf8(UnitText(unit)));
  else
    SetUnits(FromUtf8(UnitText(unit)), PressureUnit());

  // Each row is written once, in place: at a million rows the time goes into
  // touching fresh memory, not into the states. The new rows are shown once
  // they are all there.
  rows_.reserve(rows_.size() + values.size());
  // Values with no state are skipped, so fewer rows than values may be added.
  for (double value : values)
    if (auto state = StateOf(request.variable, value, unit)) rows_.push_back({value, request.variable, unit, *state});
  // All the new rows reach views in one insertion rather than one per value.
  Publish();
  return std::nullopt;
}

// Announces the rows from shown_ to the end. With shown_ at 5 and 16 stored rows, rows 5 to 15 are
// inserted. Nothing happens when no rows are new.
void StatesModel::Publish() {
  const int total = static_cast<int>(rows_.size());
  if (total == shown_) return;
  beginInsertRows({}, shown_, total - 1);
  shown_ = total;
  endInsertRows();
}

// shrink_to_fit hands back the storage of a large table. A model reset avoids announcing the
// removal row by row.
void StatesModel::Clear() {
  if (rows_.empty()) return;
  beginResetModel();
  rows_.clear();
  rows_.shrink_to_fit();
  shown_ = 0;
  endResetModel();
}

// Drops out-of-range rows, sorts the rest and removes duplicates. With 10 rows, {7, 2, 2, 99}
// becomes {2, 7}. The returned writer reads rows_ through this, so the model must outlive it and
// keep those rows.
ExportRows StatesModel::Rows(const std::vector<int>& rows) const {
  std::vector<int> sorted;
  sorted.reserve(rows.size());
  for (int row : rows)
    if (row >= 0 && row < rowCount()) sorted.push_back(row);
  // A selection comes in order already; sorting then costs one pass.
  if (!std::is_sorted(sorted.begin(), sorted.end())) std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  const std::size_t count = sorted.size();
  // Each cell is made as the text is written: a million rows are never held
  // as strings.
  return {Headers(), count, 32,
          [this, sorted = std::move(sorted)](std::size_t i, char* out, char separator, char** ends) {
            // Each cell is followed by the separator, the last one included. ends records where
            // each cell's text stops, before its separator.
            const SaturationState& state = rows_[static_cast<std::size_t>(sorted[i])].state;
            for (int column = 0; column < COLUMN_COUNT; ++column) {
              out = WriteShown(out, Cell(state, column));
              ends[column] = out;
              *out++ = separator;
            }
            return out;
          }};
}

// Invalid indexes and those of other models are dropped. A row selected in several columns repeats
// here and is merged by Rows.
ExportRows StatesModel::Rows(const QModelIndexList& indexes) const {
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(indexes.size()));
  for (const QModelIndex& index : indexes)
    if (index.isValid() && index.model() == this) rows.push_back(index.row());
  return Rows(rows);
}

ExportRows StatesModel::AllRows() const {
  std::vector<int> rows(static_cast<std::size_t>(rowCount()));
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
  return Rows(rows);
}

namespace {

// A CSV field: quoted, with quotes doubled (the headers hold commas).
QByteArray CsvField(const QString& text) {
  // Inside quotes a header's comma is literal; a quote is doubled, so a"b becomes "a""b".
  QByteArray field = text.toUtf8();
  field.replace('"', "\"\"");
  return '"' + field + '"';
}

}  // namespace

// Writes every stored row and returns false at the first short write. An empty table yields only
// the header line.
bool StatesModel::WriteCsv(QIODevice& device) const {
  QByteArray header;
  const QStringList headers = Headers();
  for (qsizetype i = 0; i < headers.size(); ++i) {
    if (i > 0) header += ',';
    header += CsvField(headers.at(i));
  }
  header += '\n';
  if (device.write(header) != header.size()) return false;

  // Written a megabyte at a time; a number takes at most 22 characters and its comma.
  constexpr qsizetype kChunk = 1 << 20;
  constexpr qsizetype kLineMax = qsizetype{COLUMN_COUNT} * 32;
  // The buffer holds a megabyte plus one line's worst case, so a line begun below the flush mark
  // always fits.
  QByteArray buffer(kChunk + kLineMax, Qt::Uninitialized);
  char* const begin = buffer.data();
  char* out = begin;
  for (const Row& row : rows_) {
    for (int column = 0; column < COLUMN_COUNT; ++column) {
      if (column > 0) *out++ = ',';
      out = WriteShown(out, Cell(row.state, column));
    }
    *out++ = '\n';
    if (out - begin >= kChunk) {
      if (device.write(begin, out - begin) != out - begin) return false;
      out = begin;
    }
  }
  // The remainder below a megabyte is written last; the test on the left skips an empty write.
  return out == begin || device.write(begin, out - begin) == out - begin;
}
