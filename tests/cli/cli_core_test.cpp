// parovik-cli's pieces in-process: the number text against FormatShown, the
// unit names, the reading of arguments, CSV and JSON quoting.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "cli/output.h"
#include "cli/request.h"
#include "engine/saturation_table.h"
#include "engine/series.h"
#include "engine/state.h"
#include "engine/units.h"

namespace {

// WriteShown fills the buffer and returns the number of characters it wrote, which becomes the
// string's length; the test relies on 32 bytes holding any text it writes.
std::string Written(double value) {
  char text[32];
  return {text, WriteShown(text, value)};
}

// Every value parovik-cli writes comes through the engine's WriteShown: it must be FormatShown's text, bit for
// bit, for the decimals the command line meets as for any double.
void ExpectShown(double value) { ASSERT_EQ(Written(value), FormatShown(value)) << std::hexfloat << value; }

// Random 64-bit patterns reinterpreted as doubles reach every exponent, subnormals included;
// patterns that make NaN or an infinity are skipped. The fixed seed makes a failure repeatable,
// and the hexfloat in ExpectShown's message names the exact value.
TEST(CliShown, SameTextAsFormatShownForArbitraryDoubles) {
  std::mt19937_64 random(20261214);
  for (int i = 0; i < 2000000; ++i) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) ExpectShown(value);
  }
}

TEST(CliShown, SameTextAsFormatShownForDecimals) {
  // m / 10^d and its neighbours, with up to 17 significant digits, across the
  // fixed-notation bounds 1e-4 and 1e15.
  std::mt19937_64 random(7);
  // The power of ten the integer is divided by, so values run from whole numbers down to 14
  // decimals.
  std::uniform_int_distribution<int> decimals(0, 14);
  std::uniform_int_distribution<int> digits(1, 17);
  for (int i = 0; i < 3000000; ++i) {
    // The integer has at most this many digits: with 3 digits the limit is 1000, so m lies in
    // 0..999.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::pow(10.0, digits(random)));
    const auto m = static_cast<double>(random() % limit);
    // For example m = 61080 with 2 decimals gives 610.8.
    const double value = m / std::pow(10.0, decimals(random));
    // One step toward zero or one step away from it, chosen at random, so values just beside a
    // short decimal are checked too.
    const double neighbour = random() % 2 ? std::nextafter(value, 0.0) : std::nextafter(value, 1e300);
    ExpectShown(value);
    ExpectShown(-value);
    ExpectShown(neighbour);
  }
}

TEST(CliShown, SameTextAsFormatShownAtTheEdges) {
  const double edges[] = {0.0,
                          -0.0,
                          1e-4,
                          -1e-4,
                          0.0001000000000001,
                          0.00009999999999999,
                          1e15,
                          999999999999999.0,
                          99999999999999.9,
                          9999999999999.99,
                          123456789012345.0,
                          1234567890123456.0,
                          0.1 + 0.2,
                          1.0 / 3.0,
                          273.15 + 6.982,
                          610.8 * 0.001,
                          610.8 * 0.000001,
                          22115000 * 0.000001,
                          std::numeric_limits<double>::min(),
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::lowest(),
                          std::numeric_limits<double>::epsilon()};
  // Each edge is checked with its neighbours on both sides; for 0.0 the step toward 1.0 gives the
  // smallest subnormal.
  for (double edge : edges) {
    ExpectShown(edge);
    ExpectShown(std::nextafter(edge, 0.0));
    ExpectShown(std::nextafter(edge, 2.0 * edge + 1.0));
  }
  // Negative zero is written without a sign, 1e-4 is still fixed notation, and 1e15 already takes
  // an exponent.
  EXPECT_EQ(Written(-0.0), "0");
  EXPECT_EQ(Written(610.8), "610.8");
  EXPECT_EQ(Written(0.0001), "0.0001");
  EXPECT_EQ(Written(1e15), "1e+15");
}

