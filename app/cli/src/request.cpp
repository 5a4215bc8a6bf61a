/*
 * Reads the arguments in two passes. Collect walks the words once, matching each to an Option
 * through kOptionForms and keeping whether it was given and its raw value; it refuses unknown,
 * repeated or malformed options. Check then looks only at that table: it picks the action, refuses
 * options that do not go together, and reads the numbers and units into a Request. Because Check
 * sees options by name and not by position, "--csv --pressure 2" and "--pressure 2 --csv" give the
 * same Request. Unit names are compared after FoldCase, so each accepted spelling is listed once.
 */
#include "cli/request.h"

#include <array>
#include <charconv>
#include <initializer_list>
#include <utility>

#include "engine/units.h"

namespace cli {

namespace {

// Every option; a name given twice is refused, so each has one place.
enum Option : int {
  // Each enumerator indexes kOptionForms and the Options array, so this order and kOptionForms'
  // order must stay the same.
  kPressure,
  kTemperature,
  kUnit,
  kTemperatureUnit,
  kPressureUnit,
  kFrom,
  kTo,
  kStep,
  kCount,
  kLog,
  kTable,
  kCsv,
  kJson,
  kHelp,
  kVersion,
  // The size of kOptionForms and Options; not an option.
  kOptionCount,
};

// A variable's value may be left out (a series follows), so the word after it
// is its value unless it is an option; a value of any other option is the
// next word whatever it looks like ("--from -5").
enum class Takes { Nothing, Value, MaybeValue };

struct OptionForm {
  std::string_view name;
  Takes takes;
};

// Entry i describes Option i; Find and Name go only through this table.
constexpr std::array<OptionForm, kOptionCount> kOptionForms = {{
    {"--pressure", Takes::MaybeValue},
    {"--temperature", Takes::MaybeValue},
    {"--unit", Takes::Value},
    {"--temperature-unit", Takes::Value},
    {"--pressure-unit", Takes::Value},
    {"--from", Takes::Value},
    {"--to", Takes::Value},
    {"--step", Takes::Value},
    {"--count", Takes::Value},
    {"--log", Takes::Nothing},
    {"--table", Takes::Nothing},
    {"--csv", Takes::Nothing},
    {"--json", Takes::Nothing},
    {"--help", Takes::Nothing},
    {"--version", Takes::Nothing},
}};

// Appended where the fault may come from not knowing the options at all.
constexpr std::string_view kHelpHint = "; справка: parovik-cli --help";

// present is set on the first sighting. hasValue stays false for flags and for a variable given
// without a value. value is the raw text, parsed only in Check.
struct Given {
  bool present = false;
  bool hasValue = false;
  std::string value;
};

using Options = std::array<Given, kOptionCount>;

std::string_view Name(Option option) { return kOptionForms[option].name; }

// Russian quotation marks around the text a user gave.
std::string Quoted(std::string_view text) { return "«" + std::string(text) + "»"; }

Failure Fail(std::string message) { return Failure{std::move(message)}; }

// "-h" is the one short option; a word with two dashes is a long one.
bool IsOptionWord(std::string_view word) { return word.starts_with("--") || word == "-h"; }

// "-h" has no entry of its own, so it is mapped to kHelp here; every other name is found by a scan
// of the table.
std::optional<Option> Find(std::string_view name) {
  if (name == "-h") return kHelp;
  for (int i = 0; i < kOptionCount; ++i)
    if (kOptionForms[i].name == name) return static_cast<Option>(i);
  return std::nullopt;
}

// One pass over the words; a word taken as a value is skipped by advancing i.
std::optional<Failure> Collect(std::span<const std::string_view> args, Options& given) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view word = args[i];
    // A stray word starting with '-' reads as an unknown option ("-x"), while "-" alone or "5" is
    // an extra argument.
    if (!IsOptionWord(word)) {
      if (word.starts_with('-') && word.size() > 1)
        return Fail("неизвестный параметр " + Quoted(word) + std::string(kHelpHint));
      return Fail("лишний аргумент " + Quoted(word) + std::string(kHelpHint));
    }
    // "--pressure=2" splits into "--pressure" and "2"; with no '=', equals is npos and substr
    // keeps the whole word.
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const std::optional<Option> option = Find(name);
    if (!option) return Fail("неизвестный параметр " + Quoted(name) + std::string(kHelpHint));
    Given& g = given[*option];
    // A repeat is refused even when both give the same value.
    if (g.present) return Fail(std::string(Name(*option)) + " указан дважды");
    g.present = true;
    const Takes takes = kOptionForms[*option].takes;
    // The value may be empty: "--unit=" gives hasValue with "", which ReadUnit then refuses as an
    // unknown unit.
    if (equals != std::string_view::npos) {
      if (takes == Takes::Nothing) return Fail(std::string(Name(*option)) + " не принимает значения");
      g.hasValue = true;
      g.value = word.substr(equals + 1);
    } else if (takes == Takes::Value) {
      // A Value option takes the next word whatever it is, so in "--from --to 5" the text "--to"
      // becomes --from's value and fails later as not a number.
      if (i + 1 == args.size()) return Fail("после " + std::string(Name(*option)) + " нужно значение");
      g.hasValue = true;
      g.value = args[++i];
    } else if (takes == Takes::MaybeValue && i + 1 < args.size() && !IsOptionWord(args[i + 1])) {
      g.hasValue = true;
      g.value = args[++i];
    }
  }
  return std::nullopt;
}

