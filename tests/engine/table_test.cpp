/*
 * Checks the stored saturation table against the rules it must keep. The pressure column is
 * rebuilt from its stepping rule and compared row by row. Chosen reference rows are compared field
 * by field, and every column is tested for strictly rising or falling runs. The printed decimals
 * are bounded, and each stored key is fed to the lookup functions, which must return the row's own
 * value exactly. All checks read rows through Row and fields through Column with the COLUMN_
 * constants.
 */
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "engine/lookup.h"
#include "engine/saturation_table.h"

namespace {

// Plain index into SaturationTable; callers keep i below kSaturationRowCount, up to 361 for the
// last row.
const SaturationRow& Row(int i) { return SaturationTable[i]; }

// The pressure grid rebuilt from its rule: single values, plain steps, and the
// stretches holding every multiple of a small step and of a large one.
std::vector<double> ExpectedGrid() {
  // Values are appended in rising pressure, so grid[i] lines up with row i; these three come
  // before any stepping rule.
  std::vector<double> grid{610.8, 1000, 1500};
  const auto step = [&](long from, long to, long by) {
    // The end is inclusive: step(7000, 9500, 500) yields 7000, 7500, …, 9500, six values.
    for (long p = from; p <= to; p += by) grid.push_back(static_cast<double>(p));
  };
  // Walks in steps of 100 and keeps values divisible by either step, so odd multiples of the large
  // step fall between the small ones: 2000, 2200, 2400, 2500, 2600, 2800, 3000, …
  const auto twoSteps = [&](long from, long to, long small, long large) {
    for (long p = from; p <= to; p += 100)
      if (p % small == 0 || p % large == 0) grid.push_back(static_cast<double>(p));
  };
  // Rows 3 to 32 hold 25 multiples of 200 plus the five odd multiples of 500 (2500 to 6500), so
  // 7000 below lands at row 33.
  twoSteps(2000, 6800, 200, 500);
  step(7000, 9500, 500);
  // The six values from 7000 to 9500 fill rows 33 to 38, so 10000 is row 39. The same counting
  // puts 100000 at row 79, 1000000 at 149, 3000000 at 189, 10000000 at 259 and 15000000 at 289.
  step(10000, 29000, 1000);
  step(30000, 48000, 2000);
  step(50000, 95000, 5000);
  step(100000, 490000, 10000);
  twoSteps(500000, 980000, 20000, 50000);
  step(1000000, 2950000, 50000);
  step(3000000, 9900000, 100000);
  twoSteps(10000000, 14800000, 200000, 500000);
  step(15000000, 22100000, 100000);
  // This last point lies off every step; as row 361 it makes 362 entries in all.
  grid.push_back(22115000);
  return grid;
}

// Pairs a table index with the whole row expected there; the index is where ExpectedGrid puts that
// pressure, for example 79 for 100000.
struct ReferenceRow {
  int index;
  SaturationRow row;
};

// The rows the table is calibrated against, exactly as they must be stored.
const ReferenceRow kReferenceRows[] = {
    {0, {610.8, 0.0, 0.001, 206.321, -0.04, 2501.0, -0.0002, 9.1565}},
    {1, {1000, 6.982, 0.0010001, 129.208, 29.33, 2513.8, 0.106, 8.9756}},
    {2, {1500, 13.034, 0.0010006, 87.982, 54.71, 2525.0, 0.1956, 8.8278}},
    {3, {2000, 17.511, 0.0010012, 67.006, 73.45, 2533.2, 0.2606, 8.7236}},
    {4, {2200, 19.029, 0.0010015, 61.229, 79.8, 2535.9, 0.2824, 8.6892}},
    {39, {10000, 45.83, 0.0010102, 14.676, 191.84, 2584.4, 0.6493, 8.1505}},
    {79, {100000, 99.63, 0.0010434, 1.6946, 417.51, 2675.7, 1.3027, 7.3608}},
    {80, {110000, 102.32, 0.0010455, 1.5501, 428.84, 2680.0, 1.333, 7.3288}},
    {149, {1000000, 179.88, 0.0011274, 0.1943, 762.6, 2777.0, 2.1382, 6.5847}},
    {186, {2850000, 231.01, 0.0012107, 0.07013, 995.0, 2801.8, 2.6195, 6.2032}},
    {187, {2900000, 231.96, 0.0012126, 0.06892, 999.5, 2801.8, 2.6283, 6.1964}},
    {188, {2950000, 232.91, 0.0012145, 0.06775, 1004.0, 2801.9, 2.637, 6.1898}},
    {189, {3000000, 233.84, 0.0012163, 0.06662, 1008.4, 2801.9, 2.6455, 6.1832}},
    {190, {3100000, 235.66, 0.00122, 0.06446, 1017.0, 2801.9, 2.6623, 6.1703}},
    {259, {10000000, 310.96, 0.0014526, 0.018, 1408.6, 2724.4, 3.3616, 5.6143}},
    {289, {15000000, 342.12, 0.001658, 0.01035, 1612.2, 2611.6, 3.6877, 5.3122}},
    {358, {21900000, 373.3, 0.002577, 0.003956, 1986.6, 2220.4, 4.2569, 4.6185}},
    {359, {22000000, 373.68, 0.002675, 0.003757, 2007.7, 2192.5, 4.2891, 4.5748}},
    {360, {22100000, 374.06, 0.002864, 0.003541, 2045.0, 2159.9, 4.5048, 4.5048}},
    {361, {22115000, 374.12, 0.003147, 0.003147, 2095.2, 2095.2, 4.4237, 4.4237}},
};

// Decimals of the shortest text that reads back as the same double.
int ShortestDecimals(double value) {
  std::array<char, 64> buffer{};
  // Fixed format with no precision argument writes the shortest digits that read back as the same
  // double, so 610.8 prints as "610.8" and not with trailing noise digits.
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed).ptr;
  const std::string text(buffer.data(), end);
  const auto dot = text.find('.');
  // An integral value has no dot: 22115000 gives 0 decimals, 610.8 gives 1.
  return dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}

}  // namespace

