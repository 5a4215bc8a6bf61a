#include "engine/state.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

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

namespace {

// Exact powers of ten: every one up to 10^22 is a double.
constexpr std::array<double, 9> kPowersOfTen = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// The decimal m / 10^d, 0 < m < 10^15, in fixed notation without trailing zeros.
char* WriteDecimal(std::uint64_t m, std::size_t d, char* out) {
  while (d > 0 && m % 10 == 0) {
    m /= 10;
    --d;
  }
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), m).ptr;
  const auto length = static_cast<std::size_t>(end - digits.data());
  if (d == 0) return std::copy(digits.data(), end, out);
  if (length > d) {
    out = std::copy(digits.data(), end - d, out);
    *out++ = '.';
    return std::copy(end - d, end, out);
  }
  *out++ = '0';
  *out++ = '.';
  out = std::fill_n(out, d - length, '0');
  return std::copy(digits.data(), end, out);
}

// The quickest way, for what the table and the lookups give: a value that is
// the double nearest a decimal with at most 8 places and 15 digits. Let
// D = m / 10^d with 0 < m < 10^15 and x the double nearest D; x ==
// double(m) / 10^d proves that, the division being correctly rounded and both
// operands exact. "%.15g" rounds x to 15 significant digits, which gives D
// back (DBL_DIG is 15), in fixed notation when 1e-4 <= D < 1e15, without
// trailing zeros. nullptr when the value is not such a decimal.
char* WriteShortDecimal(char* out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-4 && magnitude < 1e15)) return nullptr;
  for (std::size_t d = 0; d < kPowersOfTen.size(); ++d) {
    const double power = kPowersOfTen[d];
    const double scaled = magnitude * power;
    if (!(scaled < 1e15)) break;
    // Only a candidate: the division below decides. A decimal with these
    // places lies within a few units in the last place of scaled, so the
    // others are passed over without dividing.
    auto m = static_cast<std::uint64_t>(scaled);
    if (scaled - static_cast<double>(m) >= 0.5) ++m;
    if (std::fabs(scaled - static_cast<double>(m)) > scaled * 1e-15) continue;
    if (static_cast<double>(m) / power == magnitude) {
      if (value < 0) *out++ = '-';
      return WriteDecimal(m, d, out);
    }
  }
  return nullptr;
}

}  // namespace

// First the short decimals (above). Otherwise: the shortest digits that
// read back as the value (to_chars without a precision, a quick algorithm)
// are "%.15g"'s digits whenever there are at most 15 of them: the nearest
// 15-digit decimal to the value is then that one, as the value lies within
// half a unit in its last place of it, far less than half the step between
// 15-digit decimals. What remains is "%g"'s layout: fixed from 1e-4 to below
// 1e15, otherwise an exponent of at least two digits. More digits: "%.15g"
// itself.
char* WriteShown(char* out, double value) {
  if (char* end = WriteShortDecimal(out, value)) return end;
  if (value == 0.0) {
    *out = '0';
    return out + 1;
  }
  // Below the normal range a unit in the last place is no longer that small.
  if (!std::isnormal(value)) return std::to_chars(out, out + 32, value, std::chars_format::general, 15).ptr;
  std::array<char, 32> text{};
  const char* const end =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific).ptr;
  const char* p = text.data();
  const bool negative = *p == '-';
  if (negative) ++p;
  std::array<char, 24> digits{};
  std::size_t count = 0;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits[count++] = *p;
  ++p;
  if (*p == '+') ++p;
  int exponent = 0;
  std::from_chars(p, end, exponent);
  if (count > 15) return std::to_chars(out, out + 32, value, std::chars_format::general, 15).ptr;

  if (negative) *out++ = '-';
  const auto n = static_cast<int>(count);
  if (exponent < -4 || exponent >= 15) {
    *out++ = digits[0];
    if (n > 1) {
      *out++ = '.';
      out = std::copy(digits.data() + 1, digits.data() + n, out);
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) *out++ = '0';
    return std::to_chars(out, out + 4, magnitude).ptr;
  }
  if (exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, -exponent - 1, '0');
    return std::copy(digits.data(), digits.data() + n, out);
  }
  for (int i = 0; i <= exponent; ++i) *out++ = i < n ? digits[static_cast<std::size_t>(i)] : '0';
  if (n > exponent + 1) {
    *out++ = '.';
    out = std::copy(digits.data() + exponent + 1, digits.data() + n, out);
  }
  return out;
}

std::optional<std::string_view> NumberText(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  // from_chars takes no leading "+"; a second sign after it is still refused.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  }
  return text;
}

std::optional<double> ParseNumber(std::string_view text) {
  const std::optional<std::string_view> trimmed = NumberText(text);
  if (!trimmed) return std::nullopt;
  const std::string_view number = *trimmed;
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  if (result.ec != std::errc{} || result.ptr != number.data() + number.size()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;  // "inf", "nan", or too large
  return value;
}
