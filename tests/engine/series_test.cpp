#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/lookup.h"
#include "engine/saturation_table.h"
#include "engine/series.h"
#include "engine/state.h"
#include "engine/units.h"

namespace {

std::string S(std::string_view v) { return std::string(v); }

SeriesRequest Request(Variable variable, std::string_view unit, double from, double to, SeriesBy by, double step,
                      std::int64_t count, Spacing spacing = Spacing::Linear) {
  SeriesRequest r;
  r.variable = variable;
  r.unit = S(unit);
  r.from = from;
  r.to = to;
  r.by = by;
  r.step = step;
  r.count = count;
  r.spacing = spacing;
  return r;
}

std::string RangeMessage(const SeriesRequest& r, double value) {
  std::string message;
  const RangeReporter keep = [&message](const std::string& m) { message = m; };
  if (r.variable == Variable::Pressure)
    CheckPressureRange(value, r.unit, keep);
  else
    CheckTemperatureRange(value, r.unit, keep);
  return message;
}

}  // namespace

// --- the calculation the window makes ---------------------------------------

TEST(State, KeepsTheIndependentValueAndConvertsThePartner) {
  const auto byPressure = CalculateState(Variable::Pressure, 2, UNIT_KELVIN, UNIT_MEGAPASCAL);
  ASSERT_TRUE(byPressure);
  EXPECT_EQ(byPressure->pressure, 2.0);
  EXPECT_EQ(byPressure->temperature, TemperatureByPressure(2e6) + 273.15);
  EXPECT_EQ(byPressure->hSteam, HSteamByPressure(2e6));
  EXPECT_EQ(byPressure->sWater, SWaterByPressure(2e6));

  const auto byTemperature = CalculateState(Variable::Temperature, 100, UNIT_CELSIUS, UNIT_KILOPASCAL);
  ASSERT_TRUE(byTemperature);
  EXPECT_EQ(byTemperature->temperature, 100.0);
  EXPECT_EQ(byTemperature->pressure, PressureByTemperature(100) * 0.001);
  EXPECT_EQ(byTemperature->hWater, HWaterByTemperature(100));
  EXPECT_EQ(byTemperature->sSteam, SSteamByTemperature(100));
}

TEST(State, OutOfRangeGivesTheRangeMessageAndNoState) {
  std::vector<std::string> messages;
  const RangeReporter keep = [&messages](const std::string& m) { messages.push_back(m); };
  EXPECT_FALSE(CalculateState(Variable::Pressure, 30, UNIT_CELSIUS, UNIT_MEGAPASCAL, keep));
  EXPECT_FALSE(CalculateState(Variable::Temperature, -1, UNIT_CELSIUS, UNIT_PASCAL, keep));
  EXPECT_FALSE(CalculateState(Variable::Temperature, 100, "F", UNIT_PASCAL, keep));
  // An unknown unit of the partner: nothing to show, said so.
  EXPECT_FALSE(CalculateState(Variable::Temperature, 100, UNIT_CELSIUS, "bar", keep));
  ASSERT_EQ(messages.size(), 4U);
  EXPECT_EQ(messages[0], "Значение давления должно находится в пределах от 0.000611МПа до 22.115МПа!");
  EXPECT_EQ(messages[1], "Значение температуры должно находится в пределах от 0°С до 374.12°С!");
  EXPECT_EQ(messages[3], "Неизвестная единица измерения.");
}

TEST(State, ReexpressingFollowsTheWindowsUnitChange) {
  // Within one unit nothing moves, not even by the conversion's rounding.
  EXPECT_EQ(ReexpressPressure(0.123456789, UNIT_KILOPASCAL, UNIT_KILOPASCAL), 0.123456789);
  EXPECT_EQ(ReexpressTemperature(26.8500001, UNIT_CELSIUS, UNIT_CELSIUS), 26.8500001);
  EXPECT_EQ(ReexpressPressure(2, UNIT_MEGAPASCAL, UNIT_PASCAL), 2e6);
  EXPECT_EQ(ReexpressPressure(1500, UNIT_PASCAL, UNIT_KILOPASCAL), 1.5);
  // Temperatures to three decimals, as the window rounds them.
  EXPECT_EQ(ReexpressTemperature(26.85, UNIT_CELSIUS, UNIT_KELVIN), 300.0);
  EXPECT_EQ(ReexpressTemperature(100.00049, UNIT_CELSIUS, UNIT_KELVIN), RoundTo(373.15049, 3));
  EXPECT_EQ(ReexpressTemperature(1, "F", UNIT_KELVIN), NO_VALUE);
}

