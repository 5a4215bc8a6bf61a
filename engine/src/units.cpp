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

namespace {

constexpr bool HasLatinLetter(std::string_view text) noexcept {
  for (char c : text)
    if (FoldLatin(c) >= 'a' && FoldLatin(c) <= 'z') return true;
  return false;
}

// UnitEquals(unit, Literal) for one of our unit strings, written out for the
// compiler to do in a load or two. Folding changes only Latin letters, so a
// literal without one matches exactly its own bytes.
template <const std::string_view& Literal>
bool IsUnit(std::string_view unit) noexcept {
  if constexpr (HasLatinLetter(Literal)) {
    if (unit.size() != Literal.size()) return false;
    for (std::size_t i = 0; i < Literal.size(); ++i)
      if (FoldLatin(unit[i]) != FoldLatin(Literal[i])) return false;
    return true;
  } else {
    return unit == Literal;
  }
}

}  // namespace

double ToPascal(double value, std::string_view unit) noexcept {
  if (IsUnit<UNIT_PASCAL>(unit)) return value;
  if (IsUnit<UNIT_KILOPASCAL>(unit)) return value * 1000.0;
  if (IsUnit<UNIT_MEGAPASCAL>(unit)) return value * 1000000.0;
  return NO_VALUE;
}

double FromPascal(double value, std::string_view unit) noexcept {
  if (IsUnit<UNIT_PASCAL>(unit)) return value;
  if (IsUnit<UNIT_KILOPASCAL>(unit)) return value * 0.001;
  if (IsUnit<UNIT_MEGAPASCAL>(unit)) return value * 0.000001;
  return NO_VALUE;
}

double ToCelsius(double value, std::string_view unit) noexcept {
  if (IsUnit<UNIT_KELVIN>(unit)) return value - kCelsiusOffset;
  if (IsUnit<UNIT_CELSIUS>(unit)) return value;
  return NO_VALUE;
}

double FromCelsius(double value, std::string_view unit) noexcept {
  if (IsUnit<UNIT_KELVIN>(unit)) return value + kCelsiusOffset;
  if (IsUnit<UNIT_CELSIUS>(unit)) return value;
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

// Hands the message naming the range [lowest, highest] in the chosen unit to report.
void ReportRange(double lowest, double highest, std::string_view unit, std::initializer_list<RangeUnit> units,
                 int decimals, std::string_view format, const RangeReporter& report) {
  std::string lower;
  std::string upper;
  for (const RangeUnit& candidate : units)
    if (UnitEquals(unit, candidate.literal)) {
      lower = TrimZeros(FormatFixed(candidate.fromTable(lowest), decimals)).append(candidate.literal);
      upper = TrimZeros(FormatFixed(candidate.fromTable(highest), decimals)).append(candidate.literal);
      break;
    }
  if (report) report(RangeMessage(format, lower, upper));
}

}  // namespace

// A value in range returns before anything of the message is prepared.
bool CheckPressureRange(double value, std::string_view unit, const RangeReporter& report) {
  const double lowest = SaturationTable[0].p;
  const double highest = SaturationTable[kSaturationRowCount - 1].p;
  const double pascals = ToPascal(value, unit);
  if (pascals >= lowest && pascals <= highest) return true;  // false for NaN as well
  ReportRange(lowest, highest, unit,
              {{UNIT_PASCAL, [](double pa) { return pa; }},
               {UNIT_KILOPASCAL, [](double pa) { return pa * 0.001; }},
               {UNIT_MEGAPASCAL, [](double pa) { return pa * 0.000001; }}},
              6, kPressureMessage, report);
  return false;
}

bool CheckTemperatureRange(double value, std::string_view unit, const RangeReporter& report) {
  const double lowest = SaturationTable[0].t;
  const double highest = SaturationTable[kSaturationRowCount - 1].t;
  const double celsius = ToCelsius(value, unit);
  if (celsius >= lowest && celsius <= highest) return true;  // false for NaN as well
  ReportRange(lowest, highest, unit,
              {{UNIT_KELVIN, [](double c) { return c + kCelsiusOffset; }}, {UNIT_CELSIUS, [](double c) { return c; }}},
              3, kTemperatureMessage, report);
  return false;
}
