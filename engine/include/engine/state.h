#pragma once

// One calculation as the calculation window makes it: the independent value in
// its unit gives the partner value and h', h'', s', s''. The table of states,
// the diagram and the command-line program all take their numbers from here,
// so each shows exactly what the window shows for the same input.

#include <optional>
#include <string>
#include <string_view>

#include "engine/units.h"

enum class Variable { Temperature, Pressure };

// A state in the units it was asked in: temperature in temperatureUnit,
// pressure in pressureUnit, enthalpies in kJ/kg, entropies in kJ/(kg·K).
struct SaturationState {
  double temperature = 0;
  double pressure = 0;
  double hWater = 0;
  double hSteam = 0;
  double sWater = 0;
  double sSteam = 0;
};

// The state at value (of variable, in that variable's unit). The independent
// value is kept as given; the partner is converted into its unit. Outside the
// table's range, or for an unknown unit, report gets the range message and
// there is no state.
std::optional<SaturationState> CalculateState(Variable variable, double value, std::string_view temperatureUnit,
                                              std::string_view pressureUnit, const RangeReporter& report = {});

// A value re-expressed in another unit of its quantity, as the calculation
// window does when its unit list changes: a pressure converted through
// pascals, a temperature through degrees Celsius and rounded to 3 decimals.
// NO_VALUE for an unknown unit.
double ReexpressPressure(double value, std::string_view from, std::string_view to);
double ReexpressTemperature(double value, std::string_view from, std::string_view to);

// The text a number has in the window: "%.15g" with "." whatever the locale,
// a negative zero as "0".
std::string FormatShown(double value);
// The same text written at out (room for 32 characters), its end returned:
// for a million numbers at a time, in a fraction of FormatShown's time.
char* WriteShown(char* out, double value);

// The decimal number a user typed: blanks around it are skipped, the rest is
// one decimal number with "." as the point (optional sign and exponent; no
// hexadecimal, inf or nan); nothing for anything else or a value too large
// for a double.
std::optional<double> ParseNumber(std::string_view text);
// The number's own text as ParseNumber reads it: blanks around it skipped, a
// leading "+" dropped; nothing for a text of blanks or a second sign.
std::optional<std::string_view> NumberText(std::string_view text);