// Covers what the program writes: every column of every table row, each row's temperature and
// pressure in each unit, and every state along 20000-point series in both variables, in every pair
// of units and both spacings.
TEST(CliShown, SameTextAsFormatShownForWhatTheProgramWrites) {
  const std::string_view temperatureUnits[] = {UNIT_CELSIUS, UNIT_KELVIN};
  const std::string_view pressureUnits[] = {UNIT_PASCAL, UNIT_KILOPASCAL, UNIT_MEGAPASCAL};
  for (const SaturationRow& row : SaturationTable) {
    for (int column = 0; column < COLUMN_COUNT; ++column) ExpectShown(row.Column(column));
    for (std::string_view t : temperatureUnits) ExpectShown(FromCelsius(row.t, t));
    for (std::string_view p : pressureUnits) ExpectShown(FromPascal(row.p, p));
  }
  for (std::string_view t : temperatureUnits)
    for (std::string_view p : pressureUnits)
      for (Variable variable : {Variable::Pressure, Variable::Temperature}) {
        SeriesRequest r;
        r.variable = variable;
        r.unit = std::string(variable == Variable::Pressure ? p : t);
        // Ends within the table in every unit (a converted bound may round outside).
        r.from = variable == Variable::Pressure ? FromPascal(611, p) : FromCelsius(0.001, t);
        r.to = variable == Variable::Pressure ? FromPascal(22114000, p) : FromCelsius(374.1, t);
        r.count = 20000;
        for (Spacing spacing : {Spacing::Linear, Spacing::Logarithmic}) {
          r.spacing = spacing;
          const auto series = MakeSeries(r);
          // MakeSeries gives either the values or a SeriesError, whose message is shown if the
          // series could not be made.
          ASSERT_TRUE(std::holds_alternative<std::vector<double>>(series)) << std::get<SeriesError>(series).message;
          for (double value : std::get<std::vector<double>>(series)) {
            // The value is in the unit of the variable that is given, and the state comes back in
            // units t and p.
            const auto s = CalculateState(variable, value, t, p);
            ASSERT_TRUE(s.has_value());
            for (double cell : {s->temperature, s->pressure, s->hWater, s->hSteam, s->sWater, s->sSteam})
              ExpectShown(cell);
          }
        }
      }
}

