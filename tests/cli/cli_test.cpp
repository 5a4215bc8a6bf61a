// parovik-cli as a user runs it: the real program in a process of its own,
// its output checked against the engine (CalculateState, MakeSeries, the
// table, FormatShown), never against numbers copied from its output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/saturation_table.h"
#include "engine/series.h"
#include "engine/state.h"
#include "engine/units.h"
#include "engine/write_error.h"
#include "parovik_version.h"
#include "run_program.h"

namespace {

using Args = std::vector<std::string>;

// Every test goes through here, so each check runs the built executable at CLI_PATH in a process
// of its own; the settings are passed to RunProgram unchanged.
ProgramRun Cli(const Args& args, const RunSettings& settings = {}) { return RunProgram(CLI_PATH, args, settings); }

// Splits at '\n' and drops the breaks. A final break adds no empty line, so "a\nb\n" and "a\nb"
// both give {"a", "b"} and an empty text gives no lines; the size checks below therefore count
// printed lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  // An empty line in the middle is kept: "\n\n" gives {"", ""}.
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    if (end == std::string::npos) {
      lines.push_back(text.substr(from));
      break;
    }
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// Splits at runs of spaces only, with leading and trailing spaces dropped: "  1  -0.04 " gives
// {"1", "-0.04"}. Right-aligned columns can then be compared cell by cell, since the numbers
// themselves hold no spaces.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t from = 0;
  while ((from = line.find_first_not_of(' ', from)) != std::string::npos) {
    // For the last word `end` is npos, so substr takes the rest of the line, and find_first_not_of
    // from npos ends the loop.
    const std::size_t end = line.find(' ', from);
    words.push_back(line.substr(from, end - from));
    from = end;
  }
  return words;
}

// Puts the separator before every part but the first; no parts give an empty string.
std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) joined.append(i > 0 ? separator : "").append(parts[i]);
  return joined;
}

// Feeds SCOPED_TRACE, so a failure inside a loop of cases shows the command line that produced it.
std::string Describe(const Args& args) { return "parovik-cli " + Join(args, " "); }

// The six cells of a state as the window shows them.
std::vector<std::string> Shown(const SaturationState& s) {
  // The column order of every form (t, p, h', h'', s', s''); the text, CSV and JSON checks all
  // compare whole rows against this vector.
  return {FormatShown(s.temperature), FormatShown(s.pressure), FormatShown(s.hWater),
          FormatShown(s.hSteam),      FormatShown(s.sWater),   FormatShown(s.sSteam)};
}

// Only the first two headers depend on the chosen units; the enthalpy and entropy headers stay the
// same whatever units are asked for.
std::vector<std::string> Headers(std::string_view t, std::string_view p) {
  return {"t, " + std::string(t), "p, " + std::string(p), "h', кДж/кг",
          "h'', кДж/кг",          "s', кДж/(кг*K)",       "s'', кДж/(кг*K)"};
}

