// Drives every public engine function with arbitrary doubles and unit bytes and
// checks what must hold for any input: no crash or undefined behaviour (the
// sanitizers watch), lookups give NO_VALUE or a value within the column's
// range, and a value the range checks accept always gets all its properties.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../engine/literal_lookup.h"
#include "engine/lookup.h"
#include "engine/saturation_table.h"
#include "engine/units.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// Each column's least and greatest value, found once rather than for every input.
struct ColumnRange {
  double min, max;
};
const std::array<ColumnRange, COLUMN_COUNT>& ColumnRanges() {
  static const std::array<ColumnRange, COLUMN_COUNT> ranges = [] {
    std::array<ColumnRange, COLUMN_COUNT> found;
    for (int column = 0; column < COLUMN_COUNT; ++column) {
      found[column] = {SaturationTable[0].Column(column), SaturationTable[0].Column(column)};
      for (const SaturationRow& row : SaturationTable) {
        found[column].min = std::min(found[column].min, row.Column(column));
        found[column].max = std::max(found[column].max, row.Column(column));
      }
    }
    return found;
  }();
  return ranges;
}
double ColumnMin(int column) { return ColumnRanges()[column].min; }
double ColumnMax(int column) { return ColumnRanges()[column].max; }

// Either no value, or a value the column can hold.
void RequireResult(double result, int keyColumn, int valueColumn, double key) {
  const bool inTable =
      key >= SaturationTable[0].Column(keyColumn) && key <= SaturationTable[kSaturationRowCount - 1].Column(keyColumn);
  if (!inTable) {
    Require(result == NO_VALUE, "a key outside the table gives NO_VALUE");
    return;
  }
  Require(result != NO_VALUE, "a key inside the table gives a value");
  Require(result >= ColumnMin(valueColumn) && result <= ColumnMax(valueColumn), "result within the column's range");
}

// Which unit a string names, found by spelling the accepted forms out rather
// than by folding: only "K" has a Latin letter to fold.
enum class Unit { None, Pascal, Kilopascal, Megapascal, Celsius, Kelvin };
Unit Classify(std::string_view unit) {
  if (unit == UNIT_PASCAL) return Unit::Pascal;
  if (unit == UNIT_KILOPASCAL) return Unit::Kilopascal;
  if (unit == UNIT_MEGAPASCAL) return Unit::Megapascal;
  if (unit == UNIT_CELSIUS) return Unit::Celsius;
  if (unit == "K" || unit == "k") return Unit::Kelvin;
  return Unit::None;
}

bool SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

double PickDouble(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:  // any bit pattern: NaNs, infinities, subnormals, negative zero
      return in.ConsumeFloatingPoint<double>();
    case 1:  // somewhere on the table's pressure range
      return in.ConsumeFloatingPointInRange(600.0, 22200000.0);
    case 2:  // somewhere on the temperature range, in °C or K
      return in.ConsumeFloatingPointInRange(-1.0, 650.0);
    default: {  // a stored key or a few steps of the last bit away from it
      const SaturationRow& row = SaturationTable[in.ConsumeIntegralInRange(0, kSaturationRowCount - 1)];
      double x = in.ConsumeBool() ? row.p : row.t;
      for (int steps = in.ConsumeIntegralInRange(-3, 3); steps != 0; steps += steps > 0 ? -1 : 1)
        x = std::nextafter(x, steps > 0 ? INFINITY : -INFINITY);
      return x;
    }
  }
}

void CheckRounding(double x, int n) {
  const double r = RoundHalfDown(x);
  Require(SameDouble(r, LiteralRoundHalfDown(x)) && std::signbit(r) == std::signbit(LiteralRoundHalfDown(x)),
          "RoundHalfDown agrees with the step-by-step rounding");
  if (std::isnan(x)) {
    Require(std::isnan(r), "RoundHalfDown keeps NaN");
  } else if (std::isinf(x)) {
    Require(r == x, "RoundHalfDown keeps infinities");
  } else {
    Require(r == std::floor(r), "RoundHalfDown gives a whole number");
    Require(x - r > -0.5 && x - r <= 0.5, "RoundHalfDown is nearest, halves down");
  }
  const double rounded = RoundTo(x, n);
  const double literal = LiteralRoundTo(x, n);
  Require(SameDouble(rounded, literal) && std::signbit(rounded) == std::signbit(literal),
          "RoundTo agrees with the step-by-step rounding");
  if (std::isfinite(x) && n >= 0 && n <= 8 && std::fabs(x) < 1e6) {
    const double unit = std::pow(10.0, -n);
    // Ties are decided on the double product x * 10^n, so a value a few
    // units in the last place beyond a half may still go down.
    const double slack = 4 * std::fabs(std::nextafter(x, INFINITY) - x);
    Require(std::fabs(rounded - x) <= unit * 0.5 * (1 + 1e-9) + slack, "RoundTo moves by at most half a unit");
  }
}