TEST(State, FormatsAsTheWindowDoes) {
  EXPECT_EQ(FormatShown(610.8), "610.8");
  EXPECT_EQ(FormatShown(-0.0), "0");
  EXPECT_EQ(FormatShown(0.1 + 0.2), "0.3");
  EXPECT_EQ(FormatShown(22115000), "22115000");
  EXPECT_EQ(FormatShown(0.0000123), "1.23e-05");
  EXPECT_EQ(FormatShown(1e300), "1e+300");
}

// The quick writer gives FormatShown's text: arbitrary doubles, decimals of up
// to 17 digits and their neighbours across the bounds of fixed notation
// (1e-4, 1e15), and the edges.
TEST(State, WritesTheSameTextAsFormatShown) {
  const auto expectSame = [](double value) {
    std::array<char, 32> text{};
    char* end = WriteShown(text.data(), value);
    ASSERT_EQ(std::string(text.data(), end), FormatShown(value)) << std::hexfloat << value;
  };
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 1000000; ++i) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) expectSame(value);
  }
  for (int i = 0; i < 300000; ++i) {
    const auto digits = static_cast<int>(random() % 17) + 1;
    const double mantissa = static_cast<double>(random() % static_cast<std::uint64_t>(std::pow(10.0, digits)));
    const int exponent = static_cast<int>(random() % 44) - 22;
    const double value = mantissa * std::pow(10.0, exponent - digits);
    for (double v : {value, std::nextafter(value, 0.0), std::nextafter(value, 1e300), -value}) expectSame(v);
  }
  for (double value : {0.0,
                       -0.0,
                       1e-4,
                       0.0001000000000001,
                       9.99999999999999e-5,
                       1e15,
                       999999999999999.0,
                       999999999999999.9,
                       1e14,
                       123456789012345.0,
                       1234567890123456.0,
                       22115000.0,
                       610.8,
                       1e-5,
                       -0.0002,
                       1e300,
                       5e-324,
                       1.7976931348623157e308,
                       0.1 + 0.2,
                       100000.0,
                       9.9999999999999995e-5})
    expectSame(value);
}

TEST(State, ParsesOnlyAWholeDecimalNumber) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"2", 2.0}, {" 1.5\t", 1.5}, {"+2", 2.0}, {"-0.5", -0.5}, {".5", 0.5},  {"1e3", 1000.0},
      {"", {}},   {"  ", {}},      {"1,5", {}}, {"1.5x", {}},   {"+-2", {}},  {"++2", {}},
      {"+", {}},  {"inf", {}},     {"nan", {}}, {"1e999", {}},  {"0x10", {}}, {"1 2", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
}

// --- series -------------------------------------------------------------------