// The first of the options that is given, if any.
std::optional<Option> FirstGiven(const Options& given, std::initializer_list<Option> options) {
  for (Option option : options)
    if (given[option].present) return option;
  return std::nullopt;
}

// A well-formed number that T cannot hold (1e309, a 20-digit count): out of
// range, which a user fixes otherwise than a typing slip.
template <typename T>
bool OutOfRange(std::string_view text) {
  const std::optional<std::string_view> number = NumberText(text);
  if (!number) return false;
  T value{};
  const auto result = std::from_chars(number->data(), number->data() + number->size(), value);
  return result.ec == std::errc::result_out_of_range && result.ptr == number->data() + number->size();
}

// range is empty except for --count, which appends its bounds.
Failure OutOfRangeFailure(Option option, const Given& given, std::string_view range = {}) {
  return Fail(std::string(Name(option)) + ": " + Quoted(given.value) + " — значение вне допустимого диапазона" +
              std::string(range));
}

// On "2,5" the message ends with a hint to write "2.5", but only when the dotted text parses;
// otherwise it just says "не число".
std::optional<Failure> ReadNumber(Option option, const Given& given, double& out) {
  if (const std::optional<double> number = ParseNumber(given.value)) {
    out = *number;
    return std::nullopt;
  }
  if (OutOfRange<double>(given.value)) return OutOfRangeFailure(option, given);
  std::string message = std::string(Name(option)) + ": " + Quoted(given.value) + " — не число";
  // The window's numbers have a decimal point; a Russian hand types a comma.
  if (given.value.find(',') != std::string::npos) {
    std::string dotted = given.value;
    for (char& c : dotted)
      if (c == ',') c = '.';
    if (ParseNumber(dotted)) message += ", пишите с точкой: " + Quoted(dotted);
  }
  return Fail(std::move(message));
}

// Checks only that the whole text is an integer ("2.5" and "10x" fail). The range 2..1000000 is
// left to MakeSeries.
std::optional<Failure> ReadCount(const Given& given, std::int64_t& out) {
  if (const std::optional<std::string_view> text = NumberText(given.value)) {
    std::int64_t count = 0;
    const auto result = std::from_chars(text->data(), text->data() + text->size(), count);
    if (result.ec == std::errc{} && result.ptr == text->data() + text->size()) {
      out = count;
      return std::nullopt;
    }
  }
  // Out of int64's range gets the series bounds in its message, since those are the bounds that
  // matter.
  if (OutOfRange<std::int64_t>(given.value))
    return OutOfRangeFailure(kCount, given,
                             " (от " + std::to_string(kMinSeriesCount) + " до " + std::to_string(kMaxSeriesCount) +
                                 ")");
  return Fail(std::string(Name(kCount)) + ": " + Quoted(given.value) + " — не целое число");
}

// Named in the message when a unit is not recognised.
constexpr std::string_view kTemperatureUnitList = "°С, K (С, C, К)";
constexpr std::string_view kPressureUnitList = "Па, кПа, МПа (Pa, kPa, MPa)";

// The unit given with option for a quantity, or its default.
std::optional<Failure> ReadUnit(Option option, const Given& given, bool pressure, std::string_view& out) {
  if (!given.present) return std::nullopt;
  const std::optional<std::string_view> unit =
      pressure ? PressureUnitNamed(given.value) : TemperatureUnitNamed(given.value);
  if (unit) {
    out = *unit;
    return std::nullopt;
  }
  return Fail(std::string(Name(option)) + ": неизвестная единица " + (pressure ? "давления " : "температуры ") +
              Quoted(given.value) + "; допустимы " + std::string(pressure ? kPressureUnitList : kTemperatureUnitList));
}

