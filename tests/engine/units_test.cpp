/*
 * Tests unit handling: the program's unit strings, unit comparison that folds only Latin A to Z,
 * conversion to and from pascals and degrees Celsius with NO_VALUE for unknown units, TrimZeros,
 * and the range checks that report through a RangeReporter. Recorder collects those reports, and
 * PressureMessage and TemperatureMessage rebuild the expected texts, so each case states only its
 * bound texts. The range cases also show that bounds are inclusive and that NaN, infinities and
 * unknown units count as out of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lookup.h"
#include "engine/units.h"

using namespace std::string_view_literals;

namespace {

// A value that compares false with every bound; the range checks must still report it as outside.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Records what a range check hands to its reporter.
struct Recorder {
  // One entry per report, in call order, so a test can check both the count and the text.
  std::vector<std::string> messages;
  // The lambda captures this, so the Recorder must outlive every call of the reporter; each test
  // keeps it in the same scope as the check.
  RangeReporter reporter() {
    return [this](const std::string& message) { messages.push_back(message); };
  }
};

// Bound texts already carry their unit; PressureMessage("", "") is the form expected for an
// unknown unit.
std::string PressureMessage(const std::string& lower, const std::string& upper) {
  return "Значение давления должно находится в пределах от " + lower + " до " + upper + "!";
}
std::string TemperatureMessage(const std::string& lower, const std::string& upper) {
  return "Значение температуры должно находится в пределах от " + lower + " до " + upper + "!";
}

}  // namespace

TEST(Units, TheUnitStringsAreTheProgramsOwn) {
  // "°С" ends in the Cyrillic Es, "K" is the Latin letter.
  EXPECT_EQ(UNIT_CELSIUS, "\xC2\xB0\xD0\xA1");
  EXPECT_EQ(UNIT_KELVIN, "K");
  EXPECT_EQ(UNIT_PASCAL, "Па");
  EXPECT_EQ(UNIT_KILOPASCAL, "кПа");
  EXPECT_EQ(UNIT_MEGAPASCAL, "МПа");
}

// Only Latin letters compare without regard to case; everything else must match byte for byte, so
// a trailing space or an empty string never matches.
TEST(Units, ComparisonFoldsOnlyLatinLetters) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"k", "K", true},      {"K", "K", true},
      {"кПа", "кПа", true},  {"КПа", "кПа", false},              // Cyrillic case is not folded
      {"кпа", "кПа", false}, {"°C", "\xC2\xB0\xD0\xA1", false},  // Latin C is not the Cyrillic Es
      {"Па ", "Па", false},  {"", "K", false},
      {"[", "{", false},  // only A to Z fold, not their neighbours
  };
  for (const auto& c : cases) EXPECT_EQ(UnitEquals(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

// Pressures scale by 1, 1000 and 1000000 into pascals. Kelvin sits 273.15 above Celsius, so 300 K
// gives 26.85 only up to rounding, hence EXPECT_NEAR there, while 647.27 K is expected to come out
// as exactly 374.12.
TEST(Units, Conversions) {
  EXPECT_EQ(ToPascal(2, "Па"), 2);
  EXPECT_EQ(ToPascal(2, "кПа"), 2000);
  EXPECT_EQ(ToPascal(2, "МПа"), 2000000);
  EXPECT_EQ(ToPascal(22.115, "МПа"), 22115000);
  EXPECT_EQ(FromPascal(1000, "кПа"), 1);
  EXPECT_EQ(FromPascal(2000000, "МПа"), 2);
  EXPECT_EQ(FromPascal(610.8, "Па"), 610.8);
  EXPECT_NEAR(ToCelsius(300, "K"), 26.85, 1e-12);
  EXPECT_EQ(ToCelsius(300, "k"), ToCelsius(300, "K"));
  EXPECT_EQ(ToCelsius(647.27, "K"), 374.12);
  EXPECT_EQ(ToCelsius(25, "°С"), 25);
  EXPECT_EQ(FromCelsius(0, "K"), 273.15);
  EXPECT_EQ(FromCelsius(25, "°С"), 25);
  // The reverse conversions multiply by 0.001 and 0.000001; they do not divide.
  EXPECT_EQ(FromPascal(3, "кПа"), 3 * 0.001);
  EXPECT_EQ(FromPascal(7, "МПа"), 7 * 0.000001);
}

TEST(Units, AnUnknownUnitHasNoValue) {
  // The sv literals keep their NUL bytes in the length, so "Па\0" differs from "Па" and must not
  // match. A comparison that stopped at the first NUL would let it match.
  for (std::string_view unit : {""sv, "Pa"sv, "°C"sv, "C"sv, "bar"sv, "Па\0"sv, "\0Па"sv, "\xFF\xFE"sv, "МПА"sv}) {
    EXPECT_EQ(ToPascal(5, unit), NO_VALUE) << unit;
    EXPECT_EQ(FromPascal(5, unit), NO_VALUE) << unit;
    EXPECT_EQ(ToCelsius(5, unit), NO_VALUE) << unit;
    EXPECT_EQ(FromCelsius(5, unit), NO_VALUE) << unit;
  }
  // A pressure unit is no temperature unit and the other way round.
  EXPECT_EQ(ToCelsius(5, "Па"), NO_VALUE);
  EXPECT_EQ(ToPascal(5, "K"), NO_VALUE);
}

// Trailing zeros after a dot go, then a bare dot: "273.150" gives "273.15", "0.000" gives "0", and
// ".000" leaves nothing.
TEST(Units, TrimZeros) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"610.800000", "610.8"},
      {"22115000.000000", "22115000"},
      {"0.000", "0"},
      {"273.150", "273.15"},
      {"0.000611", "0.000611"},
      {"1.5", "1.5"},
      {"", ""},
      {".000", ""},
      // No decimal point, no fractional zeros: the whole number stays whole.
      {"22115000", "22115000"},
      {"100", "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimZeros(c.text), c.expected) << c.text;
}

// Each value lies just outside its unit's range. The bound texts are the pascal bounds converted
// and trimmed: 610.8 Pa times 0.001 reads 0.6108 kPa, while in MPa the lower bound reads 0.000611,
// not 0.0006108.
TEST(RangeCheck, MessagesNameTheRangeInTheChosenUnit) {
  const struct {
    const char* unit;
    double outside;
    std::string message;
  } cases[] = {
      {"Па", 610.7, PressureMessage("610.8Па", "22115000Па")},
      {"кПа", 22115.1, PressureMessage("0.6108кПа", "22115кПа")},
      {"МПа", 22.116, PressureMessage("0.000611МПа", "22.115МПа")},
      {"°С", -0.001, TemperatureMessage("0°С", "374.12°С")},
      {"K", 273.149, TemperatureMessage("273.15K", "647.27K")},
      // The unit's own text is appended, whatever the case the caller used.
      {"k", 700, TemperatureMessage("273.15K", "647.27K")},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    // A unit counts as pressure when ToPascal accepts it; the temperature units give NO_VALUE
    // there and go to CheckTemperatureRange.
    const bool pressure = ToPascal(1, c.unit) != NO_VALUE;
    const bool inRange = pressure ? CheckPressureRange(c.outside, c.unit, recorder.reporter())
                                  : CheckTemperatureRange(c.outside, c.unit, recorder.reporter());
    EXPECT_FALSE(inRange) << c.unit;
    // ASSERT ends this case before messages[0] is read if nothing was reported.
    ASSERT_EQ(recorder.messages.size(), 1u) << c.unit;
    EXPECT_EQ(recorder.messages[0], c.message);
  }
}

// Both ends pass in every unit, and -0.0 passes because it compares equal to 0.
TEST(RangeCheck, BoundsAreInclusive) {
  const struct {
    double value;
    const char* unit;
  } pressures[] = {{610.8, "Па"}, {22115000, "Па"}, {0.6108, "кПа"}, {22115, "кПа"}, {22.115, "МПа"}, {2, "МПа"}},
    temperatures[] = {{0, "°С"}, {-0.0, "°С"}, {374.12, "°С"}, {273.15, "K"}, {647.27, "K"}, {373.15, "k"}};
  for (const auto& c : pressures) {
    Recorder recorder;
    EXPECT_TRUE(CheckPressureRange(c.value, c.unit, recorder.reporter())) << c.value << c.unit;
    EXPECT_TRUE(recorder.messages.empty());
  }
  for (const auto& c : temperatures) {
    Recorder recorder;
    EXPECT_TRUE(CheckTemperatureRange(c.value, c.unit, recorder.reporter())) << c.value << c.unit;
    EXPECT_TRUE(recorder.messages.empty());
  }
  // Just outside the bounds.
  EXPECT_FALSE(CheckPressureRange(std::nextafter(22115000.0, INFINITY), "Па", nullptr));
  EXPECT_FALSE(CheckPressureRange(std::nextafter(610.8, 0.0), "Па", nullptr));
  EXPECT_FALSE(CheckTemperatureRange(std::nextafter(374.12, INFINITY), "°С", nullptr));
  EXPECT_FALSE(CheckTemperatureRange(-0.001, "°С", nullptr));
}

// NaN still gets the usual message with the unit's bounds. An unknown unit has no bounds to print,
// so both bound texts come out empty.
TEST(RangeCheck, NotANumberAndUnknownUnitsAreOutOfRange) {
  {
    Recorder recorder;
    EXPECT_FALSE(CheckPressureRange(kNaN, "Па", recorder.reporter()));
    EXPECT_EQ(recorder.messages, std::vector<std::string>{PressureMessage("610.8Па", "22115000Па")});
  }
  {
    Recorder recorder;
    EXPECT_FALSE(CheckTemperatureRange(kNaN, "K", recorder.reporter()));
    EXPECT_EQ(recorder.messages, std::vector<std::string>{TemperatureMessage("273.15K", "647.27K")});
  }
  {
    // An unknown unit: empty bound texts.
    Recorder recorder;
    EXPECT_FALSE(CheckPressureRange(1000, "bar", recorder.reporter()));
    EXPECT_FALSE(CheckTemperatureRange(20, "°C", recorder.reporter()));  // Latin C
    EXPECT_EQ(recorder.messages, (std::vector<std::string>{PressureMessage("", ""), TemperatureMessage("", "")}));
  }
  // Infinities fall outside in either direction.
  EXPECT_FALSE(CheckPressureRange(INFINITY, "МПа", nullptr));
  EXPECT_FALSE(CheckTemperatureRange(-INFINITY, "°С", nullptr));
}