// Each temperature name must be refused as a pressure and each pressure name as a temperature, so
// one lookup never takes the other's names.
TEST(CliUnits, TheWindowsNamesAndAsciiNames) {
  const struct {
    std::string_view name;
    std::string_view unit;
  } temperatures[] = {{"°С", UNIT_CELSIUS},
                      {"°C", UNIT_CELSIUS},
                      {"°c", UNIT_CELSIUS},
                      {"C", UNIT_CELSIUS},
                      {"c", UNIT_CELSIUS},
                      {"K", UNIT_KELVIN},
                      {"k", UNIT_KELVIN},
                      {"К", UNIT_KELVIN},
                      // Cyrillic as Latin: either case; the С alone is °С.
                      {"С", UNIT_CELSIUS},
                      {"с", UNIT_CELSIUS},
                      {"°с", UNIT_CELSIUS},
                      {"к", UNIT_KELVIN}},
    pressures[] = {{"Па", UNIT_PASCAL},      {"кПа", UNIT_KILOPASCAL}, {"МПа", UNIT_MEGAPASCAL},
                   {"Pa", UNIT_PASCAL},      {"pa", UNIT_PASCAL},      {"PA", UNIT_PASCAL},
                   {"kPa", UNIT_KILOPASCAL}, {"KPA", UNIT_KILOPASCAL}, {"kpa", UNIT_KILOPASCAL},
                   {"MPa", UNIT_MEGAPASCAL}, {"mpa", UNIT_MEGAPASCAL}, {"па", UNIT_PASCAL},
                   {"ПА", UNIT_PASCAL},      {"пА", UNIT_PASCAL},      {"кпа", UNIT_KILOPASCAL},
                   {"КПА", UNIT_KILOPASCAL}, {"Кпа", UNIT_KILOPASCAL}, {"мпа", UNIT_MEGAPASCAL},
                   {"МПА", UNIT_MEGAPASCAL}, {"мПа", UNIT_MEGAPASCAL}};
  for (const auto& [name, unit] : temperatures) {
    EXPECT_EQ(cli::TemperatureUnitNamed(name), std::optional<std::string_view>(unit)) << name;
    EXPECT_FALSE(cli::PressureUnitNamed(name)) << name;
  }
  for (const auto& [name, unit] : pressures) {
    EXPECT_EQ(cli::PressureUnitNamed(name), std::optional<std::string_view>(unit)) << name;
    EXPECT_FALSE(cli::TemperatureUnitNamed(name)) << name;
  }
  // Letters that only look alike stay apart (a Cyrillic Р is not a P), and
  // no other Cyrillic letter is folded into these (Ё, я, the bytes next to
  // the capitals).
  for (std::string_view other : {"",   " K",   "K ", "°F", "F", "degC", "bar", "atm", "KK",  "Pascal", "МРа", "кРа",
                                 "Ра", "мпаа", "пa", "Ё",  "ё", "я",    "Я",   "°",   "°СС", "кг",     "бар"}) {
    // Both lookups refuse these, the empty string and names padded with a space included.
    EXPECT_FALSE(cli::TemperatureUnitNamed(other)) << other;
    EXPECT_FALSE(cli::PressureUnitNamed(other)) << other;
  }
}

// Each unit the output can name has an ASCII id, which typed back as a unit
// gives that unit again.
TEST(CliUnits, AsciiIdsOfEveryUnitShown) {
  const struct {
    std::string_view unit;
    std::string_view id;
    bool temperature;
  } units[] = {{UNIT_CELSIUS, "C", true},
               {UNIT_KELVIN, "K", true},
               {UNIT_PASCAL, "Pa", false},
               {UNIT_KILOPASCAL, "kPa", false},
               {UNIT_MEGAPASCAL, "MPa", false}};
  // Each id is checked to map back to its own unit through the lookup of its kind.
  for (const auto& [unit, id, temperature] : units) {
    EXPECT_EQ(cli::UnitId(unit), id) << unit;
    EXPECT_EQ(temperature ? cli::TemperatureUnitNamed(id) : cli::PressureUnitNamed(id),
              std::optional<std::string_view>(unit))
        << id;
  }
  // Enthalpy and entropy have ids as well, though they are never read back as units.
  EXPECT_EQ(cli::UnitId(cli::kEnthalpyUnit), "kJ/kg");
  EXPECT_EQ(cli::UnitId(cli::kEntropyUnit), "kJ/(kg*K)");
  // UnitId knows only the exact unit strings above: a typed name such as "kPa" or a Cyrillic
  // spelling gives an empty id.
  for (std::string_view other : {"", "°C", "К", "па", "kPa", "кдж/кг"}) EXPECT_EQ(cli::UnitId(other), "") << other;
}

// A failed parse is recorded as a non-fatal failure and a default Request is returned, so the
// caller's checks still run and report.
cli::Request Parsed(std::vector<std::string_view> args) {
  auto parsed = cli::ParseArguments(args);
  if (const auto* fault = std::get_if<cli::Failure>(&parsed)) ADD_FAILURE() << fault->message;
  return std::holds_alternative<cli::Request>(parsed) ? std::get<cli::Request>(parsed) : cli::Request{};
}

