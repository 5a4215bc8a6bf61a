#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/lookup.h"
#include "engine/saturation_table.h"
#include "literal_lookup.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Same double, sign of zero included.
::testing::AssertionResult Same(double actual, double expected) {
  if (actual == expected && std::signbit(actual) == std::signbit(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << actual << (std::signbit(actual) ? " (negative)" : "")
                                       << ", expected " << expected;
}

}  // namespace

TEST(RoundHalfDown, HalvesGoTowardMinusInfinity) {
  const struct {
    double x, expected;
  } cases[] = {
      {2.5, 2.0},   {-2.5, -3.0}, {2.51, 3.0}, {2.49, 2.0},  {-2.4, -2.0}, {-0.4, -0.0},
      {-0.5, -1.0}, {0.5, 0.0},   {7.0, 7.0},  {-7.0, -7.0}, {0.0, 0.0},   {-0.0, -0.0},
  };
  for (const auto& c : cases) EXPECT_TRUE(Same(RoundHalfDown(c.x), c.expected)) << "x = " << c.x;
}

TEST(RoundHalfDown, AgreesWithFloorOrCeilByTheFraction) {
  // Quarters on both sides of zero, and the halves and neighbours around 2^51
  // and 2^52, where doubles stop having halves and then fractions at all.
  std::vector<double> xs{kInf,
                         -kInf,
                         kNaN,
                         std::numeric_limits<double>::denorm_min(),
                         -0.0,
                         std::numeric_limits<double>::max(),
                         -std::numeric_limits<double>::max()};
  for (int k = -40; k <= 40; ++k) xs.push_back(k / 4.0);
  for (double edge : {0x1p51, 0x1p52, 0x1p53})
    for (double x : {edge - 1.5, edge - 1, edge - 0.5, std::nextafter(edge, 0.0), edge, std::nextafter(edge, kInf),
                     edge + 0.5, edge + 1, edge + 1.5}) {
      xs.push_back(x);
      xs.push_back(-x);
    }
  for (double x : xs) {
    const double expected = LiteralRoundHalfDown(x);
    const double actual = RoundHalfDown(x);
    EXPECT_TRUE(Same(actual, expected) || (std::isnan(expected) && std::isnan(actual))) << std::hexfloat << x;
  }
}

TEST(RoundTo, DecidesTiesOnTheDoubleProduct) {
  const struct {
    double x;
    int n;
    double expected;
  } cases[] = {
      {0.0015, 3, 0.001},                          // product exactly 1.5
      {-0.0015, 3, -0.002},                        // negative halves move away from zero
      {1.0005, 3, 1.0},                            // product exactly 1000.5
      {32.5025, 3, 32.502},                        // product 32502.499999999996, just below the half
      {-0.04, 3, -0.04},                           // already within n decimals: same double back
      {2501.0, 3, 2501.0},  {4.46425, 4, 4.4642},  // product exactly 44642.5
      {0.00015, 4, 0.0001}, {-0.00004, 4, -0.0},   // between -0.5e-4 and 0: a negative zero
      {-0.0004, 3, -0.0},
  };
  for (const auto& c : cases) EXPECT_TRUE(Same(RoundTo(c.x, c.n), c.expected)) << c.x << ", " << c.n;
}

TEST(RoundTo, AgreesWithPowerOfTenFromPow) {
  // Every decimal count around those in use, on every side of the exactly
  // representable powers of ten, with values of every kind.
  std::vector<double> xs{0.0,         -0.0,       0.5,
                         -0.5,        2.5,        1.0005,
                         32.5025,     -0.0015,    4.46425,
                         0.1,         1e-7,       123456.789,
                         -98765.4321, 1e15 + 0.5, 4503599627370495.5,
                         1e300,       -1e300,     std::numeric_limits<double>::denorm_min(),
                         kInf,        -kInf,      kNaN};
  for (const SaturationRow& r : SaturationTable)
    for (int column = 0; column < COLUMN_COUNT; ++column) xs.push_back(r.Column(column));
  for (int n = -30; n <= 30; ++n)
    for (double x : xs) {
      const double expected = LiteralRoundTo(x, n);
      const double actual = RoundTo(x, n);
      EXPECT_TRUE(Same(actual, expected) || (std::isnan(expected) && std::isnan(actual))) << x << ", " << n;
    }
}

TEST(RoundTo, ValuesWithFewDecimalsComeBackUnchanged) {
  for (int i = 0; i < kSaturationRowCount; ++i) {
    const SaturationRow& r = SaturationTable[i];
    for (double v : {r.t, r.hWater, r.hSteam}) EXPECT_EQ(RoundTo(v, 3), v) << "row " << i;
    for (double v : {r.sWater, r.sSteam}) EXPECT_EQ(RoundTo(v, 4), v) << "row " << i;
  }
}

TEST(RoundTo, NonFiniteArgumentsStayNonFinite) {
  EXPECT_TRUE(std::isnan(RoundHalfDown(kNaN)));
  EXPECT_EQ(RoundHalfDown(kInf), kInf);
  EXPECT_EQ(RoundHalfDown(-kInf), -kInf);
  EXPECT_TRUE(std::isnan(RoundTo(kNaN, 3)));
  EXPECT_EQ(RoundTo(1e308, 4), kInf);  // the product overflows, the division keeps it
}

namespace {

// Expected results of the five lookups of a calculation; NaN marks "not checked".
struct ByPressure {
  double p, hWater, hSteam, sWater, sSteam, t;
};
struct ByTemperature {
  double t, hWater, hSteam, sWater, sSteam, p;
};

void ExpectLookup(double actual, double expected, const char* what, double key) {
  if (std::isnan(expected)) return;
  EXPECT_TRUE(Same(actual, expected)) << what << " at " << key;
}

}  // namespace

TEST(Lookup, ByPressure) {
  const ByPressure cases[] = {
      // First key: row 0 as stored, through the exact test.
      {610.8, -0.04, 2501.0, -0.0002, 9.1565, 0.0},
      // Second key, reached through the first interval.
      {1000, 29.33, 2513.8, 0.106, 8.9756, 6.982},
      {1250, 42.02, 2519.4, 0.1508, 8.9017, 10.008},
      // 7.7385 * 1000 is exactly 7738.5: the half goes down.
      {1062.5, 32.502, kNaN, kNaN, kNaN, 7.738},
      // A grid row: the stored values.
      {2000000, 908.6, 2797.4, 2.4468, 6.3373, 212.37},
      // Middle of the last interval, where s' falls: 4.46425 -> 4.4642.
      {22107500, 2070.1, 2127.55, 4.4642, 4.4642, 374.09},
      // Last key, through the last interval.
      {22115000, 2095.2, 2095.2, 4.4237, 4.4237, 374.12},
  };
  for (const ByPressure& c : cases) {
    ExpectLookup(HWaterByPressure(c.p), c.hWater, "h'", c.p);
    ExpectLookup(HSteamByPressure(c.p), c.hSteam, "h''", c.p);
    ExpectLookup(SWaterByPressure(c.p), c.sWater, "s'", c.p);
    ExpectLookup(SSteamByPressure(c.p), c.sSteam, "s''", c.p);
    ExpectLookup(TemperatureByPressure(c.p), c.t, "t", c.p);
  }
}

TEST(Lookup, ByTemperature) {
  const ByTemperature cases[] = {
      {0.0, -0.04, 2501.0, -0.0002, 9.1565, 610.8},
      {100.0, 419.068, 2676.291, 1.3069, 7.3564, 101375.465},
      // s' interpolates to a value between -0.00005 and 0: a negative zero.
      {0.01, 0.002, 2501.018, -0.0, 9.1562, 611.357},
      // Here the product is 44642.500000000386, just above the half.
      {374.09, kNaN, kNaN, 4.4643, 4.4643, 22107500.0},
      {374.12, 2095.2, 2095.2, 4.4237, 4.4237, 22115000},
  };
  for (const ByTemperature& c : cases) {
    ExpectLookup(HWaterByTemperature(c.t), c.hWater, "h'", c.t);
    ExpectLookup(HSteamByTemperature(c.t), c.hSteam, "h''", c.t);
    ExpectLookup(SWaterByTemperature(c.t), c.sWater, "s'", c.t);
    ExpectLookup(SSteamByTemperature(c.t), c.sSteam, "s''", c.t);
    ExpectLookup(PressureByTemperature(c.t), c.p, "p", c.t);
  }
}

TEST(Lookup, OutsideTheTableEveryLookupHasNoValue) {
  double (*const byPressure[])(double) = {HWaterByPressure, HSteamByPressure, SWaterByPressure, SSteamByPressure,
                                          TemperatureByPressure};
  double (*const byTemperature[])(double) = {HWaterByTemperature, HSteamByTemperature, SWaterByTemperature,
                                             SSteamByTemperature, PressureByTemperature};
  const double denorm = std::numeric_limits<double>::denorm_min();
  for (auto lookup : byPressure)
    for (double p : {600.0, std::nextafter(610.8, 0.0), std::nextafter(22115000.0, kInf), 22200000.0, 0.0, -0.0, denorm,
                     kNaN, kInf, -kInf})
      EXPECT_EQ(lookup(p), NO_VALUE) << "p = " << p;
  for (auto lookup : byTemperature)
    for (double t : {-1.0, -denorm, std::nextafter(374.12, kInf), 374.2, kNaN, kInf, -kInf})
      EXPECT_EQ(lookup(t), NO_VALUE) << "t = " << t;
  // Zero is the first temperature key, of either sign.
  EXPECT_EQ(PressureByTemperature(-0.0), 610.8);
}

TEST(Lookup, ColumnsOutsideTheRowHaveNoValue) {
  EXPECT_EQ(LookupProperty(1000, -1, COLUMN_T, 3), NO_VALUE);
  EXPECT_EQ(LookupProperty(1000, COLUMN_P, COLUMN_COUNT, 3), NO_VALUE);
  EXPECT_EQ(LookupProperty(1000, COLUMN_P, COLUMN_T, 3), 6.982);
}

TEST(Lookup, InterpolatedValuesStayBetweenTheirRows) {
  // Halfway between each pair of rows, every property lies between the two stored values.
  for (int i = 0; i + 1 < kSaturationRowCount; ++i) {
    const SaturationRow& a = SaturationTable[i];
    const SaturationRow& b = SaturationTable[i + 1];
    const double p = (a.p + b.p) / 2;
    const struct {
      double value, lo, hi;
    } checks[] = {
        {HWaterByPressure(p), a.hWater, b.hWater}, {HSteamByPressure(p), a.hSteam, b.hSteam},
        {SWaterByPressure(p), a.sWater, b.sWater}, {SSteamByPressure(p), a.sSteam, b.sSteam},
        {TemperatureByPressure(p), a.t, b.t},
    };
    for (const auto& c : checks) {
      EXPECT_GE(c.value, std::min(c.lo, c.hi)) << "rows " << i << ", " << i + 1;
      EXPECT_LE(c.value, std::max(c.lo, c.hi)) << "rows " << i << ", " << i + 1;
    }
  }
}

TEST(Lookup, AgreesWithTheStepByStepAlgorithmEverywhere) {
  // Every key, the doubles next to it, midpoints, thirds, and points outside.
  const int valueColumns[] = {COLUMN_P, COLUMN_T, COLUMN_H_WATER, COLUMN_H_STEAM, COLUMN_S_WATER, COLUMN_S_STEAM};
  for (int key : {COLUMN_P, COLUMN_T}) {
    std::vector<double> xs{-kInf, kInf, kNaN, -0.0, 0.0, -1.0, 1e300};
    for (int i = 0; i < kSaturationRowCount; ++i) {
      const double k = SaturationTable[i].Column(key);
      xs.insert(xs.end(), {k, std::nextafter(k, -kInf), std::nextafter(k, kInf)});
      if (i + 1 < kSaturationRowCount) {
        const double next = SaturationTable[i + 1].Column(key);
        xs.insert(xs.end(), {(k + next) / 2, k + (next - k) / 3, next - (next - k) / 7});
      }
    }
    for (double x : xs)
      for (int value : valueColumns)
        for (int digits : {3, 4}) {
          const double expected = LiteralLookup(x, key, value, digits);
          EXPECT_TRUE(Same(LookupProperty(x, key, value, digits), expected) ||
                      (std::isnan(expected) && std::isnan(LookupProperty(x, key, value, digits))))
              << "x = " << x << " key " << key << " value " << value << " digits " << digits;
        }
  }
}

namespace {

struct NamedLookup {
  double (*function)(double);
  int key, value, digits;
};

const NamedLookup kNamedLookups[] = {
    {HWaterByPressure, COLUMN_P, COLUMN_H_WATER, 3},    {HSteamByPressure, COLUMN_P, COLUMN_H_STEAM, 3},
    {SWaterByPressure, COLUMN_P, COLUMN_S_WATER, 4},    {SSteamByPressure, COLUMN_P, COLUMN_S_STEAM, 4},
    {TemperatureByPressure, COLUMN_P, COLUMN_T, 3},     {HWaterByTemperature, COLUMN_T, COLUMN_H_WATER, 3},
    {HSteamByTemperature, COLUMN_T, COLUMN_H_STEAM, 3}, {SWaterByTemperature, COLUMN_T, COLUMN_S_WATER, 4},
    {SSteamByTemperature, COLUMN_T, COLUMN_S_STEAM, 4}, {PressureByTemperature, COLUMN_T, COLUMN_P, 3},
};

}  // namespace

TEST(Lookup, ResultsDoNotDependOnTheLookupsBefore) {
  // One value after another by every lookup, forwards and backwards: a value
  // found by pressure is no temperature and the other way round, and a key
  // between the same two rows as the one before still gets its own result.
  const double xs[] = {1000, 6.982, 1000,   2000000, 2000001,  212.37, 212.36, 22115000, 374.12, 610.8,
                       0.0,  -0.0,  1062.5, 7.738,   22107500, 374.09, kNaN,   22115000, 610.8,  0.0};
  for (int pass = 0; pass < 2; ++pass)
    for (double x : xs)
      for (int n = 0; n < static_cast<int>(std::size(kNamedLookups)); ++n) {
        const NamedLookup& lookup = kNamedLookups[pass == 0 ? n : std::size(kNamedLookups) - 1 - n];
        const double expected = LiteralLookup(x, lookup.key, lookup.value, lookup.digits);
        const double actual = lookup.function(x);
        EXPECT_TRUE(Same(actual, expected) || (std::isnan(expected) && std::isnan(actual)))
            << "x = " << x << " key " << lookup.key << " value " << lookup.value;
      }
}