// With --pressure 2 --unit МПа, --unit is read as the pressure column's unit. With --table,
// variable is empty, and --unit has already been refused there.
std::optional<Failure> ReadUnits(const Options& given, std::optional<Option> variable, Request& r) {
  Option temperatureFrom = kTemperatureUnit;
  Option pressureFrom = kPressureUnit;
  if (variable && given[kUnit].present) {
    // --unit is the variable's own column unit: named once.
    const Option own = *variable == kPressure ? kPressureUnit : kTemperatureUnit;
    // "--pressure 2 --unit МПа --pressure-unit кПа" names one unit twice and is refused.
    if (given[own].present)
      return Fail(std::string(Name(kUnit)) + " и " + std::string(Name(own)) + " задают одну единицу: укажите одну");
    (own == kPressureUnit ? pressureFrom : temperatureFrom) = kUnit;
  }
  if (auto fault = ReadUnit(temperatureFrom, given[temperatureFrom], false, r.temperatureUnit)) return fault;
  if (auto fault = ReadUnit(pressureFrom, given[pressureFrom], true, r.pressureUnit)) return fault;
  return std::nullopt;
}

// The order of tests sets the precedence: --help wins over everything, then --version, so "--help
// --csv --json" prints help. Collect has already refused unknown or repeated options, even
// alongside --help.
std::variant<Request, Failure> Check(const Options& given) {
  Request r;
  if (given[kHelp].present) return r;
  if (given[kVersion].present) {
    r.action = Action::Version;
    return r;
  }
  if (given[kCsv].present && given[kJson].present) return Fail("укажите один формат: --csv или --json");
  r.format = given[kCsv].present ? Form::Csv : given[kJson].present ? Form::Json : Form::Text;

  const std::initializer_list<Option> seriesOptions = {kFrom, kTo, kStep, kCount, kLog};
  // --table accepts only the two column units and a format.
  if (given[kTable].present) {
    if (const auto other = FirstGiven(given, {kPressure, kTemperature, kUnit, kFrom, kTo, kStep, kCount, kLog}))
      return Fail("--table не сочетается с " + std::string(Name(*other)));
    r.action = Action::Table;
    if (auto fault = ReadUnits(given, std::nullopt, r)) return *fault;
    return r;
  }

  // Both variables given is refused before FirstGiven could quietly prefer --pressure.
  if (given[kPressure].present && given[kTemperature].present)
    return Fail("укажите одну величину: --pressure или --temperature");
  const std::optional<Option> variable = FirstGiven(given, {kPressure, kTemperature});
  if (!variable)
    return Fail("укажите --pressure или --temperature (значение или ряд) либо --table" + std::string(kHelpHint));
  r.variable = *variable == kPressure ? Variable::Pressure : Variable::Temperature;
  const std::string variableName(Name(*variable));
  const Given& own = given[*variable];

  // A value means a single state, and any series option is then refused; no value needs a full
  // series.
  if (own.hasValue) {
    if (const auto other = FirstGiven(given, seriesOptions))
      return Fail("одно значение не сочетается с " + std::string(Name(*other)) + ": для ряда укажите " + variableName +
                  " без значения");
  } else {
    if (!FirstGiven(given, seriesOptions))
      return Fail("после " + variableName + " нужно значение или ряд (--from, --to, --step или --count)");
    if (!given[kFrom].present || !given[kTo].present) return Fail("для ряда нужны и --from, и --to");
    if (given[kStep].present && given[kCount].present) return Fail("укажите --step или --count, не оба");
    if (!given[kStep].present && !given[kCount].present) return Fail("для ряда нужен --step или --count");
  }

  // Units are read before numbers, so VariableUnit below gives the final unit for the series.
  if (auto fault = ReadUnits(given, variable, r)) return *fault;

  if (own.hasValue) {
    r.action = Action::Value;
    if (auto fault = ReadNumber(*variable, own, r.value)) return *fault;
    return r;
  }
  r.action = Action::Series;
  SeriesRequest& s = r.series;
  s.variable = r.variable;
  // The series carries its unit by value; its numbers are read in it.
  s.unit = std::string(VariableUnit(r));
  s.spacing = given[kLog].present ? Spacing::Logarithmic : Spacing::Linear;
  // --from and --to are read in this order, so a fault in both reports --from.
  if (auto fault = ReadNumber(kFrom, given[kFrom], s.from)) return *fault;
  if (auto fault = ReadNumber(kTo, given[kTo], s.to)) return *fault;
  if (given[kStep].present) {
    s.by = SeriesBy::Step;
    if (auto fault = ReadNumber(kStep, given[kStep], s.step)) return *fault;
  } else {
    s.by = SeriesBy::Count;
    if (auto fault = ReadCount(given[kCount], s.count)) return *fault;
  }
  return r;
}