// Each value is the double of a decimal number a person reads, so they are
// compared exactly: by a step with the decimals of the ends and the step, by
// a number of points or a factor to 6 significant digits; the ends as given.
TEST(Series, BothEndsExactAndTheValuesReadable) {
  const struct {
    SeriesRequest request;
    std::vector<double> expected;
  } cases[] = {
      {Request(Variable::Temperature, UNIT_CELSIUS, 0, 1, SeriesBy::Step, 0.1, 0),
       {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}},
      // A step that does not divide the span: the far end still closes it.
      {Request(Variable::Temperature, UNIT_CELSIUS, 10, 11, SeriesBy::Step, 0.3, 0), {10, 10.3, 10.6, 10.9, 11}},
      // The most decimals of the three count: here the start's.
      {Request(Variable::Temperature, UNIT_KELVIN, 273.15, 274, SeriesBy::Step, 0.125, 0),
       {273.15, 273.275, 273.4, 273.525, 273.65, 273.775, 273.9, 274}},
      {Request(Variable::Pressure, UNIT_MEGAPASCAL, 0.05, 0.3, SeriesBy::Step, 0.05, 0),
       {0.05, 0.1, 0.15, 0.2, 0.25, 0.3}},
      // A step longer than the span: the two ends.
      {Request(Variable::Pressure, UNIT_MEGAPASCAL, 1, 2, SeriesBy::Step, 5, 0), {1, 2}},
      {Request(Variable::Pressure, UNIT_MEGAPASCAL, 2, 2, SeriesBy::Step, 0.5, 0), {2}},
      {Request(Variable::Pressure, UNIT_KILOPASCAL, 1, 3, SeriesBy::Count, 0, 5), {1, 1.5, 2, 2.5, 3}},
      {Request(Variable::Temperature, UNIT_CELSIUS, 0, 100, SeriesBy::Count, 0, 7),
       {0, 16.6667, 33.3333, 50, 66.6667, 83.3333, 100}},
      // Powers of ten as powers of ten, not 9999.99999999999.
      {Request(Variable::Pressure, UNIT_PASCAL, 1000, 1000000, SeriesBy::Count, 0, 4, Spacing::Logarithmic),
       {1000, 10000, 100000, 1000000}},
      {Request(Variable::Pressure, UNIT_PASCAL, 1000, 1000000, SeriesBy::Step, 10, 0, Spacing::Logarithmic),
       {1000, 10000, 100000, 1000000}},
      {Request(Variable::Pressure, UNIT_KILOPASCAL, 1, 22000, SeriesBy::Count, 0, 5, Spacing::Logarithmic),
       {1, 12.1788, 148.324, 1806.41, 22000}},
      {Request(Variable::Temperature, UNIT_CELSIUS, 0.01, 374.12, SeriesBy::Count, 0, 6, Spacing::Logarithmic),
       {0.01, 0.082149, 0.674846, 5.54379, 45.5416, 374.12}},
      {Request(Variable::Pressure, UNIT_PASCAL, 1000, 5000, SeriesBy::Step, 2, 0, Spacing::Logarithmic),
       {1000, 2000, 4000, 5000}},
      {Request(Variable::Pressure, UNIT_MEGAPASCAL, 1, 2, SeriesBy::Step, 1.1, 0, Spacing::Logarithmic),
       {1, 1.1, 1.21, 1.331, 1.4641, 1.61051, 1.77156, 1.94872, 2}},
      {Request(Variable::Temperature, UNIT_KELVIN, 300, 600, SeriesBy::Count, 0, 3, Spacing::Logarithmic),
       {300, 424.264, 600}},
      // Ends with more digits than the rest keep them.
      {Request(Variable::Temperature, UNIT_CELSIUS, 1.23456789, 2.3456789, SeriesBy::Count, 0, 3),
       {1.23456789, 1.79012, 2.3456789}},
  };
  for (const auto& c : cases) {
    const auto result = MakeSeries(c.request);
    ASSERT_TRUE(std::holds_alternative<std::vector<double>>(result)) << std::get<SeriesError>(result).message;
    const auto& values = std::get<std::vector<double>>(result);
    EXPECT_EQ(values, c.expected) << c.request.from << ".." << c.request.to;
    // Each value is the number its row shows.
    for (double value : values) EXPECT_EQ(ParseNumber(FormatShown(value)), value) << FormatShown(value);
  }
}

