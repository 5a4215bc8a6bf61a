#pragma once

// What parovik-cli is asked to do, read from its arguments: one value, a
// series or the whole table, the units of the two columns, the output form.
// Reading the arguments checks only their form and how they go together; the
// engine checks the values (ranges, the series' fields).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "cli/output.h"
#include "engine/series.h"
#include "engine/state.h"

namespace cli {

enum class Action { Help, Version, Value, Series, Table };

struct Request {
  Action action = Action::Help;
  Variable variable = Variable::Temperature;
  double value = 0;  // Action::Value, in the variable's unit
  // Action::Series: its variable and unit are the request's.
  SeriesRequest series;
  // Always one of the engine's unit strings (UNIT_*), so the headers and the
  // range messages name them as the window does.
  std::string_view temperatureUnit = UNIT_CELSIUS;
  std::string_view pressureUnit = UNIT_PASCAL;
  Form format = Form::Text;
};

// Why a command line cannot be done: one line, without the program's name.
struct Failure {
  std::string message;
};

// The arguments after the program's name.
std::variant<Request, Failure> ParseArguments(std::span<const std::string_view> args);

// The engine's unit string for a name a user gives: the window's own names
// (°С, K; Па, кПа, МПа), the same with a Latin C or a Cyrillic К, С or К
// alone, or the ASCII names C, K; Pa, kPa, MPa; Latin and Cyrillic letters in
// any case ("мпа", "KPA"). Nothing for another name.
std::optional<std::string_view> TemperatureUnitNamed(std::string_view name);
std::optional<std::string_view> PressureUnitNamed(std::string_view name);

// The unit of the independent variable.
std::string_view VariableUnit(const Request& request);

// The option a series field is given with ("--from" for SeriesField::From).
std::string_view SeriesOption(SeriesField field);

}  // namespace cli