// The header cells contain ", " (for example "t, K"), so the CSV form must quote them; the numeric
// cells are expected unquoted. No line break is appended.
std::string CsvHeader(std::string_view t, std::string_view p) {
  std::vector<std::string> quoted;
  for (const std::string& h : Headers(t, p)) quoted.push_back("\"" + h + "\"");
  return Join(quoted, ",");
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). "°С" is four bytes, but its
// width is 2, so a header with Cyrillic or a degree sign can be compared in columns with ASCII
// lines.
std::size_t Width(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Asks the engine for the expected state. A missing state fails the current test but still returns
// a default state, so the loop goes on to its other cases.
SaturationState Calculated(Variable variable, double value, std::string_view t, std::string_view p) {
  const std::optional<SaturationState> state = CalculateState(variable, value, t, p);
  EXPECT_TRUE(state.has_value());
  return state.value_or(SaturationState{});
}

// ---------------------------------------------------------------------------
// One value in every unit.

struct ValueCase {
  // The command line without a form flag; the test appends "--csv" itself for the CSV run.
  Args args;
  Variable variable;
  double value;
  // The units the program should settle on. They are given to the engine for the expected numbers
  // and looked for in the header. Where no unit option is given, the cases expect Celsius and
  // Pascal.
  std::string_view temperatureUnit;
  std::string_view pressureUnit;
};

// One value per case. The cases cover each accepted spelling of each unit (Latin and Cyrillic
// letters, either case, with or without the degree sign), the "--opt=value" form, options in any
// order, a unit for the chosen variable given through --temperature-unit, and a value padded with
// blanks and a plus sign (" +3.5 ").
const ValueCase kValueCases[] = {
    {{"--temperature", "100"}, Variable::Temperature, 100, UNIT_CELSIUS, UNIT_PASCAL},
    {{"--temperature", "100", "--unit", "°С"}, Variable::Temperature, 100, UNIT_CELSIUS, UNIT_PASCAL},
    {{"--temperature", "100", "--unit", "c"}, Variable::Temperature, 100, UNIT_CELSIUS, UNIT_PASCAL},
    {{"--temperature", "100", "--unit", "°C"}, Variable::Temperature, 100, UNIT_CELSIUS, UNIT_PASCAL},
    {{"--temperature", "0"}, Variable::Temperature, 0, UNIT_CELSIUS, UNIT_PASCAL},
    {{"--temperature", "374.12"}, Variable::Temperature, 374.12, UNIT_CELSIUS, UNIT_PASCAL},
    {{"--temperature", "373.15", "--unit", "K"}, Variable::Temperature, 373.15, UNIT_KELVIN, UNIT_PASCAL},
    {{"--temperature", "400", "--unit", "k", "--pressure-unit", "кПа"},
     Variable::Temperature,
     400,
     UNIT_KELVIN,
     UNIT_KILOPASCAL},
    {{"--temperature", "450.5", "--unit", "К"}, Variable::Temperature, 450.5, UNIT_KELVIN, UNIT_PASCAL},
    {{"--temperature=250", "--unit=C", "--pressure-unit", "MPa"},
     Variable::Temperature,
     250,
     UNIT_CELSIUS,
     UNIT_MEGAPASCAL},
    {{"--temperature-unit", "K", "--temperature", "500"}, Variable::Temperature, 500, UNIT_KELVIN, UNIT_PASCAL},
    {{"--pressure", "101325"}, Variable::Pressure, 101325, UNIT_CELSIUS, UNIT_PASCAL},
    {{"--pressure", "2e6", "--unit", "Pa"}, Variable::Pressure, 2e6, UNIT_CELSIUS, UNIT_PASCAL},
    {{"--pressure", "610.8", "--unit", "Па"}, Variable::Pressure, 610.8, UNIT_CELSIUS, UNIT_PASCAL},
    {{"--pressure", "101.325", "--unit", "кПа"}, Variable::Pressure, 101.325, UNIT_CELSIUS, UNIT_KILOPASCAL},
    {{"--pressure", "101.325", "--unit", "KPA"}, Variable::Pressure, 101.325, UNIT_CELSIUS, UNIT_KILOPASCAL},
    {{"--pressure", "2", "--unit", "МПа"}, Variable::Pressure, 2, UNIT_CELSIUS, UNIT_MEGAPASCAL},
    {{"--pressure", "22.115", "--unit", "mpa", "--temperature-unit", "K"},
     Variable::Pressure,
     22.115,
     UNIT_KELVIN,
     UNIT_MEGAPASCAL},
    {{"--pressure=0.5", "--pressure-unit", "MPa"}, Variable::Pressure, 0.5, UNIT_CELSIUS, UNIT_MEGAPASCAL},
    {{"--pressure", " +3.5 ", "--unit", "MPa"}, Variable::Pressure, 3.5, UNIT_CELSIUS, UNIT_MEGAPASCAL},
    // Cyrillic as a Russian keyboard types it, in either case; С or C alone is °С.
    {{"--pressure", "2", "--unit", "мпа"}, Variable::Pressure, 2, UNIT_CELSIUS, UNIT_MEGAPASCAL},
    {{"--pressure", "101.325", "--unit", "КПА"}, Variable::Pressure, 101.325, UNIT_CELSIUS, UNIT_KILOPASCAL},
    {{"--pressure", "101325", "--unit", "па", "--temperature-unit", "к"},
     Variable::Pressure,
     101325,
     UNIT_KELVIN,
     UNIT_PASCAL},
    {{"--temperature", "100", "--unit", "С"}, Variable::Temperature, 100, UNIT_CELSIUS, UNIT_PASCAL},
    {{"--temperature", "100", "--unit", "с", "--pressure-unit", "мПа"},
     Variable::Temperature,
     100,
     UNIT_CELSIUS,
     UNIT_MEGAPASCAL},
    {{"--temperature", "100", "--unit", "C"}, Variable::Temperature, 100, UNIT_CELSIUS, UNIT_PASCAL},
};

TEST(CliValue, EveryUnitGivesTheWindowsNumbersInEveryForm) {
  for (const ValueCase& c : kValueCases) {
    SCOPED_TRACE(Describe(c.args));
    // Expected cells come from the engine and FormatShown, never from literals, so a change in
    // rounding or in the table moves both sides together.
    const std::vector<std::string> expected = Shown(Calculated(c.variable, c.value, c.temperatureUnit, c.pressureUnit));

    Args csvArgs = c.args;
    csvArgs.push_back("--csv");
    const ProgramRun csv = Cli(csvArgs);
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.err, "");
    // The CSV form must be exact: the quoted header, then one row of six unquoted cells, each line
    // ending in '\n', with nothing else.
    EXPECT_EQ(csv.out, CsvHeader(c.temperatureUnit, c.pressureUnit) + "\n" + Join(expected, ",") + "\n");

    const ProgramRun text = Cli(c.args);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    const std::vector<std::string> lines = Lines(text.out);
    // The text form is a header line and one data line; ASSERT stops here because lines[1] below
    // needs two lines.
    ASSERT_EQ(lines.size(), 2u);
    // Words of the data line must equal the six shown cells, which only holds if the cells are
    // separated by blanks and contain none.
    EXPECT_EQ(Words(lines[1]), expected);
    // The header names the units; its words split at the blanks after the commas.
    EXPECT_NE(lines[0].find("t, " + std::string(c.temperatureUnit)), std::string::npos);
    EXPECT_NE(lines[0].find("p, " + std::string(c.pressureUnit)), std::string::npos);
  }
}

// ---------------------------------------------------------------------------
// Series: by step and by count, linear and logarithmic, both ends included.

struct SeriesCase {
  Args args;
  // What MakeSeries is given for the same options; its result is taken as the list of values the
  // CLI must print.
  SeriesRequest request;
  std::string_view temperatureUnit;
  std::string_view pressureUnit;
};

// Fills every field of a SeriesRequest. The cases pass 0 for whichever of step or count their
// SeriesBy leaves unused.
SeriesRequest Series(Variable variable, std::string_view unit, double from, double to, SeriesBy by, double step,
                     std::int64_t count, Spacing spacing) {
  SeriesRequest r;
  r.variable = variable;
  r.unit = std::string(unit);
  r.from = from;
  r.to = to;
  r.by = by;
  r.step = step;
  r.count = count;
  r.spacing = spacing;
  return r;
}

// Both ends are always included: from 10 to 11 by 0.3 the engine's values must start at 10 and end
// exactly at 11, even though 11 is not 10 plus a whole number of steps. "-0" is checked against a
// request from 0, which passes because -0.0 == 0.0. With --log a step is a factor, as the engine's
// fault messages below say.
const SeriesCase kSeriesCases[] = {
    {{"--pressure", "--from", "1", "--to", "10", "--step", "0.5", "--unit", "МПа"},
     Series(Variable::Pressure, UNIT_MEGAPASCAL, 1, 10, SeriesBy::Step, 0.5, 0, Spacing::Linear),
     UNIT_CELSIUS,
     UNIT_MEGAPASCAL},
    {{"--temperature", "--from", "0", "--to", "370", "--count", "38"},
     Series(Variable::Temperature, UNIT_CELSIUS, 0, 370, SeriesBy::Count, 0, 38, Spacing::Linear),
     UNIT_CELSIUS,
     UNIT_PASCAL},
    {{"--temperature", "--from=10", "--to=11", "--step=0.3"},
     Series(Variable::Temperature, UNIT_CELSIUS, 10, 11, SeriesBy::Step, 0.3, 0, Spacing::Linear),
     UNIT_CELSIUS,
     UNIT_PASCAL},
    {{"--pressure", "--from", "1000", "--to", "22000000", "--count", "50", "--log"},
     Series(Variable::Pressure, UNIT_PASCAL, 1000, 22000000, SeriesBy::Count, 0, 50, Spacing::Logarithmic),
     UNIT_CELSIUS,
     UNIT_PASCAL},
    {{"--log", "--unit", "kPa", "--pressure", "--from", "1", "--to", "100", "--step", "1.5"},
     Series(Variable::Pressure, UNIT_KILOPASCAL, 1, 100, SeriesBy::Step, 1.5, 0, Spacing::Logarithmic),
     UNIT_CELSIUS,
     UNIT_KILOPASCAL},
    {{"--temperature", "--from", "300", "--to", "600", "--step", "50", "--unit", "K", "--pressure-unit", "MPa"},
     Series(Variable::Temperature, UNIT_KELVIN, 300, 600, SeriesBy::Step, 50, 0, Spacing::Linear),
     UNIT_KELVIN,
     UNIT_MEGAPASCAL},
    {{"--temperature", "--from", "-0", "--to", "1", "--count", "2"},
     Series(Variable::Temperature, UNIT_CELSIUS, 0, 1, SeriesBy::Count, 0, 2, Spacing::Linear),
     UNIT_CELSIUS,
     UNIT_PASCAL},
};

