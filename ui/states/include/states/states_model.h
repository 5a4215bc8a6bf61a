#pragma once

// The rows of the table of states: each an input as the calculation window
// took it (variable, value, unit) and its state in the table's units, worked
// out when the row comes in or the units change, so that showing, copying and
// saving only format numbers.

#include <QAbstractTableModel>
#include <QModelIndexList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/series.h"
#include "engine/state.h"
#include "export/table_export.h"

class QIODevice;

class StatesModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column : int {
    COLUMN_TEMPERATURE,
    COLUMN_PRESSURE,
    COLUMN_H_WATER,
    COLUMN_H_STEAM,
    COLUMN_S_WATER,
    COLUMN_S_STEAM,
    COLUMN_COUNT,
  };

  // The most rows the table holds (some 64 bytes each).
  static constexpr int kMaxRows = 5000000;

  // Starts empty, in °С and Па.
  explicit StatesModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // One calculation of the calculation window: value of variable in unit.
  // False, and no row, for an unknown unit, a value outside the table, or a
  // full table.
  bool AddCalculation(Variable variable, double value, std::string_view unit);

  // The units the rows are shown in; every row is re-expressed and worked out
  // again. False, and nothing changes, for a unit that is not one of ours.
  bool SetUnits(const QString& temperatureUnit, const QString& pressureUnit);
  QString TemperatureUnit() const;
  QString PressureUnit() const;

  // Appends the series the request names; afterwards the table shows its
  // variable in the request's unit. On a fault nothing changes.
  std::optional<SeriesError> Fill(const SeriesRequest& request);

  void Clear();

  // The header texts, with units.
  QStringList Headers() const;
  // The cell as shown.
  QString CellText(int row, int column) const;

  // The rows (in the table's order, each once) with the header, for the
  // clipboard; valid while the model is unchanged.
  ExportRows Rows(const std::vector<int>& rows) const;
  ExportRows Rows(const QModelIndexList& indexes) const;
  ExportRows AllRows() const;

  // The header line and every row, comma-separated, UTF-8, numbers as shown.
  // False when the device refuses a write (its errorString says why).
  bool WriteCsv(QIODevice& device) const;

 signals:
  // The table's units changed (SetUnits or Fill).
  void UnitsChanged();

 private:
  // Our units, so a row keeps one byte for its unit rather than a string.
  enum class Unit : std::uint8_t { Celsius, Kelvin, Pascal, Kilopascal, Megapascal };

  struct Row {
    double value;  // as given
    Variable variable;
    Unit unit;
    SaturationState state;  // in the table's units
  };

  // A million rows are 64 MB written at once: in 2 MB pages where the system
  // offers them, the first writes fault some 30 times rather than 16,000,
  // which was most of a fill's time.
  template <class T>
  struct RowAllocator {
    using value_type = T;
    RowAllocator() = default;
    template <class U>
    explicit RowAllocator(const RowAllocator<U>& /*other*/) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateRows(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { FreeRows(p, n * sizeof(T)); }
    friend bool operator==(const RowAllocator&, const RowAllocator&) { return true; }
  };
  static void* AllocateRows(std::size_t bytes);
  static void FreeRows(void* p, std::size_t bytes);

  static std::optional<Unit> FindUnit(std::string_view text, Variable variable);
  static std::string_view UnitText(Unit unit);
  static double Cell(const SaturationState& state, int column);
  // The state of an input in the table's units.
  std::optional<SaturationState> StateOf(Variable variable, double value, Unit unit) const;
  void Recalculate();
  // Tells the views about the rows appended since the last time.
  void Publish();

  Unit temperatureUnit_ = Unit::Celsius;
  Unit pressureUnit_ = Unit::Pascal;
  // Rows past shown_ are being added and not yet announced to the views.
  std::vector<Row, RowAllocator<Row>> rows_;
  int shown_ = 0;
};