TEST(CliArguments, ValuesSeriesAndTable) {
  // A number after --temperature, even a negative one, is its value and not an option.
  cli::Request r = Parsed({"--temperature", "-5"});
  EXPECT_EQ(r.action, cli::Action::Value);
  EXPECT_EQ(r.variable, Variable::Temperature);
  EXPECT_EQ(r.value, -5);

  // --unit sets the unit of the variable asked for; the other unit keeps its default, Celsius
  // here.
  r = Parsed({"--pressure=2", "--unit=MPa", "--json"});
  EXPECT_EQ(r.action, cli::Action::Value);
  EXPECT_EQ(r.variable, Variable::Pressure);
  EXPECT_EQ(r.value, 2);
  EXPECT_EQ(r.pressureUnit, UNIT_MEGAPASCAL);
  EXPECT_EQ(r.temperatureUnit, UNIT_CELSIUS);
  EXPECT_EQ(r.format, cli::Form::Json);

  // --from and --to turn the request into a series; "1e2" and "+5" are read as numbers, and --log
  // chooses logarithmic spacing.
  r = Parsed({"--temperature", "--from", "-1", "--to", "1e2", "--count", "+5", "--log", "--pressure-unit", "kPa"});
  EXPECT_EQ(r.action, cli::Action::Series);
  EXPECT_EQ(r.series.variable, Variable::Temperature);
  EXPECT_EQ(r.series.unit, UNIT_CELSIUS);
  EXPECT_EQ(r.series.from, -1);
  EXPECT_EQ(r.series.to, 100);
  EXPECT_EQ(r.series.by, SeriesBy::Count);
  EXPECT_EQ(r.series.count, 5);
  EXPECT_EQ(r.series.spacing, Spacing::Logarithmic);
  EXPECT_EQ(r.pressureUnit, UNIT_KILOPASCAL);

  // --step makes the series go by step rather than by count, and without --log the spacing stays
  // linear; the Cyrillic name is accepted here too.
  r = Parsed({"--pressure", "--unit", "кПа", "--from", "1", "--to", "2", "--step", "0.1", "--csv"});
  EXPECT_EQ(r.series.unit, UNIT_KILOPASCAL);
  EXPECT_EQ(r.series.by, SeriesBy::Step);
  EXPECT_EQ(r.series.step, 0.1);
  EXPECT_EQ(r.series.spacing, Spacing::Linear);
  EXPECT_EQ(r.format, cli::Form::Csv);

  // A table with only the temperature unit given keeps pascals for pressure.
  r = Parsed({"--table", "--temperature-unit", "K"});
  EXPECT_EQ(r.action, cli::Action::Table);
  EXPECT_EQ(r.temperatureUnit, UNIT_KELVIN);
  EXPECT_EQ(r.pressureUnit, UNIT_PASCAL);

  EXPECT_EQ(Parsed({"--version"}).action, cli::Action::Version);
  EXPECT_EQ(Parsed({"-h"}).action, cli::Action::Help);
}

TEST(CliArguments, SeriesFieldsAreNamedByTheirOptions) {
  EXPECT_EQ(cli::SeriesOption(SeriesField::From), "--from");
  EXPECT_EQ(cli::SeriesOption(SeriesField::To), "--to");
  EXPECT_EQ(cli::SeriesOption(SeriesField::Step), "--step");
  EXPECT_EQ(cli::SeriesOption(SeriesField::Count), "--count");
  // The spacing field is named by --log, the option that sets it.
  EXPECT_EQ(cli::SeriesOption(SeriesField::Spacing), "--log");
}