TEST(CliSeries, EveryValueOfTheEnginesSeriesCalculatedAsTheWindowDoes) {
  for (const SeriesCase& c : kSeriesCases) {
    SCOPED_TRACE(Describe(c.args));
    // MakeSeries returns either the values or a SeriesError; every case here is one the engine
    // accepts.
    const auto series = MakeSeries(c.request);
    ASSERT_TRUE(std::holds_alternative<std::vector<double>>(series));
    const auto& values = std::get<std::vector<double>>(series);
    // At least two values, so front and back are the two distinct ends of the series.
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values.front(), c.request.from);
    EXPECT_EQ(values.back(), c.request.to);
    std::string expected = CsvHeader(c.temperatureUnit, c.pressureUnit) + "\n";
    // Each value is calculated in the case's units, as the window would, and printed as one CSV
    // line.
    for (double v : values)
      expected += Join(Shown(Calculated(c.request.variable, v, c.temperatureUnit, c.pressureUnit)), ",") + "\n";

    Args csvArgs = c.args;
    csvArgs.push_back("--csv");
    const ProgramRun csv = Cli(csvArgs);
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.err, "");
    EXPECT_EQ(csv.out, expected);

    const ProgramRun text = Cli(c.args);
    EXPECT_EQ(text.status, 0);
    // The text form gets one line per value plus the header; its cells are checked against the
    // engine in CliText and CliValue.
    EXPECT_EQ(Lines(text.out).size(), values.size() + 1);
  }
}

// ---------------------------------------------------------------------------
// Faults: exit code 2, nothing on standard output, one line on standard
// error; the engine's own message where the engine finds the fault.

std::string PressureRange(double value, std::string_view unit) {
  // Gets the engine's own range message through its callback. EXPECT_FALSE fails the calling test
  // if the value turns out to be in range, in which case the message stays empty.
  std::string message;
  EXPECT_FALSE(CheckPressureRange(value, unit, [&message](const std::string& m) { message = m; }));
  return message;
}

std::string TemperatureRange(double value, std::string_view unit) {
  std::string message;
  EXPECT_FALSE(CheckTemperatureRange(value, unit, [&message](const std::string& m) { message = m; }));
  return message;
}

struct ErrorCase {
  Args args;
  std::string message;  // the whole line after "parovik-cli: ", when exact
  // When false, `message` only has to occur somewhere in the line.
  bool exact;
};

// Builds a case whose whole message must match.
ErrorCase Exact(Args args, std::string message) { return {std::move(args), std::move(message), true}; }
// Builds a case whose message only has to contain the given part.
ErrorCase Containing(Args args, std::string part) { return {std::move(args), std::move(part), false}; }