void CheckLookups(double x, int anyColumn, int anyDigits) {
  struct Named {
    double (*function)(double);
    int key, value;
  };
  static const Named named[] = {
      {HWaterByPressure, COLUMN_P, COLUMN_H_WATER},    {HSteamByPressure, COLUMN_P, COLUMN_H_STEAM},
      {SWaterByPressure, COLUMN_P, COLUMN_S_WATER},    {SSteamByPressure, COLUMN_P, COLUMN_S_STEAM},
      {TemperatureByPressure, COLUMN_P, COLUMN_T},     {HWaterByTemperature, COLUMN_T, COLUMN_H_WATER},
      {HSteamByTemperature, COLUMN_T, COLUMN_H_STEAM}, {SWaterByTemperature, COLUMN_T, COLUMN_S_WATER},
      {SSteamByTemperature, COLUMN_T, COLUMN_S_STEAM}, {PressureByTemperature, COLUMN_T, COLUMN_P},
  };
  for (const Named& lookup : named) RequireResult(lookup.function(x), lookup.key, lookup.value, x);

  // The general lookup with any column positions and decimals must not misbehave.
  const double general = LookupProperty(x, anyColumn % 10 - 1, anyColumn / 10 % 10 - 1, anyDigits);
  const bool validColumns = anyColumn % 10 - 1 >= 0 && anyColumn % 10 - 1 < COLUMN_COUNT &&
                            anyColumn / 10 % 10 - 1 >= 0 && anyColumn / 10 % 10 - 1 < COLUMN_COUNT;
  if (!validColumns) {
    Require(general == NO_VALUE, "a column outside the row gives NO_VALUE");
    return;
  }
  const double literal = LiteralLookup(x, anyColumn % 10 - 1, anyColumn / 10 % 10 - 1, anyDigits);
  Require(SameDouble(general, literal) && std::signbit(general) == std::signbit(literal),
          "the scan agrees with the step-by-step algorithm");
}

void CheckUnits(double value, const std::string& unit) {
  const Unit kind = Classify(unit);
  const double toPa = ToPascal(value, unit);
  const double fromPa = FromPascal(value, unit);
  const double toC = ToCelsius(value, unit);
  const double fromC = FromCelsius(value, unit);
  switch (kind) {
    case Unit::Pascal:
      Require(SameDouble(toPa, value) && SameDouble(fromPa, value), "Па converts 1:1");
      break;
    case Unit::Kilopascal:
      Require(SameDouble(toPa, value * 1000.0) && SameDouble(fromPa, value * 0.001), "кПа converts by 1000");
      break;
    case Unit::Megapascal:
      Require(SameDouble(toPa, value * 1000000.0) && SameDouble(fromPa, value * 0.000001), "МПа converts by 10^6");
      break;
    default:
      Require(toPa == NO_VALUE && fromPa == NO_VALUE, "no pressure unit, no value");
      break;
  }
  switch (kind) {
    case Unit::Celsius:
      Require(SameDouble(toC, value) && SameDouble(fromC, value), "°С converts 1:1");
      break;
    case Unit::Kelvin:
      Require(SameDouble(toC, value - 273.15) && SameDouble(fromC, value + 273.15), "K converts by 273.15");
      break;
    default:
      Require(toC == NO_VALUE && fromC == NO_VALUE, "no temperature unit, no value");
      break;
  }

  int reports = 0;
  const RangeReporter count = [&reports](const std::string& message) {
    ++reports;
    Require(message.rfind("Значение ", 0) == 0 && message.back() == '!', "a range message is the program's text");
  };
  const bool pressureOk = CheckPressureRange(value, unit, count);
  Require(reports == (pressureOk ? 0 : 1), "the pressure check reports exactly when it fails");
  if (pressureOk) {
    Require(toPa >= 610.8 && toPa <= 22115000.0, "an accepted pressure lies in the table");
    const double p = toPa;
    for (double v :
         {HWaterByPressure(p), HSteamByPressure(p), SWaterByPressure(p), SSteamByPressure(p), TemperatureByPressure(p)})
      Require(v != NO_VALUE, "an accepted pressure gets every property");
  }
  reports = 0;
  const bool temperatureOk = CheckTemperatureRange(value, unit, count);
  Require(reports == (temperatureOk ? 0 : 1), "the temperature check reports exactly when it fails");
  if (temperatureOk) {
    const double t = toC;
    for (double v : {HWaterByTemperature(t), HSteamByTemperature(t), SWaterByTemperature(t), SSteamByTemperature(t),
                     PressureByTemperature(t)})
      Require(v != NO_VALUE, "an accepted temperature gets every property");
  }
}

void CheckTrimZeros(const std::string& text) {
  const std::string trimmed = TrimZeros(text);
  Require(text.compare(0, trimmed.size(), trimmed) == 0, "TrimZeros only removes from the end");
  const std::string removed = text.substr(trimmed.size());
  if (text.find('.') == std::string::npos) {
    Require(removed.empty(), "a text without a decimal point is kept whole");
    return;
  }
  // Zeros come off first, then at most one decimal point before them.
  const std::size_t point = removed.empty() || removed[0] != '.' ? 0 : 1;
  Require(removed.find_first_not_of('0', point) == std::string::npos &&
              (trimmed.empty() || trimmed.back() != '0' || point == 1),
          "TrimZeros removes at most one point and then only zeros");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const double x = PickDouble(in);
  const int column = in.ConsumeIntegralInRange(0, 99);
  const int digits = in.ConsumeIntegralInRange(-400, 400);
  const std::string unit = in.ConsumeRandomLengthString(12);
  const std::string text = in.ConsumeRemainingBytesAsString();

  CheckRounding(x, digits);
  CheckRounding(x, digits % 9);
  CheckLookups(x, column, digits);
  CheckUnits(x, unit);
  // The real unit strings, too, so the accepted paths are taken often.
  static const std::string_view units[] = {UNIT_PASCAL, UNIT_KILOPASCAL, UNIT_MEGAPASCAL, UNIT_CELSIUS, UNIT_KELVIN};
  CheckUnits(x, std::string(units[static_cast<unsigned>(column) % 5]));
  CheckTrimZeros(text);
  return 0;
}