TEST(Series, AMillionPointsAtMostAndEvenlySpaced) {
  const auto result =
      MakeSeries(Request(Variable::Pressure, UNIT_PASCAL, 1000, 22000000, SeriesBy::Count, 0, kMaxSeriesCount));
  ASSERT_TRUE(std::holds_alternative<std::vector<double>>(result));
  const auto& values = std::get<std::vector<double>>(result);
  ASSERT_EQ(values.size(), static_cast<std::size_t>(kMaxSeriesCount));
  for (std::size_t i = 1; i < values.size(); ++i) ASSERT_LT(values[i - 1], values[i]) << i;
  // A step giving exactly a million points is allowed, one more point is not.
  EXPECT_TRUE(std::holds_alternative<std::vector<double>>(
      MakeSeries(Request(Variable::Temperature, UNIT_CELSIUS, 0, 99.9999, SeriesBy::Step, 0.0001, 0))));
  EXPECT_TRUE(std::holds_alternative<SeriesError>(
      MakeSeries(Request(Variable::Temperature, UNIT_CELSIUS, 0, 100, SeriesBy::Step, 0.0001, 0))));
}

// The significant digits of a number's text ("22000000" has 2, "1021.999" 7).
int SignificantDigits(const std::string& text) {
  std::string digits;
  for (char c : text.substr(0, text.find('e')))
    if (c >= '0' && c <= '9') digits += c;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  return static_cast<int>(digits.find_last_not_of('0') - first + 1);
}

// Where 6 significant digits would make neighbours equal, the series keeps
// as many more as it needs, and no more: every value still above the last,
// and each the number its row shows.
TEST(Series, ADenseSeriesKeepsTheDigitsItsNeighboursNeed) {
  const struct {
    SeriesRequest request;
    int digits;  // the most any value has
  } cases[] = {
      // 22 Па apart: 6 digits are 100 Па at 2.2e7 Па, 7 digits 10 Па.
      {Request(Variable::Pressure, UNIT_PASCAL, 1000, 22000000, SeriesBy::Count, 0, kMaxSeriesCount), 7},
      // A factor of 1.00001 from one to the next: 6 digits still tell them apart.
      {Request(Variable::Pressure, UNIT_KILOPASCAL, 1, 22000, SeriesBy::Count, 0, kMaxSeriesCount,
               Spacing::Logarithmic),
       6},
      // A factor of 1.0000007: 7 digits are 0.001 Па at 1000 Па, 8 digits 0.0001 Па.
      {Request(Variable::Pressure, UNIT_PASCAL, 1000, 2000, SeriesBy::Count, 0, kMaxSeriesCount, Spacing::Logarithmic),
       8},
      // Not dense: 6 digits do.
      {Request(Variable::Temperature, UNIT_CELSIUS, 0.01, 374.12, SeriesBy::Count, 0, 1000, Spacing::Logarithmic), 6},
      // A factor of 1.0000009 takes 8: at 7 the second is the far end.
      {Request(Variable::Pressure, UNIT_MEGAPASCAL, 1, 1.000001, SeriesBy::Step, 1.0000009, 0, Spacing::Logarithmic),
       8},
  };
  for (const auto& c : cases) {
    const auto result = MakeSeries(c.request);
    ASSERT_TRUE(std::holds_alternative<std::vector<double>>(result)) << std::get<SeriesError>(result).message;
    const auto& values = std::get<std::vector<double>>(result);
    EXPECT_EQ(values.front(), c.request.from);
    EXPECT_EQ(values.back(), c.request.to);
    int most = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::string shown = FormatShown(values[i]);
      ASSERT_EQ(ParseNumber(shown), values[i]) << shown;
      if (i > 0) {
        ASSERT_LT(values[i - 1], values[i]) << i;
      }
      most = std::max(most, SignificantDigits(shown));
    }
    EXPECT_EQ(most, c.digits) << c.request.from << ".." << c.request.to;
  }
}