// A function rather than a constant array: the range messages are computed by the engine, and the
// EXPECT_FALSE inside PressureRange and TemperatureRange reports into the test that calls this.
std::vector<ErrorCase> ErrorCases() {
  // The count cases show the border between parsing and the engine. 99999999999999999999 and
  // -9223372036854775809 fall outside a 64-bit integer, so the parser reports them with the range
  // "(от 2 до 1000000)". 9223372036854775807, the largest 64-bit value, parses, so the engine
  // rejects it in its own words. Likewise 1e309 and 1e-400 fall outside a double, but 1e309x is
  // still "не число". The "2,5" case must quote «2.5» with a dot, which the input does not
  // contain.
  return {
      // Values outside the table: the window's range message.
      Exact({"--temperature", "-5"}, TemperatureRange(-5, UNIT_CELSIUS)),
      Exact({"--temperature=-5"}, TemperatureRange(-5, UNIT_CELSIUS)),
      Exact({"--temperature", "-1e-9", "--unit", "C"}, TemperatureRange(-1e-9, UNIT_CELSIUS)),
      Exact({"--temperature", "374.13"}, TemperatureRange(374.13, UNIT_CELSIUS)),
      Exact({"--temperature", "700", "--unit", "K"}, TemperatureRange(700, UNIT_KELVIN)),
      Exact({"--pressure", "600"}, PressureRange(600, UNIT_PASCAL)),
      Exact({"--pressure", "0.5", "--unit", "кПа"}, PressureRange(0.5, UNIT_KILOPASCAL)),
      Exact({"--pressure", "23", "--unit", "МПа"}, PressureRange(23, UNIT_MEGAPASCAL)),
      Exact({"--pressure", "-1", "--unit", "MPa"}, PressureRange(-1, UNIT_MEGAPASCAL)),
      // Out of a double's or a count's range: not a typing slip, said so.
      Exact({"--temperature", "1e309"}, "--temperature: «1e309» — значение вне допустимого диапазона"),
      Exact({"--pressure=-1e400"}, "--pressure: «-1e400» — значение вне допустимого диапазона"),
      Exact({"--temperature", "--from", " +1e999", "--to", "5", "--count", "3"},
            "--from: « +1e999» — значение вне допустимого диапазона"),
      Exact({"--temperature", "--from", "1", "--to", "2e308", "--count", "3"},
            "--to: «2e308» — значение вне допустимого диапазона"),
      Exact({"--temperature", "--from", "1", "--to", "5", "--step", "1e-400"},
            "--step: «1e-400» — значение вне допустимого диапазона"),
      Exact({"--temperature", "--from", "1", "--to", "5", "--count", "99999999999999999999"},
            "--count: «99999999999999999999» — значение вне допустимого диапазона (от 2 до 1000000)"),
      Exact({"--temperature", "--from", "1", "--to", "5", "--count", "-9223372036854775809"},
            "--count: «-9223372036854775809» — значение вне допустимого диапазона (от 2 до 1000000)"),
      // A count that fits is the engine's to judge.
      Exact({"--temperature", "--from", "1", "--to", "5", "--count", "9223372036854775807"},
            "--count: от 2 до 1000000 точек."),
      // Malformed stays malformed, however large.
      Exact({"--temperature", "1e309x"}, "--temperature: «1e309x» — не число"),
      Exact({"--temperature", "--from", "1", "--to", "5", "--count", "1e30"}, "--count: «1e30» — не целое число"),
      // Malformed values and units.
      Containing({"--temperature", "abc"}, "«abc» — не число"),
      Containing({"--temperature", "2,5"}, "«2.5»"),
      Containing({"--temperature", "nan"}, "«nan»"),
      Containing({"--temperature", "inf"}, "«inf»"),
      Containing({"--temperature", "0x10"}, "«0x10»"),
      Containing({"--temperature", "1e999"}, "«1e999»"),
      Containing({"--pressure="}, "«» — не число"),
      Containing({"--temperature", "--from", "a", "--to", "5", "--count", "3"}, "--from: «a»"),
      Containing({"--temperature", "--from", "1", "--to", "5", "--count", "3.5"}, "--count: «3.5»"),
      Containing({"--temperature", "--from", "1", "--to", "5", "--count", "99999999999999999999"}, "--count"),
      Containing({"--temperature", "100", "--unit", "bar"}, "«bar»"),
      Containing({"--pressure", "2", "--unit", "°С"}, "неизвестная единица давления «°С»"),
      Containing({"--temperature", "100", "--unit", "Па"}, "неизвестная единица температуры «Па»"),
      Containing({"--temperature", "100", "--pressure-unit", "bar"}, "--pressure-unit"),
      Containing({"--table", "--temperature-unit", "F"}, "--temperature-unit"),
      Containing({"--pressure", "2", "--unit", "мбар"}, "неизвестная единица давления «мбар»"),
      Containing({"--pressure", "2", "--unit", "МРа"}, "«МРа»"),  // a Cyrillic Р, not a P
      // Usage.
      Containing({}, "--pressure"),
      Containing({"--csv"}, "--pressure"),
      Containing({"--pressure", "1", "--temperature", "2"}, "--temperature"),
      Containing({"--pressure"}, "--pressure"),
      Containing({"--pressure", "--to", "5", "--step", "1"}, "--from"),
      Containing({"--pressure", "--from", "5", "--step", "1"}, "--to"),
      Containing({"--pressure", "--from", "1", "--to", "5"}, "--count"),
      Containing({"--pressure", "--from", "1", "--to", "5", "--step", "1", "--count", "3"}, "--step"),
      Containing({"--pressure", "2", "--from", "1"}, "--from"),
      Containing({"--temperature", "100", "--log"}, "--log"),
      Containing({"--temperature", "100", "--count", "3"}, "--count"),
      Containing({"--bogus"}, "«--bogus»"),
      Containing({"--pressure", "2", "--bogus=1"}, "«--bogus»"),
      Containing({"-x"}, "«-x»"),
      Containing({"--temperature", "100", "extra"}, "«extra»"),
      Containing({"--temperature", "100", "--unit"}, "--unit"),
      Containing({"--temperature", "--from"}, "--from"),
      Containing({"--temperature", "100", "--temperature", "100"}, "дважды"),
      Containing({"--csv", "--json", "--table"}, "--json"),
      Containing({"--table", "--pressure", "1"}, "--pressure"),
      Containing({"--table", "--unit", "K"}, "--unit"),
      Containing({"--table", "--log"}, "--log"),
      Containing({"--table", "--csv=yes"}, "--csv"),
      Containing({"--pressure", "2", "--unit", "MPa", "--pressure-unit", "kPa"}, "--pressure-unit"),
  };
}

// The same contract holds for every case: exit code 2, empty standard output, and one line on
// standard error starting "parovik-cli: ".
TEST(CliErrors, OneLineOnStandardErrorAndExitCode2) {
  for (const ErrorCase& c : ErrorCases()) {
    SCOPED_TRACE(Describe(c.args));
    const ProgramRun run = Cli(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // ASSERT, because back() on an empty string would be undefined.
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.back(), '\n');
    // Exactly one '\n', and it is the last byte, so the error is a single line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    const std::string prefix = "parovik-cli: ";
    ASSERT_TRUE(run.err.starts_with(prefix)) << run.err;
    // The message without the prefix and without the final '\n'.
    const std::string message = run.err.substr(prefix.size(), run.err.size() - prefix.size() - 1);
    if (c.exact)
      EXPECT_EQ(message, c.message);
    else
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // A terminal user never sees the fill dialog's fields.
    EXPECT_EQ(message.find("Поле"), std::string::npos) << message;
  }
}

