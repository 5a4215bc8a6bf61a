#pragma once

#include <functional>
#include <string>
#include <string_view>

// On-screen units and the admissible input range. Unit strings are UTF-8 and
// compare byte by byte with only the Latin letters A to Z folded, so "k" equals
// "K" while the Cyrillic letters must match exactly.

inline constexpr std::string_view UNIT_CELSIUS = "\xC2\xB0\xD0\xA1";             // "°С", Cyrillic Es
inline constexpr std::string_view UNIT_KELVIN = "K";                             // Latin K
inline constexpr std::string_view UNIT_PASCAL = "\xD0\x9F\xD0\xB0";              // "Па"
inline constexpr std::string_view UNIT_KILOPASCAL = "\xD0\xBA\xD0\x9F\xD0\xB0";  // "кПа"
inline constexpr std::string_view UNIT_MEGAPASCAL = "\xD0\x9C\xD0\x9F\xD0\xB0";  // "МПа"

bool UnitEquals(std::string_view a, std::string_view b) noexcept;

// Value in the unit -> pascals / degrees Celsius, and back; NO_VALUE for an unknown unit.
double ToPascal(double value, std::string_view unit) noexcept;
double FromPascal(double value, std::string_view unit) noexcept;
double ToCelsius(double value, std::string_view unit) noexcept;
double FromCelsius(double value, std::string_view unit) noexcept;

// Strips the trailing zeros of a formatted number, then a trailing decimal point
// ("610.800000" -> "610.8", "0.000" -> "0"). A text without a decimal point has
// no fractional zeros and is returned unchanged.
std::string TrimZeros(std::string text);

// Receives the range message of a failed check; the caller decides how to show it.
using RangeReporter = std::function<void(const std::string& message)>;

// True when the value, converted from its unit, lies within the table's pressure
// (temperature) range, bounds included. Otherwise hands the message naming the
// range in the chosen unit to report and returns false; a NaN and an unknown
// unit are out of range.
bool CheckPressureRange(double value, std::string_view unit, const RangeReporter& report);
bool CheckTemperatureRange(double value, std::string_view unit, const RangeReporter& report);