TEST(Series, EachFaultNamesItsFieldAndGivesNoValues) {
  const auto c0 = Request(Variable::Temperature, UNIT_CELSIUS, 0, 100, SeriesBy::Count, 0, 5);
  const struct {
    SeriesRequest request;
    SeriesField field;
    std::string message;  // empty: the engine's range message for the end
  } cases[] = {
      {Request(Variable::Temperature, UNIT_CELSIUS, 50, 10, SeriesBy::Count, 0, 5), SeriesField::To,
       "Поле «До»: конец ряда меньше его начала (10 < 50)."},
      {Request(Variable::Temperature, UNIT_CELSIUS, 10, 50, SeriesBy::Step, 0, 0), SeriesField::Step,
       "Поле «Шаг»: шаг должен быть больше нуля."},
      {Request(Variable::Temperature, UNIT_CELSIUS, 10, 50, SeriesBy::Step, -1, 0), SeriesField::Step,
       "Поле «Шаг»: шаг должен быть больше нуля."},
      {Request(Variable::Pressure, UNIT_PASCAL, 1000, 5000, SeriesBy::Step, 1, 0, Spacing::Logarithmic),
       SeriesField::Step, "Поле «Шаг»: при логарифмической шкале шаг — множитель, он должен быть больше 1."},
      {Request(Variable::Temperature, UNIT_CELSIUS, 0, 100, SeriesBy::Step, 1e-9, 0), SeriesField::Step,
       "Поле «Шаг»: шаг слишком мал, точек было бы больше 1000000."},
      // Values the window's 15 digits cannot tell apart: refused rather than repeated.
      {Request(Variable::Temperature, UNIT_CELSIUS, 100, 100, SeriesBy::Count, 0, 2), SeriesField::Count,
       "Поле «Число точек»: точек слишком много для этих концов: соседние значения совпали бы в 15 значащих "
       "цифрах."},
      {Request(Variable::Temperature, UNIT_CELSIUS, 100, std::nextafter(100.0, 200.0), SeriesBy::Count, 0, 3),
       SeriesField::Count,
       "Поле «Число точек»: точек слишком много для этих концов: соседние значения совпали бы в 15 значащих "
       "цифрах."},
      {Request(Variable::Temperature, UNIT_CELSIUS, 100, 100.0000000001, SeriesBy::Step, 1e-13, 0), SeriesField::Step,
       "Поле «Шаг»: шаг слишком мал для этих концов: соседние значения совпали бы в 15 значащих цифрах."},
      {Request(Variable::Temperature, UNIT_CELSIUS, 0, 100, SeriesBy::Count, 0, 1), SeriesField::Count,
       "Поле «Число точек»: от 2 до 1000000 точек."},
      {Request(Variable::Temperature, UNIT_CELSIUS, 0, 100, SeriesBy::Count, 0, 1000001), SeriesField::Count,
       "Поле «Число точек»: от 2 до 1000000 точек."},
      {Request(Variable::Temperature, UNIT_CELSIUS, 0, 100, SeriesBy::Count, 0, 5, Spacing::Logarithmic),
       SeriesField::Spacing,
       "Поле «Шкала»: логарифмическая шкала не проходит через ноль, начало ряда должно быть больше нуля."},
      {Request(Variable::Temperature, UNIT_KELVIN, 200, 300, SeriesBy::Count, 0, 5), SeriesField::From, ""},
      {Request(Variable::Pressure, UNIT_MEGAPASCAL, 1, 23, SeriesBy::Count, 0, 5), SeriesField::To, ""},
      {Request(Variable::Pressure, UNIT_KILOPASCAL, 0.5, 23000, SeriesBy::Count, 0, 5), SeriesField::From, ""},
  };
  for (const auto& c : cases) {
    const auto result = MakeSeries(c.request);
    ASSERT_TRUE(std::holds_alternative<SeriesError>(result)) << c.request.from << ".." << c.request.to;
    const SeriesError& error = std::get<SeriesError>(result);
    EXPECT_EQ(error.field, c.field) << error.message;
    if (!c.message.empty()) {
      EXPECT_EQ(error.message, c.message);
    } else {
      // The range message of the end at fault, with the bounds in the chosen unit.
      const double end = c.field == SeriesField::From ? c.request.from : c.request.to;
      EXPECT_EQ(error.message, "Поле «" + S(SeriesFieldName(c.field)) + "»: " + RangeMessage(c.request, end));
      EXPECT_NE(error.message.find(c.request.unit), std::string::npos) << error.message;
    }
  }
  EXPECT_TRUE(std::holds_alternative<std::vector<double>>(MakeSeries(c0)));
}