// A series' fault names the option the user typed where the engine names the
// fill dialog's field («До»): the option, then the rest of the engine's words.
TEST(CliErrors, SeriesFaultsNameTheirOption) {
  // Short names for the table of cases below.
  const auto T = Variable::Temperature;
  const auto P = Variable::Pressure;
  const struct {
    Args args;
    SeriesRequest request;
    // The option the CLI must name where the engine names the dialog's field.
    std::string option;
    std::string rest;  // the engine's message after the field's name
  } cases[] = {
      {{"--pressure", "--from", "100", "--to", "1000", "--count", "3"},
       Series(P, UNIT_PASCAL, 100, 1000, SeriesBy::Count, 0, 3, Spacing::Linear),
       "--from",
       PressureRange(100, UNIT_PASCAL)},
      {{"--temperature", "--from", "0", "--to", "400", "--count", "3"},
       Series(T, UNIT_CELSIUS, 0, 400, SeriesBy::Count, 0, 3, Spacing::Linear),
       "--to",
       TemperatureRange(400, UNIT_CELSIUS)},
      {{"--pressure", "--from", "1", "--to", "30", "--count", "3", "--unit", "мпа"},
       Series(P, UNIT_MEGAPASCAL, 1, 30, SeriesBy::Count, 0, 3, Spacing::Linear),
       "--to",
       PressureRange(30, UNIT_MEGAPASCAL)},
      {{"--temperature", "--from", "10", "--to", "5", "--count", "3"},
       Series(T, UNIT_CELSIUS, 10, 5, SeriesBy::Count, 0, 3, Spacing::Linear),
       "--to",
       "конец ряда меньше его начала (5 < 10)."},
      {{"--temperature", "--from", "0", "--to", "100", "--count", "1"},
       Series(T, UNIT_CELSIUS, 0, 100, SeriesBy::Count, 0, 1, Spacing::Linear),
       "--count",
       "от 2 до 1000000 точек."},
      {{"--temperature", "--from", "0", "--to", "100", "--count", "1000001"},
       Series(T, UNIT_CELSIUS, 0, 100, SeriesBy::Count, 0, 1000001, Spacing::Linear),
       "--count",
       "от 2 до 1000000 точек."},
      {{"--temperature", "--from", "0", "--to", "100", "--step", "0"},
       Series(T, UNIT_CELSIUS, 0, 100, SeriesBy::Step, 0, 0, Spacing::Linear),
       "--step",
       "шаг должен быть больше нуля."},
      {{"--temperature", "--from", "0", "--to", "100", "--step", "-1"},
       Series(T, UNIT_CELSIUS, 0, 100, SeriesBy::Step, -1, 0, Spacing::Linear),
       "--step",
       "шаг должен быть больше нуля."},
      {{"--temperature", "--from", "0", "--to", "100", "--step", "1e-5"},
       Series(T, UNIT_CELSIUS, 0, 100, SeriesBy::Step, 1e-5, 0, Spacing::Linear),
       "--step",
       "шаг слишком мал, точек было бы больше 1000000."},
      {{"--temperature", "--from", "0", "--to", "100", "--count", "3", "--log"},
       Series(T, UNIT_CELSIUS, 0, 100, SeriesBy::Count, 0, 3, Spacing::Logarithmic),
       "--log",
       "логарифмическая шкала не проходит через ноль, начало ряда должно быть больше нуля."},
      {{"--temperature", "--from", "1", "--to", "100", "--step", "0.5", "--log"},
       Series(T, UNIT_CELSIUS, 1, 100, SeriesBy::Step, 0.5, 0, Spacing::Logarithmic),
       "--step",
       "при логарифмической шкале шаг — множитель, он должен быть больше 1."},
  };
  // Each case is checked twice: the engine must reject the request with a message ending in ": "
  // plus the rest, and the CLI must print that rest after the option.
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.args));
    const auto series = MakeSeries(c.request);
    // The engine itself must refuse the request, so the case proves this is the engine's verdict
    // and not one made by the CLI's parser.
    ASSERT_TRUE(std::holds_alternative<SeriesError>(series));
    // The engine's words, which the window shows with its field's name.
    EXPECT_TRUE(std::get<SeriesError>(series).message.ends_with(": " + c.rest))
        << std::get<SeriesError>(series).message;
    // For "--from 0 --to 400 --count 3", the engine's message ends in ": " followed by
    // TemperatureRange(400, °С), and the CLI must print "parovik-cli: --to: " followed by that
    // same text.
    const ProgramRun run = Cli(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "parovik-cli: " + c.option + ": " + c.rest + "\n");
  }
}

// ---------------------------------------------------------------------------
// Help and version.

TEST(CliHelp, HelpAndVersionGoToStandardOutputWithExitCode0) {
  // The third list shows that --help wins over an otherwise complete query, with nothing else
  // printed.
  for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--pressure", "1", "--help"}}) {
    SCOPED_TRACE(Describe(args));
    const ProgramRun run = Cli(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with("parovik-cli")) << run.out;
    // The help must mention every option, a worked example with a Cyrillic unit, and the JSON unit
    // ids.
    for (const char* word : {"--pressure", "--temperature", "--unit", "--from", "--to", "--step", "--count", "--log",
                             "--table", "--csv", "--json", "--temperature-unit", "--pressure-unit", "--version",
                             "parovik-cli --pressure 2 --unit МПа", "\"unit_ids\"", "\"kJ/(kg*K)\""})
      EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
  const ProgramRun version = Cli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  // Both this line and the next must hold, so changing kParovikVersion also means changing the
  // literal below.
  EXPECT_EQ(version.out, std::string("parovik-cli ") + kParovikVersion + "\n");
  EXPECT_EQ(version.out, "parovik-cli 1.0.0.1\n");
}

// ---------------------------------------------------------------------------
// The forms: aligned text, CSV by RFC 4180, JSON.

TEST(CliText, ColumnsAreRightAlignedUnderAHeader) {
  // 30 values plus the header make the 31 lines asserted below.
  const ProgramRun ok = Cli({"--temperature", "--from", "0.01", "--to", "374.12", "--count", "30"});
  ASSERT_EQ(ok.status, 0);
  const std::vector<std::string> lines = Lines(ok.out);
  ASSERT_EQ(lines.size(), 31u);
  // Header cells contain blanks, so they are compared as the word sequence of all six headers
  // rather than as cells.
  EXPECT_EQ(Words(Join(Headers(UNIT_CELSIUS, UNIT_PASCAL), " ")), Words(lines[0]));
  // Right-aligned: every line ends in the same column, and each column's
  // right edge is where its header's is.
  for (const std::string& line : lines) {
    // Widths are counted in code points because the header holds multi-byte characters; equal
    // widths plus no trailing blank mean every line ends in the same column.
    EXPECT_EQ(Width(line), Width(lines[0])) << line;
    EXPECT_NE(line.back(), ' ');
  }
  // The code-point column just past each header's text, where right alignment puts the end of each
  // number below it.
  std::vector<std::size_t> ends;
  std::string_view header = lines[0];
  for (const std::string& h : Headers(UNIT_CELSIUS, UNIT_PASCAL)) {
    // find returns the first occurrence; each header differs from the others, for example "h', "
    // and "h'', ".
    const std::size_t at = header.find(h);
    ASSERT_NE(at, std::string_view::npos);
    ends.push_back(Width(header.substr(0, at + h.size())));
  }
  // Data lines are ASCII, so a code-point column from the header is also a byte index into them.
  for (std::size_t i = 1; i < lines.size(); ++i)
    for (std::size_t e : ends) {
      // The character just left of a column's end is part of its number (the
      // lines below the header are ASCII: a byte is a column).
      EXPECT_NE(lines[i][e - 1], ' ') << lines[i];
      // The last column ends at the line's end, so there is no character after it to check.
      if (e < lines[i].size()) {
        EXPECT_EQ(lines[i][e], ' ') << lines[i];
      }
    }
}

