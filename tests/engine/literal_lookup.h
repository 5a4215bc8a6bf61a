#pragma once

// The lookup and its rounding written out step by step, row by row, with no
// shortcut: the reference the engine's faster search and rounding must agree
// with bit for bit.
#include <cmath>

#include "engine/lookup.h"
#include "engine/saturation_table.h"

inline double LiteralRoundHalfDown(double x) {
  const double fl = std::floor(x);
  if (x - fl <= 0.5) return fl;
  return std::ceil(x);
}

inline double LiteralRoundTo(double x, int n) {
  const double scale = std::pow(10.0, n);
  return LiteralRoundHalfDown(x * scale) / scale;
}

inline double LiteralLookup(double x, int keyColumn, int valueColumn, int digits) {
  int i = 0;
  for (;;) {
    const double ki = SaturationTable[i].Column(keyColumn);
    const double vi = SaturationTable[i].Column(valueColumn);
    if (x == ki) return vi;
    const double kn = SaturationTable[i + 1].Column(keyColumn);
    const double vn = SaturationTable[i + 1].Column(valueColumn);
    if (ki < x && x <= kn) {
      const double difference = vn - vi;
      const double offset = x - ki;
      const double product = difference * offset;
      const double scaled = product / (kn - ki);
      return LiteralRoundTo(vi + scaled, digits);
    }
    ++i;
    if (i == kSaturationRowCount - 1) return NO_VALUE;
  }
}
