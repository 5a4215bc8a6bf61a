#pragma once

// Property lookups on the saturation table: linear interpolation between two
// rows, then rounding to a fixed number of decimals with exact halves going down.

// Result of a conversion or lookup that has no value (unknown unit, key outside
// the table). No stored or interpolated property equals it.
inline constexpr double NO_VALUE = -1.0;

// Nearest whole number; an exact half goes toward minus infinity (2.5 -> 2, -2.5 -> -3).
double RoundHalfDown(double x);

// x reduced to n decimals with RoundHalfDown; the tie is decided on the double x * 10^n.
double RoundTo(double x, int n);

// Value of valueColumn at key x of keyColumn, interpolated and rounded to digits
// decimals; NO_VALUE outside the table (and for a column position outside 0..7).
double LookupProperty(double x, int keyColumn, int valueColumn, int digits);

double HWaterByPressure(double pressurePa);
double HSteamByPressure(double pressurePa);
double HWaterByTemperature(double temperatureC);
double HSteamByTemperature(double temperatureC);
double PressureByTemperature(double temperatureC);
double TemperatureByPressure(double pressurePa);
double SWaterByPressure(double pressurePa);
double SSteamByPressure(double pressurePa);
double SWaterByTemperature(double temperatureC);
double SSteamByTemperature(double temperatureC);
