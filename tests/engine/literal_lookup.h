#pragma once

// The lookup written out step by step, row by row, with no shortcut: the
// reference the engine's faster scan must agree with bit for bit.
#include "engine/lookup.h"
#include "engine/saturation_table.h"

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
      return RoundTo(vi + scaled, digits);
    }
    ++i;
    if (i == kSaturationRowCount - 1) return NO_VALUE;
  }
}