TEST(SaturationTable, PressureGridFollowsItsRule) {
  const std::vector<double> grid = ExpectedGrid();
  // ASSERT stops the test on a size mismatch, so grid[i] is never read past its end below.
  ASSERT_EQ(grid.size(), static_cast<std::size_t>(kSaturationRowCount));
  // Exact equality holds because both sides are the same literal integers or 610.8, 1000 and 1500.
  for (int i = 0; i < kSaturationRowCount; ++i) EXPECT_EQ(Row(i).p, grid[i]) << "row " << i;
}

// Goes column by column through Column(c), the same accessor the monotony and lookup tests use.
TEST(SaturationTable, ReferenceRowsAreStoredExactly) {
  for (const auto& [index, expected] : kReferenceRows)
    for (int c = 0; c < COLUMN_COUNT; ++c)
      EXPECT_EQ(Row(index).Column(c), expected.Column(c)) << "row " << index << " column " << c;
}

// Spot checks that the stepped grid lands where the reference rows say, for example 7000 at row 33
// after the first two-step stretch.
TEST(SaturationTable, LandmarksOfTheGrid) {
  EXPECT_EQ(Row(33).p, 7000);
  EXPECT_EQ(Row(79).p, 100000);
  EXPECT_EQ(Row(79).t, 99.63);
  EXPECT_EQ(Row(149).p, 1000000);
  EXPECT_EQ(Row(149).t, 179.88);
  EXPECT_EQ(Row(189).p, 3000000);
  EXPECT_EQ(Row(259).p, 10000000);
  EXPECT_EQ(Row(259).t, 310.96);
  EXPECT_EQ(Row(289).p, 15000000);
  EXPECT_EQ(Row(289).t, 342.12);
  EXPECT_EQ(Row(360).p, 22100000);
  EXPECT_EQ(Row(360).t, 374.06);
}

TEST(SaturationTable, MonotonyOfEveryColumn) {
  struct Rule {
    int column, first, last, direction;
  };
  // Pairs are checked from first up to last. s' stops at 360 because row 361 falls. h'' leaves out
  // rows 186 to 190, where it holds level and then peaks, and is checked as rising before that
  // stretch and falling after it.
  const Rule rules[] = {
      {COLUMN_P, 0, 361, +1},       {COLUMN_T, 0, 361, +1},       {COLUMN_V_WATER, 0, 361, +1},
      {COLUMN_V_STEAM, 0, 361, -1}, {COLUMN_H_WATER, 0, 361, +1}, {COLUMN_S_STEAM, 0, 361, -1},
      {COLUMN_S_WATER, 0, 360, +1}, {COLUMN_H_STEAM, 0, 186, +1}, {COLUMN_H_STEAM, 190, 361, -1},
  };
  for (const Rule& rule : rules)
    for (int i = rule.first; i < rule.last; ++i) {
      // Multiplying by direction turns both cases into one strict test: a falling pair with step
      // -0.1 and direction -1 gives 0.1 > 0, while an equal pair gives 0 and fails.
      const double step = Row(i + 1).Column(rule.column) - Row(i).Column(rule.column);
      EXPECT_GT(step * rule.direction, 0) << "column " << rule.column << " rows " << i << ", " << i + 1;
    }
}