// Fields of CSV text by RFC 4180: quoted fields may hold commas, quotes and line breaks.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  // Starts with one empty record, and each '\n' opens another. Text that ends in a line break
  // therefore leaves a last record that is empty, which is checked and removed. For example,
  // "\"a,b\",1\n" gives {{"a,b", "1"}}.
  std::vector<std::vector<std::string>> records(1);
  std::string field;
  bool quoted = false;
  // A quote opens a quoted field only before the field's first character; atStart becomes true
  // again after each ',' and '\n'.
  bool atStart = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes, "" stands for one quote character, and i skips the second quote.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && atStart) {
      quoted = true;
      atStart = false;
    } else if (c == ',') {
      records.back().push_back(field);
      field.clear();
      atStart = true;
    } else if (c == '\n') {
      records.back().push_back(field);
      field.clear();
      records.emplace_back();
      atStart = true;
    } else {
      EXPECT_NE(c, '"') << "a quote inside an unquoted field";
      field += c;
      atStart = false;
    }
  }
  // An unclosed quote at the end of the text fails the test.
  EXPECT_FALSE(quoted);
  EXPECT_TRUE(records.back().empty() && field.empty()) << "the last line ends in a line break";
  records.pop_back();
  return records;
}

TEST(CliCsv, HeaderWithUnitsThenSixNumbersALine) {
  const Args args = {"--pressure",         "--from", "0.001", "--to", "22.115", "--count", "25", "--unit", "MPa",
                     "--temperature-unit", "K",      "--csv"};
  const ProgramRun run = Cli(args);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const auto records = ParseCsv(run.out);
  // 25 values plus the header make 26 records.
  ASSERT_EQ(records.size(), 26u);
  // Once parsed, the quoted header cells must equal the plain headers.
  EXPECT_EQ(records[0], Headers(UNIT_KELVIN, UNIT_MEGAPASCAL));
  // The same request given to the engine. std::get throws if the engine were to refuse it, and
  // gtest reports that as a failure.
  const auto values = std::get<std::vector<double>>(
      MakeSeries(Series(Variable::Pressure, UNIT_MEGAPASCAL, 0.001, 22.115, SeriesBy::Count, 0, 25, Spacing::Linear)));
  for (std::size_t i = 1; i < records.size(); ++i)
    EXPECT_EQ(records[i], Shown(Calculated(Variable::Pressure, values[i - 1], UNIT_KELVIN, UNIT_MEGAPASCAL)));
}

// A JSON value, read minimally: enough to check the shape and keep each
// number's text as it was written.
struct Json {
  // A default Json is Null, which is what Value leaves for the literal null.
  enum class Kind { Null, Boolean, Number, String, Array, Object } kind = Kind::Null;
  std::string text;               // a number's text or a string's value
  std::vector<Json> items;        // an array's items, or an object's values
  std::vector<std::string> keys;  // an object's keys, in order

  // Linear search; the first matching key wins, and a missing key gives nullptr. The pointer
  // points into items and is valid only while this Json is unchanged.
  const Json* Member(std::string_view key) const {
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return &items[i];
    return nullptr;
  }
};

// A recursive-descent reader over a string_view it does not own. The text must outlive the reader;
// in the tests, run.out outlives the temporary reader.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // The whole text must be a single value, followed only by whitespace; trailing text makes the
  // result nullopt.
  std::optional<Json> Document() {
    auto value = Value();
    Blanks();
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // Skips the four JSON whitespace characters: space, tab, CR and LF.
  void Blanks() {
    while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) ++at_;
  }
  // Skips blanks first, so callers can expect a delimiter after any whitespace; consumes c only
  // when it is next.
  bool Take(char c) {
    Blanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string s;
    while (at_ < text_.size() && text_[at_] != '"') {
      if (static_cast<unsigned char>(text_[at_]) < 0x20) return std::nullopt;
      if (text_[at_] == '\\') {
        if (++at_ == text_.size()) return std::nullopt;
        const char e = text_[at_];
        if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) return std::nullopt;
        s += e;
      } else {
        s += text_[at_];
      }
      ++at_;
    }
    if (at_ == text_.size()) return std::nullopt;
    // Steps past the closing quote.
    ++at_;
    return s;
  }
  // -?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?
  std::optional<std::string> Number() {
    // The number is kept as the text written, so "2501" stays "2501" and can be compared with
    // FormatShown's text.
    const std::size_t start = at_;
    const auto digits = [this] {
      const std::size_t from = at_;
      while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
      return at_ - from;
    };
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    const std::size_t intStart = at_;
    const std::size_t intDigits = digits();
    // "0" is accepted, "01" and a bare "-" are not.
    if (intDigits == 0 || (intDigits > 1 && text_[intStart] == '0')) return std::nullopt;
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      // A '.' must be followed by at least one digit, so "1." fails.
      if (digits() == 0) return std::nullopt;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (digits() == 0) return std::nullopt;
    }
    return std::string(text_.substr(start, at_ - start));
  }
  // Chooses the kind by the next character; objects and arrays recurse through Value for their
  // items. Any failure returns nullopt up to Document.
  std::optional<Json> Value() {
    Blanks();
    if (at_ == text_.size()) return std::nullopt;
    Json j;
    const char c = text_[at_];
    if (c == '{') {
      j.kind = Json::Kind::Object;
      ++at_;
      // An empty object "{}" has no keys.
      if (Take('}')) return j;
      do {
        auto key = String();
        // Every member is a string key, then ':', then a value; a missing colon fails.
        if (!key || !Take(':')) return std::nullopt;
        auto value = Value();
        if (!value) return std::nullopt;
        j.keys.push_back(*key);
        j.items.push_back(*value);
      } while (Take(','));
      if (!Take('}')) return std::nullopt;
    } else if (c == '[') {
      j.kind = Json::Kind::Array;
      ++at_;
      if (Take(']')) return j;
      do {
        auto value = Value();
        if (!value) return std::nullopt;
        j.items.push_back(*value);
      } while (Take(','));
      if (!Take(']')) return std::nullopt;
    } else if (c == '"') {
      j.kind = Json::Kind::String;
      auto s = String();
      if (!s) return std::nullopt;
      j.text = *s;
    } else if (text_.substr(at_).starts_with("true") || text_.substr(at_).starts_with("false")) {
      j.kind = Json::Kind::Boolean;
      at_ += text_[at_] == 't' ? 4 : 5;
    } else if (text_.substr(at_).starts_with("null")) {
      // The kind stays Null.
      at_ += 4;
    } else {
      // Anything else must be a number by the grammar above.
      j.kind = Json::Kind::Number;
      auto n = Number();
      if (!n) return std::nullopt;
      j.text = *n;
    }
    return j;
  }

  // The text being read; the reader does not own it.
  std::string_view text_;
  // Only ever advances; Document compares it with the text's size to check that everything was
  // read.
  std::size_t at_ = 0;
};

