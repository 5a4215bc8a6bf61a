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

namespace {

// Column positions as member pointers, so the scan reads a row's field directly.
constexpr double SaturationRow::*kColumnMembers[COLUMN_COUNT] = {
    &SaturationRow::p,      &SaturationRow::t,      &SaturationRow::vWater, &SaturationRow::vSteam,
    &SaturationRow::hWater, &SaturationRow::hSteam, &SaturationRow::sWater, &SaturationRow::sSteam,
};

}  // namespace

double LookupProperty(double x, int keyColumn, int valueColumn, int digits) {
  if (keyColumn < 0 || keyColumn >= COLUMN_COUNT || valueColumn < 0 || valueColumn >= COLUMN_COUNT) return NO_VALUE;
  const auto key = kColumnMembers[keyColumn];
  const auto value = kColumnMembers[valueColumn];
  // A plain scan from the first row over the intervals (k[i], k[i+1]], open
  // below and closed above; only the first key is tested for equality, every
  // later key is the closed end of the interval before it. Keys strictly rise,
  // so the first interval whose upper key reaches x is the only one that can
  // hold it; a NaN reaches none.
  const SaturationRow& first = SaturationTable[0];
  if (x == first.*key) return first.*value;
  // Stride over blocks of intervals that all end below x before stepping row
  // by row; with rising keys this finds the same interval in fewer steps.
  constexpr int kBlock = 8;
  int i = 0;
  while (i + kBlock < kSaturationRowCount && !(x <= SaturationTable[i + kBlock].*key)) i += kBlock;
  for (; i + 1 < kSaturationRowCount; ++i) {
    const SaturationRow& lo = SaturationTable[i];
    const SaturationRow& hi = SaturationTable[i + 1];
    if (!(x <= hi.*key)) continue;
    const double k0 = lo.*key;
    if (!(k0 < x)) break;  // below the first key
    const double k1 = hi.*key;
    const double v0 = lo.*value;
    const double v1 = hi.*value;
    // Each step rounded to double in exactly this order (no contraction).
    const double dv = v1 - v0;
    const double dx = x - k0;
    const double product = dv * dx;
    const double span = k1 - k0;
    const double quotient = product / span;
    return RoundTo(v0 + quotient, digits);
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
