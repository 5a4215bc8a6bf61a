#include "engine/state.h"

#include <array>
#include <charconv>
#include <cmath>

#include "engine/lookup.h"

// The same steps, in the same order, as the calculation window's: the
// independent value is checked and converted, the five lookups follow, and
// the partner is converted into its unit last.
std::optional<SaturationState> CalculateState(Variable variable, double value, std::string_view temperatureUnit,
                                              std::string_view pressureUnit, const RangeReporter& report) {
  SaturationState s;
  if (variable == Variable::Pressure) {
    if (!CheckPressureRange(value, pressureUnit, report)) return std::nullopt;
    const double p = ToPascal(value, pressureUnit);
    s.hWater = HWaterByPressure(p);
    s.hSteam = HSteamByPressure(p);
    s.sWater = SWaterByPressure(p);
    s.sSteam = SSteamByPressure(p);
    s.pressure = value;
    s.temperature = FromCelsius(TemperatureByPressure(p), temperatureUnit);
  } else {
    if (!CheckTemperatureRange(value, temperatureUnit, report)) return std::nullopt;
    const double t = ToCelsius(value, temperatureUnit);
    s.hWater = HWaterByTemperature(t);
    s.hSteam = HSteamByTemperature(t);
    s.sWater = SWaterByTemperature(t);
    s.sSteam = SSteamByTemperature(t);
    s.temperature = value;
    s.pressure = FromPascal(PressureByTemperature(t), pressureUnit);
  }
  // An unknown partner unit has no value to show.
  if (s.temperature == NO_VALUE || s.pressure == NO_VALUE) {
    if (report) report("Неизвестная единица измерения.");
    return std::nullopt;
  }
  return s;
}

// Within one unit nothing changes: the window changes nothing unless its unit does.
double ReexpressPressure(double value, std::string_view from, std::string_view to) {
  if (UnitEquals(from, to) && ToPascal(value, from) != NO_VALUE) return value;
  const double pascals = ToPascal(value, from);
  if (pascals == NO_VALUE) return NO_VALUE;
  return FromPascal(pascals, to);
}

double ReexpressTemperature(double value, std::string_view from, std::string_view to) {
  if (UnitEquals(from, to) && ToCelsius(value, from) != NO_VALUE) return value;
  const double celsius = ToCelsius(value, from);
  if (celsius == NO_VALUE) return NO_VALUE;
  const double converted = FromCelsius(celsius, to);
  if (converted == NO_VALUE) return NO_VALUE;
  return RoundTo(converted, 3);
}

std::string FormatShown(double value) {
  if (value == 0.0) value = 0.0;  // no "-0"
  std::array<char, 64> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 15);
  return {buffer.data(), result.ptr};
}

std::optional<double> ParseNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(" \t");
  std::string_view number = text.substr(first, last - first + 1);
  // from_chars takes no leading "+"; a second sign after it is still refused.
  if (number.front() == '+') {
    number.remove_prefix(1);
    if (number.empty() || number.front() == '-' || number.front() == '+') return std::nullopt;
  }
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  if (result.ec != std::errc{} || result.ptr != number.data() + number.size()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;  // "inf", "nan", or too large
  return value;
}