TEST(SaturationTable, SteamEnthalpyPeakAndCriticalEnd) {
  // h'' holds 2801.8 twice, then its maximum 2801.9 in rows 188 to 190.
  EXPECT_EQ(Row(186).hSteam, Row(187).hSteam);
  for (int i = 188; i <= 190; ++i) EXPECT_EQ(Row(i).hSteam, 2801.9);
  // EXPECT_LE rather than LT, so 2801.9 is the maximum, reached only where the loop above allows
  // it.
  for (int i = 0; i < kSaturationRowCount; ++i) EXPECT_LE(Row(i).hSteam, 2801.9) << "row " << i;
  // s' falls into the critical row; in row 360 the two entropies meet.
  EXPECT_LT(Row(361).sWater, Row(360).sWater);
  EXPECT_EQ(Row(360).sWater, Row(360).sSteam);
  // The enthalpies still differ in row 360, unlike row 361, where both are 2095.2.
  EXPECT_NE(Row(360).hWater, Row(360).hSteam);
}

TEST(SaturationTable, ValuesCarryTheStatedPrecision) {
  for (int i = 0; i < kSaturationRowCount; ++i) {
    const SaturationRow& r = Row(i);
    // Bounds are upper limits: pressure may carry one decimal only in row 0 (610.8), so any later
    // pressure must be whole.
    EXPECT_LE(ShortestDecimals(r.p), i == 0 ? 1 : 0) << "row " << i;
    // Rows 1 to 20 may carry three temperature decimals, as in 6.982; all other rows two at most.
    EXPECT_LE(ShortestDecimals(r.t), (i >= 1 && i <= 20) ? 3 : 2) << "row " << i;
    EXPECT_LE(ShortestDecimals(r.hWater), i <= 88 ? 2 : 1) << "row " << i;
    EXPECT_LE(ShortestDecimals(r.hSteam), 1) << "row " << i;
    EXPECT_LE(ShortestDecimals(r.sWater), 4) << "row " << i;
    EXPECT_LE(ShortestDecimals(r.sSteam), 4) << "row " << i;
  }
}

TEST(SaturationTable, NoStoredValueIsTheNoValueSentinel) {
  for (int i = 0; i < kSaturationRowCount; ++i)
    for (int c = 0; c < COLUMN_COUNT; ++c) EXPECT_NE(Row(i).Column(c), NO_VALUE) << i << ", " << c;
}

TEST(SaturationTable, EveryStoredKeyLooksUpItsOwnRow) {
  // Keys after the first are caught by the interval that ends at them; the
  // interpolated and rounded result must still be the stored value exactly.
  struct Lookup {
    // Each lookup maps a key from column key to the value in column value; the table below names
    // both columns for each function.
    double (*function)(double);
    int key, value;
  };
  const Lookup lookups[] = {
      {HWaterByPressure, COLUMN_P, COLUMN_H_WATER},    {HSteamByPressure, COLUMN_P, COLUMN_H_STEAM},
      {SWaterByPressure, COLUMN_P, COLUMN_S_WATER},    {SSteamByPressure, COLUMN_P, COLUMN_S_STEAM},
      {TemperatureByPressure, COLUMN_P, COLUMN_T},     {HWaterByTemperature, COLUMN_T, COLUMN_H_WATER},
      {HSteamByTemperature, COLUMN_T, COLUMN_H_STEAM}, {SWaterByTemperature, COLUMN_T, COLUMN_S_WATER},
      {SSteamByTemperature, COLUMN_T, COLUMN_S_STEAM}, {PressureByTemperature, COLUMN_T, COLUMN_P},
  };
  // Every row's key is looked up, including rows 0 and 361 at the two ends of the range.
  for (const Lookup& lookup : lookups)
    for (int i = 0; i < kSaturationRowCount; ++i)
      EXPECT_EQ(lookup.function(Row(i).Column(lookup.key)), Row(i).Column(lookup.value))
          << "row " << i << " key " << lookup.key << " value " << lookup.value;
}