TEST(CliJson, UnitsOnceAndOneObjectOfNumbersAState) {
  struct {
    Args args;
    Variable variable;
    std::vector<double> values;
    std::string_view t;
    std::string_view p;
    std::string_view tId;  // the ASCII ids a script compares with
    std::string_view pId;
  } cases[] = {
      {{"--pressure", "2", "--unit", "МПа", "--json"},
       Variable::Pressure,
       {2},
       UNIT_CELSIUS,
       UNIT_MEGAPASCAL,
       "C",
       "MPa"},
      // Near 0 °С: negative numbers (h' -0.04, s' -0.0002) and a zero.
      {{"--temperature", "--from", "0", "--to", "0.5", "--count", "3", "--json", "--temperature-unit", "C"},
       Variable::Temperature,
       std::get<std::vector<double>>(
           MakeSeries(Series(Variable::Temperature, UNIT_CELSIUS, 0, 0.5, SeriesBy::Count, 0, 3, Spacing::Linear))),
       UNIT_CELSIUS,
       UNIT_PASCAL,
       "C",
       "Pa"},
      {{"--temperature", "400", "--unit", "к", "--pressure-unit", "кпа", "--json"},
       Variable::Temperature,
       {400},
       UNIT_KELVIN,
       UNIT_KILOPASCAL,
       "K",
       "kPa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.args));
    const ProgramRun run = Cli(c.args);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The output must be one complete JSON value.
    const std::optional<Json> document = JsonReader(run.out).Document();
    ASSERT_TRUE(document.has_value()) << run.out;
    ASSERT_EQ(document->kind, Json::Kind::Object);
    // The keys and their order are fixed: units, then unit_ids, then states.
    EXPECT_EQ(document->keys, (std::vector<std::string>{"units", "unit_ids", "states"}));
    const Json* units = document->Member("units");
    const Json* ids = document->Member("unit_ids");
    const Json* states = document->Member("states");
    ASSERT_TRUE(units && ids && states);
    ASSERT_EQ(units->kind, Json::Kind::Object);
    // The units as shown in the window: the chosen temperature and pressure units, and fixed units
    // for enthalpy and entropy.
    const std::pair<const char*, std::string_view> expectedUnits[] = {{"temperature", c.t},
                                                                      {"pressure", c.p},
                                                                      {"enthalpy", "кДж/кг"},
                                                                      {"entropy", "кДж/(кг*K)"}};
    // Exactly four keys, so an extra unit fails even though the loop only looks up known keys.
    ASSERT_EQ(units->keys.size(), 4u);
    for (const auto& [key, unit] : expectedUnits) {
      const Json* u = units->Member(key);
      ASSERT_TRUE(u) << key;
      EXPECT_EQ(u->kind, Json::Kind::String);
      EXPECT_EQ(u->text, unit);
    }
    // Beside each unit as shown, its ASCII id: the same keys, plain ASCII.
    ASSERT_EQ(ids->kind, Json::Kind::Object);
    // The same keys in the same order as units.
    EXPECT_EQ(ids->keys, units->keys);
    const std::pair<const char*, std::string_view> expectedIds[] = {{"temperature", c.tId},
                                                                    {"pressure", c.pId},
                                                                    {"enthalpy", "kJ/kg"},
                                                                    {"entropy", "kJ/(kg*K)"}};
    for (const auto& [key, id] : expectedIds) {
      const Json* u = ids->Member(key);
      ASSERT_TRUE(u) << key;
      EXPECT_EQ(u->kind, Json::Kind::String);
      EXPECT_EQ(u->text, id);
      // Only 0x21 to 0x7E pass. A byte of a UTF-8 letter fails whether char is signed (negative)
      // or unsigned (0x80 or more).
      EXPECT_TRUE(std::all_of(u->text.begin(), u->text.end(), [](char ch) { return ch > 0x20 && ch < 0x7F; }))
          << u->text;
    }
    ASSERT_EQ(states->kind, Json::Kind::Array);
    ASSERT_EQ(states->items.size(), c.values.size());
    // Each state's keys, in this order, matching Shown's columns.
    const char* keys[] = {"temperature", "pressure", "h_water", "h_steam", "s_water", "s_steam"};
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      const Json& state = states->items[i];
      ASSERT_EQ(state.kind, Json::Kind::Object);
      ASSERT_EQ(state.keys.size(), 6u);
      const std::vector<std::string> shown = Shown(Calculated(c.variable, c.values[i], c.t, c.p));
      for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(state.keys[k], keys[k]);
        EXPECT_EQ(state.items[k].kind, Json::Kind::Number) << state.items[k].text;
        // The JSON number's text must equal the shown cell, so a value such as -0.04 is written
        // exactly as the window shows it.
        EXPECT_EQ(state.items[k].text, shown[k]);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The table: 362 rows, stored values as they are, converted into other units.

TEST(CliTable, AllRowsInTheChosenUnits) {
  struct {
    Args args;
    std::string_view t;
    std::string_view p;
  } cases[] = {
      {{"--table", "--csv"}, UNIT_CELSIUS, UNIT_PASCAL},
      {{"--table", "--csv", "--temperature-unit", "K", "--pressure-unit", "МПа"}, UNIT_KELVIN, UNIT_MEGAPASCAL},
      {{"--csv", "--pressure-unit", "kpa", "--table"}, UNIT_CELSIUS, UNIT_KILOPASCAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.args));
    const ProgramRun run = Cli(c.args);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const auto records = ParseCsv(run.out);
    // One header record, then one record per row of the table.
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kSaturationRowCount) + 1);
    EXPECT_EQ(records[0], Headers(c.t, c.p));
    // Checks the first, second, middle and last rows; the middle is the integer half of
    // kSaturationRowCount.
    for (int i : {0, 1, kSaturationRowCount / 2, kSaturationRowCount - 1}) {
      const SaturationRow& row = SaturationTable[i];
      EXPECT_EQ(records[static_cast<std::size_t>(i) + 1],
                (std::vector<std::string>{FormatShown(FromCelsius(row.t, c.t)), FormatShown(FromPascal(row.p, c.p)),
                                          FormatShown(row.hWater), FormatShown(row.hSteam), FormatShown(row.sWater),
                                          FormatShown(row.sSteam)}))
          << "row " << i;
    }
  }
  // In the window's starting units the stored numbers are printed as they are.
  const ProgramRun text = Cli({"--table"});
  ASSERT_EQ(text.status, 0);
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kSaturationRowCount) + 1);
  const SaturationRow& first = SaturationTable[0];
  const SaturationRow& last = SaturationTable[kSaturationRowCount - 1];
  // The first row is also pinned as text, so the literals and the table must agree.
  EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"0", "610.8", "-0.04", "2501", "-0.0002", "9.1565"}));
  EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{FormatShown(first.t), FormatShown(first.p),
                                                       FormatShown(first.hWater), FormatShown(first.hSteam),
                                                       FormatShown(first.sWater), FormatShown(first.sSteam)}));
  EXPECT_EQ(Words(lines.back()),
            (std::vector<std::string>{FormatShown(last.t), FormatShown(last.p), FormatShown(last.hWater),
                                      FormatShown(last.hSteam), FormatShown(last.sWater), FormatShown(last.sSteam)}));
  const ProgramRun json = Cli({"--table", "--json"});
  ASSERT_EQ(json.status, 0);
  const std::optional<Json> document = JsonReader(json.out).Document();
  ASSERT_TRUE(document.has_value());
  ASSERT_TRUE(document->Member("states"));
  // JSON gives one state per table row.
  EXPECT_EQ(document->Member("states")->items.size(), static_cast<std::size_t>(kSaturationRowCount));
}

