#include <gtest/gtest.h>

#include <cmath>
#include <optional>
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

TEST(Series, BothEndsAreIncludedExactly) {
  const struct {
    SeriesRequest request;
    std::vector<double> expected;  // compared to 1e-12 relative, ends exactly
  } cases[] = {
      {Request(Variable::Temperature, UNIT_CELSIUS, 0, 1, SeriesBy::Step, 0.1, 0),
       {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}},
      // A step that does not divide the span: the far end still closes it.
      {Request(Variable::Temperature, UNIT_CELSIUS, 10, 11, SeriesBy::Step, 0.3, 0), {10, 10.3, 10.6, 10.9, 11}},
      // A step longer than the span: the two ends.
      {Request(Variable::Pressure, UNIT_MEGAPASCAL, 1, 2, SeriesBy::Step, 5, 0), {1, 2}},
      {Request(Variable::Pressure, UNIT_MEGAPASCAL, 2, 2, SeriesBy::Step, 0.5, 0), {2}},
      {Request(Variable::Pressure, UNIT_KILOPASCAL, 1, 3, SeriesBy::Count, 0, 5), {1, 1.5, 2, 2.5, 3}},
      {Request(Variable::Pressure, UNIT_PASCAL, 1000, 1000000, SeriesBy::Count, 0, 4, Spacing::Logarithmic),
       {1000, 10000, 100000, 1000000}},
      {Request(Variable::Pressure, UNIT_PASCAL, 1000, 1000000, SeriesBy::Step, 10, 0, Spacing::Logarithmic),
       {1000, 10000, 100000, 1000000}},
      {Request(Variable::Pressure, UNIT_PASCAL, 1000, 5000, SeriesBy::Step, 2, 0, Spacing::Logarithmic),
       {1000, 2000, 4000, 5000}},
      {Request(Variable::Temperature, UNIT_KELVIN, 300, 600, SeriesBy::Count, 0, 3, Spacing::Logarithmic),
       {300, std::sqrt(300.0 * 600.0), 600}},
  };
  for (const auto& c : cases) {
    const auto result = MakeSeries(c.request);
    ASSERT_TRUE(std::holds_alternative<std::vector<double>>(result)) << std::get<SeriesError>(result).message;
    const auto& values = std::get<std::vector<double>>(result);
    ASSERT_EQ(values.size(), c.expected.size()) << c.request.from << ".." << c.request.to;
    EXPECT_EQ(values.front(), c.request.from);
    EXPECT_EQ(values.back(), c.request.to);
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_NEAR(values[i], c.expected[i], 1e-12 * std::fabs(c.expected[i])) << "value " << i;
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
