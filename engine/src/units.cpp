#include "engine/units.h"

#include <array>
#include <charconv>
#include <initializer_list>

#include "engine/lookup.h"
#include "engine/saturation_table.h"

namespace {

constexpr double kCelsiusOffset = 273.15;

// The texts are the program's own; "%s" marks where the two bounds go.
constexpr std::string_view kPressureMessage = "Значение давления должно находится в пределах от %s до %s!";
constexpr std::string_view kTemperatureMessage = "Значение температуры должно находится в пределах от %s до %s!";

constexpr char FoldLatin(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// "%.*f" of a finite value, independent of the process locale.
std::string FormatFixed(double value, int decimals) {
  std::array<char, 64> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  return std::string(buffer.data(), result.ptr);
}

// Fills the two "%s" of a message with the bound texts, in order.
std::string RangeMessage(std::string_view format, const std::string& lower, const std::string& upper) {
  std::string message;
  std::size_t from = 0;
  for (const std::string* bound : {&lower, &upper}) {
    const std::size_t at = format.find("%s", from);
    message.append(format.substr(from, at - from)).append(*bound);
    from = at + 2;
  }
  return message.append(format.substr(from));
}

}  // namespace

bool UnitEquals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldLatin(a[i]) != FoldLatin(b[i])) return false;
  return true;
}

double ToPascal(double value, std::string_view unit) noexcept {
  if (UnitEquals(unit, UNIT_PASCAL)) return value;
  if (UnitEquals(unit, UNIT_KILOPASCAL)) return value * 1000.0;
  if (UnitEquals(unit, UNIT_MEGAPASCAL)) return value * 1000000.0;
  return NO_VALUE;
}

double FromPascal(double value, std::string_view unit) noexcept {
  if (UnitEquals(unit, UNIT_PASCAL)) return value;
  if (UnitEquals(unit, UNIT_KILOPASCAL)) return value * 0.001;
  if (UnitEquals(unit, UNIT_MEGAPASCAL)) return value * 0.000001;
  return NO_VALUE;
}

double ToCelsius(double value, std::string_view unit) noexcept {
  if (UnitEquals(unit, UNIT_KELVIN)) return value - kCelsiusOffset;
  if (UnitEquals(unit, UNIT_CELSIUS)) return value;
  return NO_VALUE;
}

double FromCelsius(double value, std::string_view unit) noexcept {
  if (UnitEquals(unit, UNIT_KELVIN)) return value + kCelsiusOffset;
  if (UnitEquals(unit, UNIT_CELSIUS)) return value;
  return NO_VALUE;
}

std::string TrimZeros(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

namespace {

// The admissible range of one quantity: its table bounds and, per unit, how a
// bound is expressed in that unit.
struct RangeUnit {
  std::string_view literal;
  double (*fromTable)(double);
};

bool CheckRange(double tableValue, double lowest, double highest, std::string_view unit,
                std::initializer_list<RangeUnit> units, int decimals, std::string_view format,
                const RangeReporter& report) {
  if (tableValue >= lowest && tableValue <= highest) return true;  // false for NaN as well
  std::string lower;
  std::string upper;
  for (const RangeUnit& candidate : units)
    if (UnitEquals(unit, candidate.literal)) {
      lower = TrimZeros(FormatFixed(candidate.fromTable(lowest), decimals)).append(candidate.literal);
      upper = TrimZeros(FormatFixed(candidate.fromTable(highest), decimals)).append(candidate.literal);
      break;
    }
  if (report) report(RangeMessage(format, lower, upper));
  return false;
}

}  // namespace

bool CheckPressureRange(double value, std::string_view unit, const RangeReporter& report) {
  return CheckRange(ToPascal(value, unit), SaturationTable[0].p, SaturationTable[kSaturationRowCount - 1].p, unit,
                    {{UNIT_PASCAL, [](double pa) { return pa; }},
                     {UNIT_KILOPASCAL, [](double pa) { return pa * 0.001; }},
                     {UNIT_MEGAPASCAL, [](double pa) { return pa * 0.000001; }}},
                    6, kPressureMessage, report);
}

bool CheckTemperatureRange(double value, std::string_view unit, const RangeReporter& report) {
  return CheckRange(ToCelsius(value, unit), SaturationTable[0].t, SaturationTable[kSaturationRowCount - 1].t, unit,
                    {{UNIT_KELVIN, [](double c) { return c + kCelsiusOffset; }},
                     {UNIT_CELSIUS, [](double c) { return c; }}},
                    3, kTemperatureMessage, report);
}
