#include "engine/lookup.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "engine/saturation_table.h"

double RoundHalfDown(double x) {
  const double fl = std::floor(x);
  // Both neighbours first, then a choice between them: whether the fraction
  // passes the half is a coin toss to the branch predictor.
  const double up = std::ceil(x);
  const double f = x - fl;
  const std::uint64_t takeFloor = 0 - static_cast<std::uint64_t>(f <= 0.5);
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(fl) & takeFloor) |
                               (std::bit_cast<std::uint64_t>(up) & ~takeFloor));
}

namespace {

// 10^n for the n where it is a double exactly (5^22 < 2^53). pow is accurate
// to well under one unit in the last place, so for these n it returns the same
// exact double; everywhere else RoundTo still asks pow.
constexpr double kExactPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
constexpr int kExactPowerCount = static_cast<int>(std::size(kExactPowersOfTen));

}  // namespace

double RoundTo(double x, int n) {
  const double s = n >= 0 && n < kExactPowerCount ? kExactPowersOfTen[n] : std::pow(10.0, n);
  const double m = x * s;
  return RoundHalfDown(m) / s;
}

namespace {

// Column positions as member pointers, so the search reads a row's field directly.
constexpr double SaturationRow::*kColumnMembers[COLUMN_COUNT] = {
    &SaturationRow::p,      &SaturationRow::t,      &SaturationRow::vWater, &SaturationRow::vSteam,
    &SaturationRow::hWater, &SaturationRow::hSteam, &SaturationRow::sWater, &SaturationRow::sSteam,
};

}  // namespace

double LookupProperty(double x, int keyColumn, int valueColumn, int digits) {
  if (keyColumn < 0 || keyColumn >= COLUMN_COUNT || valueColumn < 0 || valueColumn >= COLUMN_COUNT)
    return NO_VALUE;
  const auto key = kColumnMembers[keyColumn];
  const auto value = kColumnMembers[valueColumn];
  // The intervals are (k[i], k[i+1]], open below and closed above; only the
  // first key is tested for equality, every later key is the closed end of the
  // interval before it. Keys strictly rise, so bisection finds the first upper
  // key that reaches x; a NaN reaches none and falls off the end.
  const SaturationRow& first = SaturationTable[0];
  if (x == first.*key) return first.*value;
  const SaturationRow* upper = SaturationTable + 1;
  for (int count = kSaturationRowCount - 1; count > 0;) {
    const int half = count / 2;
    const SaturationRow* middle = upper + half;
    if (!(x <= middle->*key)) {
      upper = middle + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  if (upper == SaturationTable + kSaturationRowCount) return NO_VALUE;  // above the last key, or NaN
  const SaturationRow& lo = upper[-1];
  const SaturationRow& hi = *upper;
  const double k0 = lo.*key;
  if (!(k0 < x)) return NO_VALUE;  // below the first key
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