// ---------------------------------------------------------------------------
// A closed output ends the program quietly; a failed write is one line.

TEST(CliOutput, AClosedOutputEndsItQuietly) {
  RunSettings closed;
  closed.outputClosed = true;
  // Output long and short, and help and version, all with a closed standard output.
  for (const Args& args : {Args{"--table"}, Args{"--table", "--csv"}, Args{"--help"}, Args{"--version"},
                           Args{"--temperature", "100", "--json"}}) {
    SCOPED_TRACE(Describe(args));
    const ProgramRun run = Cli(args, closed);
    EXPECT_EQ(run.status, 0);  // not 128 + SIGPIPE
    EXPECT_EQ(run.err, "");
  }
  // A reader that stops after the first line, as head -1 does, of an output
  // far larger than the pipe holds.
  RunSettings oneLine;
  // RunProgram's reader stops after this limit, as the comment above says.
  oneLine.readLimit = 1;
  // 300000 rows are far more than a pipe holds, so the program writes into a pipe nobody reads; it
  // must still exit with 0 and print nothing on standard error.
  const ProgramRun run =
      Cli({"--pressure", "--from", "1000", "--to", "22000000", "--count", "300000", "--csv"}, oneLine);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The reader got at least the first line before it stopped.
  EXPECT_FALSE(run.out.empty());
}

TEST(CliOutput, AFullDiskIsOneLineAndExitCode1) {
  RunSettings full;
  // Every write to /dev/full fails with ENOSPC, so the program's write error path is taken.
  full.outputPath = "/dev/full";
  const ProgramRun run = Cli({"--table"}, full);
  // Exit code 1 for a failed write, apart from the 2 used for faults in the input.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err, "parovik-cli: не удалось записать вывод: на диске не хватило места\n");
  // The same line built from WriteFailureReason, so the message and the engine's text for ENOSPC
  // must agree.
  EXPECT_EQ(run.err, "parovik-cli: не удалось записать вывод: " + WriteFailureReason(ENOSPC) + "\n");
}

// ---------------------------------------------------------------------------
// The same bytes in "C" and in the decimal-comma locale, whatever the test's own.

TEST(CliLocale, IdenticalOutputInCAndRussian) {
  // Cases with decimals, a series with --log, an error and the help, all run in both locales.
  const Args cases[] = {
      {"--table"},
      {"--table", "--json", "--temperature-unit", "K", "--pressure-unit", "MPa"},
      {"--pressure", "--from", "1", "--to", "22", "--step", "0.25", "--unit", "МПа", "--csv"},
      {"--temperature", "--from", "0.5", "--to", "370", "--count", "40", "--log"},
      {"--temperature", "-5"},
      {"--temperature", "2,5"},
      {"--pressure", "--from", "1", "--to", "5", "--step", "0.5", "--unit", "MPa", "--log"},
      {"--help"},
  };
  for (const Args& args : cases) {
    SCOPED_TRACE(Describe(args));
    RunSettings c;
    // The plain "C" locale, with a dot as the decimal separator.
    c.environment = {"LC_ALL=C", "LANG=C"};
    RunSettings ru;
    // The Russian UTF-8 locale, whose decimal separator is a comma.
    ru.environment = {"LC_ALL=ru_RU.UTF-8", "LANG=ru_RU.UTF-8"};
    const ProgramRun inC = Cli(args, c);
    const ProgramRun inRussian = Cli(args, ru);
    // The two runs are compared byte for byte, with no expected text, so any difference caused by
    // the locale fails. The "2,5" case must be refused in the same words in both locales.
    EXPECT_EQ(inC.status, inRussian.status);
    EXPECT_EQ(inC.out, inRussian.out);
    EXPECT_EQ(inC.err, inRussian.err);
  }
}

}  // namespace