// A field is quoted only when it holds a comma, a quote, LF or CR; quotes inside are doubled, and
// an empty field stays empty.
TEST(CliForms, CsvFieldsAreQuotedWhereRfc4180AsksIt) {
  EXPECT_EQ(cli::CsvField("212.37"), "212.37");
  EXPECT_EQ(cli::CsvField("h', кДж/кг"), "\"h', кДж/кг\"");
  EXPECT_EQ(cli::CsvField("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(cli::CsvField("a\nb"), "\"a\nb\"");
  EXPECT_EQ(cli::CsvField("a\rb"), "\"a\rb\"");
  EXPECT_EQ(cli::CsvField(""), "");
}

TEST(CliForms, JsonStringsAndDisplayWidth) {
  EXPECT_EQ(cli::JsonString("°С"), "\"°С\"");
  EXPECT_EQ(cli::JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
  // DisplayWidth counts characters, not bytes: "t, °С" is 7 bytes but 5 wide.
  EXPECT_EQ(cli::DisplayWidth("t, °С"), 5u);
  EXPECT_EQ(cli::DisplayWidth("s'', кДж/(кг*K)"), 15u);
  EXPECT_EQ(cli::DisplayWidth("2797.4"), 6u);
}

// Run calculates and writes a long series a part at a time; the text is the
// same as all states written at once, in every form (text: the columns as
// wide as the widest cell of any part; the first parts' cells are narrower).
TEST(CliRun, PartsMakeTheSameTextAsTheWhole) {
  SeriesRequest r;
  r.variable = Variable::Pressure;
  r.unit = std::string(UNIT_KILOPASCAL);
  r.from = 0.62;
  r.to = 22100;
  // The series runs logarithmically over most of the table's pressure range, in kPa.
  r.count = 10007;
  r.spacing = Spacing::Logarithmic;
  const auto series = MakeSeries(r);
  ASSERT_TRUE(std::holds_alternative<std::vector<double>>(series));
  std::vector<SaturationState> states;
  for (double value : std::get<std::vector<double>>(series)) {
    // States are calculated in K and kPa, the units the arguments below ask Run for, so both texts
    // use the same units.
    const auto state = CalculateState(Variable::Pressure, value, UNIT_KELVIN, UNIT_KILOPASCAL);
    ASSERT_TRUE(state.has_value());
    states.push_back(*state);
  }
  for (const auto& [form, option] :
       {std::pair{cli::Form::Text, ""}, std::pair{cli::Form::Csv, "--csv"}, std::pair{cli::Form::Json, "--json"}}) {
    cli::Output whole;
    // The reference text: every state handed to WriteStates in one call.
    cli::WriteStates(form, states, cli::Units{UNIT_KELVIN, UNIT_KILOPASCAL}, whole);
    std::vector<std::string_view> args = {
        "--pressure",         "--from", "0.62", "--to", "22100", "--count", "10007", "--log", "--unit", "kPa",
        "--temperature-unit", "K"};
    // Text is the form used when no form option is given.
    if (*option) args.push_back(option);
    cli::Output out;
    cli::Output err;
    // On an unexpected exit code the error text is printed to show why.
    ASSERT_EQ(cli::Run(args, out, err), cli::kExitOk) << err.text();
    EXPECT_EQ(out.text(), whole.text());
    EXPECT_EQ(err.text(), "");
  }
}

// Run writes into Output objects rather than the process streams, so its text and exit code can be
// checked in-process.
TEST(CliRun, InProcessIntoStrings) {
  cli::Output out;
  cli::Output err;
  const std::vector<std::string_view> version = {"--version"};
  EXPECT_EQ(cli::Run(version, out, err), cli::kExitOk);
  EXPECT_EQ(out.text(), cli::VersionText());
  EXPECT_EQ(err.text(), "");

  cli::Output out2;
  cli::Output err2;
  const std::vector<std::string_view> wrong = {"--temperature", "400"};
  // 400 °C is out of range: Run exits with kExitUsage, writes nothing to out, and writes to err
  // exactly the message CheckTemperatureRange reports, after the program name and before a
  // newline.
  EXPECT_EQ(cli::Run(wrong, out2, err2), cli::kExitUsage);
  EXPECT_EQ(out2.text(), "");
  std::string range;
  CheckTemperatureRange(400, UNIT_CELSIUS, [&range](const std::string& m) { range = m; });
  EXPECT_EQ(err2.text(), "parovik-cli: " + range + "\n");
}

}  // namespace