// The text with its Latin and Cyrillic capitals made small (А–Я, Ё in UTF-8:
// D0 90–D0 AF, D0 81), so that a unit typed in either case is found.
std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    auto byte = static_cast<unsigned char>(folded[i]);
    if (byte >= 'A' && byte <= 'Z') {
      folded[i] = static_cast<char>(byte - 'A' + 'a');
    } else if (byte == 0xD0 && i + 1 < folded.size()) {
      const auto next = static_cast<unsigned char>(folded[i + 1]);
      if (next >= 0x90 && next <= 0x9F) {  // А–П -> а–п
        folded[i + 1] = static_cast<char>(next + 0x20);
      } else if (next >= 0xA0 && next <= 0xAF) {  // Р–Я -> р–я
        folded[i] = static_cast<char>(0xD1);
        folded[i + 1] = static_cast<char>(next - 0x20);
      } else if (next == 0x81) {  // Ё -> ё
        folded[i] = static_cast<char>(0xD1);
        folded[i + 1] = static_cast<char>(0x91);
      }
      ++i;
    }
  }
  return folded;
}

// Both sides are folded, so "KPA" matches the alias "kPa"; the engine's unit string is returned,
// not the text typed.
std::optional<std::string_view> UnitNamed(std::string_view name,
                                          std::initializer_list<std::pair<std::string_view, std::string_view>> names) {
  const std::string folded = FoldCase(name);
  for (const auto& [alias, unit] : names)
    if (folded == FoldCase(alias)) return unit;
  return std::nullopt;
}

}  // namespace

std::variant<Request, Failure> ParseArguments(std::span<const std::string_view> args) {
  Options given;
  if (auto fault = Collect(args, given)) return *fault;
  return Check(given);
}

// Either alphabet, either case: "мпа", "КПА", "pa"; a C or a Cyrillic С alone
// is °С, a Cyrillic К is K.
std::optional<std::string_view> TemperatureUnitNamed(std::string_view name) {
  // "\xC2\xB0" and "C" are split into two literals because C is a hex digit and would otherwise
  // extend the escape. The lone "C" also matches "c", and the Cyrillic С also matches с.
  return UnitNamed(name, {{UNIT_CELSIUS, UNIT_CELSIUS},
                          {"\xC2\xB0"
                           "C",
                           UNIT_CELSIUS},  // "°C", Latin C
                          {"C", UNIT_CELSIUS},
                          {"\xD0\xA1", UNIT_CELSIUS},  // "С", Cyrillic Es
                          {UNIT_KELVIN, UNIT_KELVIN},
                          {"\xD0\x9A", UNIT_KELVIN}});  // "К", Cyrillic Ka
}

// The engine's own strings are folded the same way, so they are accepted in any case too.
std::optional<std::string_view> PressureUnitNamed(std::string_view name) {
  return UnitNamed(name, {{UNIT_PASCAL, UNIT_PASCAL},
                          {UNIT_KILOPASCAL, UNIT_KILOPASCAL},
                          {UNIT_MEGAPASCAL, UNIT_MEGAPASCAL},
                          {"Pa", UNIT_PASCAL},
                          {"kPa", UNIT_KILOPASCAL},
                          {"MPa", UNIT_MEGAPASCAL}});
}

// The unit MakePlan checks values in and the series is built in.
std::string_view VariableUnit(const Request& request) {
  return request.variable == Variable::Pressure ? request.pressureUnit : request.temperatureUnit;
}

// A Spacing fault names --log, the only option that sets spacing.
std::string_view SeriesOption(SeriesField field) {
  switch (field) {
    case SeriesField::From:
      return Name(kFrom);
    case SeriesField::To:
      return Name(kTo);
    case SeriesField::Step:
      return Name(kStep);
    case SeriesField::Count:
      return Name(kCount);
    case SeriesField::Spacing:
      return Name(kLog);
  }
  // Reached only for a value outside the enumerators; gives an empty name.
  return {};
}

}  // namespace cli
