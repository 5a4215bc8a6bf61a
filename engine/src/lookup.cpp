#include "engine/lookup.h"

#include <cmath>

#include "engine/saturation_table.h"

double RoundHalfDown(double x) {
  const double fl = std::floor(x);
  const double f = x - fl;
  if (f <= 0.5) return fl;
  return std::ceil(x);
}

double RoundTo(double x, int n) {
  const double s = std::pow(10.0, n);
  const double m = x * s;
  return RoundHalfDown(m) / s;
}

double LookupProperty(double x, int keyColumn, int valueColumn, int digits) {
  if (keyColumn < 0 || keyColumn >= COLUMN_COUNT || valueColumn < 0 || valueColumn >= COLUMN_COUNT)
    return NO_VALUE;
  // A plain scan from the first row: the table is small, and the order of the
  // tests (exact, then the interval open below and closed above) is what fixes
  // which row answers for a key equal to a stored one.
  for (int i = 0; i + 1 < kSaturationRowCount; ++i) {
    const SaturationRow& lo = SaturationTable[i];
    const SaturationRow& hi = SaturationTable[i + 1];
    const double k0 = lo.Column(keyColumn);
    const double k1 = hi.Column(keyColumn);
    const double v0 = lo.Column(valueColumn);
    const double v1 = hi.Column(valueColumn);
    if (x == k0) return v0;
    if (k0 < x && x <= k1) {
      // Each step rounded to double in exactly this order (no contraction).
      const double dv = v1 - v0;
      const double dx = x - k0;
      const double product = dv * dx;
      const double span = k1 - k0;
      const double quotient = product / span;
      return RoundTo(v0 + quotient, digits);
    }
  }
  return NO_VALUE;
}

double HWaterByPressure(double p) { return LookupProperty(p, COLUMN_P, COLUMN_H_WATER, 3); }
double HSteamByPressure(double p) { return LookupProperty(p, COLUMN_P, COLUMN_H_STEAM, 3); }
double HWaterByTemperature(double t) { return LookupProperty(t, COLUMN_T, COLUMN_H_WATER, 3); }
double HSteamByTemperature(double t) { return LookupProperty(t, COLUMN_T, COLUMN_H_STEAM, 3); }
double PressureByTemperature(double t) { return LookupProperty(t, COLUMN_T, COLUMN_P, 3); }
double TemperatureByPressure(double p) { return LookupProperty(p, COLUMN_P, COLUMN_T, 3); }
double SWaterByPressure(double p) { return LookupProperty(p, COLUMN_P, COLUMN_S_WATER, 4); }
double SSteamByPressure(double p) { return LookupProperty(p, COLUMN_P, COLUMN_S_STEAM, 4); }
double SWaterByTemperature(double t) { return LookupProperty(t, COLUMN_T, COLUMN_S_WATER, 4); }
double SSteamByTemperature(double t) { return LookupProperty(t, COLUMN_T, COLUMN_S_STEAM, 4); }
