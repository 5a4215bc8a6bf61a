#include "engine/lookup.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "engine/saturation_table.h"

namespace {

// Below 2^51 in magnitude, adding and taking away 1.5 * 2^52 rounds x to the
// nearest whole number, ties to even (the default rounding mode, which the
// program never changes), with no error in either step; x minus
// that is then exact, and a tie that went up is taken one down. A zero takes
// the sign of x, as floor and ceil give it. This is floor-or-ceil by the
// fraction (below) without the branch on the fraction, which no predictor
// can guess.
inline double NearestHalfDown(double x) {
  constexpr double kShift = 0x1.8p52;
  if (std::fabs(x) < 0x1p51) {
    const double nearest = (x + kShift) - kShift;
    const double tieUp = x - nearest == -0.5 ? 1.0 : 0.0;
    return std::copysign(nearest - tieUp, x);
  }
  // Whole numbers, halves near 2^51, infinities and NaN.
  const double fl = std::floor(x);
  if (x - fl <= 0.5) return fl;
  return std::ceil(x);
}

// 10^n for the n where it is a double exactly (5^22 < 2^53). pow is accurate
// to well under one unit in the last place, so for these n it returns the same
// exact double; everywhere else we still ask pow.
constexpr double kExactPowersOfTen[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
constexpr int kExactPowerCount = static_cast<int>(std::size(kExactPowersOfTen));

inline double Round(double x, int n) {
  const double s = n >= 0 && n < kExactPowerCount ? kExactPowersOfTen[n] : std::pow(10.0, n);
  const double m = x * s;
  return NearestHalfDown(m) / s;
}

using Column = double SaturationRow::*;

// Column positions as member pointers, so a lookup reads a row's field directly.
constexpr Column kColumnMembers[COLUMN_COUNT] = {
    &SaturationRow::p,      &SaturationRow::t,      &SaturationRow::vWater, &SaturationRow::vSteam,
    &SaturationRow::hWater, &SaturationRow::hSteam, &SaturationRow::sWater, &SaturationRow::sSteam,
};

// The value at x in the interval from row lo to row hi, each step rounded to
// double in exactly this order (no contraction), then rounded to digits.
inline double Interpolate(double x, const SaturationRow& lo, const SaturationRow& hi, Column key, Column value,
                          int digits) {
  const double k0 = lo.*key;
  const double k1 = hi.*key;
  const double v0 = lo.*value;
  const double v1 = hi.*value;
  const double dv = v1 - v0;
  const double dx = x - k0;
  const double product = dv * dx;
  const double span = k1 - k0;
  const double quotient = product / span;
  return Round(v0 + quotient, digits);
}

// The intervals are (k[i], k[i+1]], open below and closed above; only the
// first key is tested for equality (by the caller), every later key is the
// closed end of the interval before it. The program's key columns, pressure
// and temperature, strictly rise, so bisection finds the first upper key that
// reaches x, the only interval that can hold it; a NaN reaches none. Returns
// the upper row of the interval, or null.
template <Column Key>
const SaturationRow* UpperRowOf(double x) {
  // A calculation looks up its five values at one key, one after the other;
  // the search for the first serves the other four. Kept per thread, so the
  // lookups still need no lock.
  struct Found {
    std::uint64_t x;
    const SaturationRow* upper;
  };
  static thread_local Found last{0, nullptr};
  const auto bits = std::bit_cast<std::uint64_t>(x);
  if (last.upper != nullptr && last.x == bits) return last.upper;

  const SaturationRow* upper = SaturationTable + 1;
  for (int count = kSaturationRowCount - 1; count > 0;) {
    const int half = count / 2;
    const SaturationRow* middle = upper + half;
    if (!(x <= middle->*Key)) {
      upper = middle + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  if (upper == SaturationTable + kSaturationRowCount) return nullptr;  // above the last key, or NaN
  if (!(upper[-1].*Key < x)) return nullptr;                           // below the first key
  last = {bits, upper};
  return upper;
}

template <Column Key>
inline double LookupByKey(double x, Column value, int digits) {
  const SaturationRow& first = SaturationTable[0];
  if (x == first.*Key) return first.*value;
  const SaturationRow* upper = UpperRowOf<Key>(x);
  if (upper == nullptr) return NO_VALUE;
  return Interpolate(x, upper[-1], *upper, Key, value, digits);
}

// Any other column as the key: a plain scan, which gives what it always gave
// for columns that do not rise through the whole table (v'', h'', s' and s'').
double LookupByScan(double x, Column key, Column value, int digits) {
  const SaturationRow& first = SaturationTable[0];
  if (x == first.*key) return first.*value;
  // Stride over blocks of intervals that all end below x before stepping row by row.
  constexpr int kBlock = 8;
  int i = 0;
  while (i + kBlock < kSaturationRowCount && !(x <= SaturationTable[i + kBlock].*key)) i += kBlock;
  for (; i + 1 < kSaturationRowCount; ++i) {
    const SaturationRow& lo = SaturationTable[i];
    const SaturationRow& hi = SaturationTable[i + 1];
    if (!(x <= hi.*key)) continue;
    if (!(lo.*key < x)) break;  // below the first key
    return Interpolate(x, lo, hi, key, value, digits);
  }
  return NO_VALUE;
}

}  // namespace

double RoundHalfDown(double x) { return NearestHalfDown(x); }

double RoundTo(double x, int n) { return Round(x, n); }

double LookupProperty(double x, int keyColumn, int valueColumn, int digits) {
  if (keyColumn < 0 || keyColumn >= COLUMN_COUNT || valueColumn < 0 || valueColumn >= COLUMN_COUNT) return NO_VALUE;
  const Column value = kColumnMembers[valueColumn];
  switch (keyColumn) {
    case COLUMN_P:
      return LookupByKey<&SaturationRow::p>(x, value, digits);
    case COLUMN_T:
      return LookupByKey<&SaturationRow::t>(x, value, digits);
    default:
      return LookupByScan(x, kColumnMembers[keyColumn], value, digits);
  }
}

double HWaterByPressure(double p) { return LookupByKey<&SaturationRow::p>(p, &SaturationRow::hWater, 3); }
double HSteamByPressure(double p) { return LookupByKey<&SaturationRow::p>(p, &SaturationRow::hSteam, 3); }
double HWaterByTemperature(double t) { return LookupByKey<&SaturationRow::t>(t, &SaturationRow::hWater, 3); }
double HSteamByTemperature(double t) { return LookupByKey<&SaturationRow::t>(t, &SaturationRow::hSteam, 3); }
double PressureByTemperature(double t) { return LookupByKey<&SaturationRow::t>(t, &SaturationRow::p, 3); }
double TemperatureByPressure(double p) { return LookupByKey<&SaturationRow::p>(p, &SaturationRow::t, 3); }
double SWaterByPressure(double p) { return LookupByKey<&SaturationRow::p>(p, &SaturationRow::sWater, 4); }
double SSteamByPressure(double p) { return LookupByKey<&SaturationRow::p>(p, &SaturationRow::sSteam, 4); }
double SWaterByTemperature(double t) { return LookupByKey<&SaturationRow::t>(t, &SaturationRow::sWater, 4); }
double SSteamByTemperature(double t) { return LookupByKey<&SaturationRow::t>(t, &SaturationRow::sSteam, 4); }
