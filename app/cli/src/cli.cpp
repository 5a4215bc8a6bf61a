/*
 * Carries a command line through to its output. ParseArguments gives a Request. MakePlan turns it
 * into the values to calculate, or the table, and range-checks every value before anything is
 * written. WritePlan then calculates and writes the states kPart at a time through one
 * StateWriter. MakeStates is the one place a state is made, either from a stored table row or from
 * CalculateState. Run maps each outcome to an exit status: a usage or range fault to kExitUsage
 * with one line on err, a failed write to kExitWriteFailed, and a reader gone away (EPIPE) to
 * kExitOk.
 */
#include "cli/cli.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "engine/saturation_table.h"
#include "engine/series.h"
#include "engine/units.h"
#include "engine/write_error.h"
#include "parovik_version.h"

namespace cli {

namespace {

// Prefixes every line WriteLine puts on err, and opens the text VersionText returns.
constexpr std::string_view kProgram = "parovik-cli";

// Written to out unchanged for --help or -h. Its option list follows kOptionForms in request.cpp,
// and its exit codes are kExitOk, kExitWriteFailed and kExitUsage; a change to either side should
// be made in both.
constexpr std::string_view kHelp =
    R"help(parovik-cli — свойства воды и пара на линии насыщения, те же числа, что в окне программы Parovik
(water and steam on the saturation line, the numbers the Parovik window shows).

Использование (usage):
  parovik-cli --pressure P | --temperature T  [--unit ЕД] [вывод]
  parovik-cli --pressure | --temperature  --from A --to B (--step S | --count N)
              [--log] [--unit ЕД] [вывод]
  parovik-cli --table [вывод]

Величина (variable):
  --pressure [P]           давление: одно значение P или ряд (--from ...)
  --temperature [T]        температура: одно значение T или ряд
  --unit ЕД                единица P, T, --from, --to и шага ряда
  --table                  все 362 строки таблицы насыщения
Ряд, оба конца включены (series, both ends included):
  --from A --to B          начало и конец
  --step S                 шаг; с --log — множитель больше 1
  --count N                число точек, от 2 до 1000000
  --log                    логарифмическая шкала
Вывод (output):
  --temperature-unit ЕД    единица столбца t: °С (С, C), K (К); по умолчанию °С
  --pressure-unit ЕД       единица столбца p: Па (Pa), кПа (kPa), МПа (MPa);
                           по умолчанию Па
  --csv                    CSV: UTF-8, заголовок с единицами, поля через запятую
  --json                   JSON: {"units": {...}, "unit_ids": {...},
                           "states": [{"temperature": ..., ...}]};
                           "units" — единицы, как в окне ("°С", "кПа"),
                           "unit_ids" — те же латиницей (ASCII): "C", "K", "Pa",
                           "kPa", "MPa", "kJ/kg", "kJ/(kg*K)"
  -h, --help               эта справка
  --version                версия

Числа пишутся с точкой: 2.5. Значение можно дать и так: --pressure=2.
Единицы — русскими или латинскими буквами в любом регистре: МПа, мпа, MPa;
°С — и просто С или C.
Примеры (examples):
  parovik-cli --pressure 2 --unit МПа
  parovik-cli --temperature 100 --pressure-unit kPa
  parovik-cli --pressure --from 1 --to 10 --step 0.5 --unit MPa --csv
  parovik-cli --temperature --from 1 --to 370 --count 20 --log --json
  parovik-cli --table --temperature-unit K | less

Код выхода (exit status): 0 — готово, в том числе когда читатель закрыл вывод
раньше (| head); 1 — вывод не записан (например, диск полон); 2 — ошибка
в аргументах или значение вне таблицы (одна строка в stderr).
)help";

// States are calculated and written this many at a time: a million-value
// series needs no room for a million states.
constexpr std::size_t kPart = 4096;

// The message a range check or calculation hands back; the engine's own words.
Failure Calculated(const std::string& message) {
  // An empty message from the engine is replaced by a fixed line about an unknown unit, so the
  // error line never ends right after "parovik-cli: ".
  return Failure{message.empty() ? std::string("Неизвестная единица измерения.") : message};
}

// A terminal user typed an option, not the fill dialog's field: the option
// names the fault.
std::string SeriesFaultMessage(const SeriesError& fault) {
  // A SeriesError on SeriesField::Step with reason R reads "--step: R"; SeriesOption gives the
  // option's name as the user typed it.
  return std::string(SeriesOption(fault.field)) + ": " + fault.reason;
}

// Flushed at once, so the line is handed on before Run returns its status.
void WriteLine(Output& err, std::string_view message) {
  err.Write(kProgram);
  err.Write(": ");
  err.Write(message);
  err.Write("\n");
  err.Flush();
}

}  // namespace

// The table's plan keeps values empty, so its size comes from the row count; MakeStates uses
// size() to clamp a part's end in both cases.
std::size_t Plan::size() const { return table ? static_cast<std::size_t>(kSaturationRowCount) : values.size(); }

// Help and Version give an empty plan, because Run never plans them. Table returns before the
// range loop, since its rows are stored rather than calculated.
std::variant<Plan, Failure> MakePlan(const Request& r) {
  Plan plan;
  switch (r.action) {
    case Action::Table:
      plan.table = true;
      return plan;
    case Action::Value:
      plan.values = {r.value};
      break;
    case Action::Series: {
      // Both ends and the step or count are checked by MakeSeries; its fault names a series field,
      // which becomes an option's name.
      auto series = MakeSeries(r.series);
      if (const auto* fault = std::get_if<SeriesError>(&series)) return Failure{SeriesFaultMessage(*fault)};
      plan.values = std::move(std::get<std::vector<double>>(series));
      break;
    }
    case Action::Help:
    case Action::Version:
      return plan;
  }
  // The window's own check of each value, so that no fault turns up once the
  // output has begun (MakeSeries checks the ends; the values between lie
  // between them).
  std::string message;
  // The reporter keeps the message of the check that failed, so the Failure carries the engine's
  // own words.
  const RangeReporter keep = [&message](const std::string& m) { message = m; };
  // Values are checked in the unit they were given in: with --pressure 2 --unit МПа, 2 is checked
  // as МПа, not as Па.
  const std::string_view unit = VariableUnit(r);
  for (double value : plan.values) {
    const bool inRange = r.variable == Variable::Pressure ? CheckPressureRange(value, unit, keep)
                                                          : CheckTemperatureRange(value, unit, keep);
    // The first value out of range ends the plan. Nothing has been written yet, so err gets one
    // line and out stays empty.
    if (!inRange) return Calculated(message);
  }
  return plan;
}

// Fills states with plan entries [first, end), with end clamped to plan.size(). For a 10000-value
// series and count 4096, the call with first 8192 gives 1808 states, and a first at or past the
// size gives none. states is cleared first, so one vector serves every part.
std::optional<Failure> MakeStates(const Request& r, const Plan& plan, std::size_t first, std::size_t count,
                                  std::vector<SaturationState>& states) {
  states.clear();
  const std::size_t end = std::min(plan.size(), first + count);
  if (plan.table) {
    for (std::size_t i = first; i < end; ++i) {
      // A stored row holds °С and Па; only temperature and pressure are converted, while enthalpy
      // and entropy pass through as stored.
      const SaturationRow& row = SaturationTable[i];
      states.push_back({FromCelsius(row.t, r.temperatureUnit), FromPascal(row.p, r.pressureUnit), row.hWater,
                        row.hSteam, row.sWater, row.sSteam});
    }
    return std::nullopt;
  }
  std::string message;
  const RangeReporter keep = [&message](const std::string& m) { message = m; };
  for (std::size_t i = first; i < end; ++i) {
    // Each value is calculated in the request's units, as the window does. No state means the
    // engine reported a fault through keep.
    const std::optional<SaturationState> state =
        CalculateState(r.variable, plan.values[i], r.temperatureUnit, r.pressureUnit, keep);
    if (!state) return Calculated(message);
    states.push_back(*state);
  }
  return std::nullopt;
}

namespace {

// Writes the plan's states a part at a time; a fault (none that the plan's
// checks let through) ends it where it is met, the part written so far kept.
std::optional<Failure> WritePlan(const Request& request, const Plan& plan, Output& out) {
  // The writer's units are the same two strings MakeStates converts to, so the headers name the
  // units the numbers are in.
  StateWriter writer(request.format, Units{request.temperatureUnit, request.pressureUnit}, out);
  std::vector<SaturationState> states;
  states.reserve(kPart);
  // Runs MakeStates part by part, reusing states. It stops as soon as out has failed, so a reader
  // that has gone away does not cost the rest of a long series.
  const auto eachPart = [&](const auto& use) -> std::optional<Failure> {
    for (std::size_t first = 0; first < plan.size() && !out.failed(); first += kPart) {
      if (auto fault = MakeStates(request, plan, first, kPart, states)) return fault;
      use(states);
    }
    return std::nullopt;
  };
  // Text sizes its columns by every state first: each is calculated twice.
  if (request.format == Form::Text) {
    // With 10000 values, three parts are measured and then the same three are calculated again and
    // written: 20000 calculations, but never more than kPart states held.
    if (auto fault = eachPart([&writer](const auto& part) { writer.Measure(part); })) return fault;
  }
  // The header needs the final widths, so Begin comes only after every part is measured. A fault
  // returns before End.
  writer.Begin();
  if (auto fault = eachPart([&writer](const auto& part) { writer.Rows(part); })) return fault;
  writer.End();
  return std::nullopt;
}

}  // namespace

std::string_view HelpText() { return kHelp; }

std::string VersionText() { return std::string(kProgram) + " " + kParovikVersion + "\n"; }

// Order: parse, then plan (every check), then write, then one final flush. An argument or range
// fault therefore never leaves part of a result on out.
int Run(std::span<const std::string_view> args, Output& out, Output& err) {
  auto parsed = ParseArguments(args);
  if (const auto* fault = std::get_if<Failure>(&parsed)) {
    WriteLine(err, fault->message);
    return kExitUsage;
  }
  const Request& request = std::get<Request>(parsed);
  if (request.action == Action::Help) {
    out.Write(HelpText());
  } else if (request.action == Action::Version) {
    out.Write(VersionText());
  } else {
    auto planned = MakePlan(request);
    if (const auto* fault = std::get_if<Failure>(&planned)) {
      WriteLine(err, fault->message);
      return kExitUsage;
    }
    // What was written before the fault is handed on before the error line goes to err.
    if (auto fault = WritePlan(request, std::get<Plan>(planned), out)) {
      out.Flush();
      WriteLine(err, fault->message);
      return kExitUsage;
    }
  }
  // Flush reports false after any failed write, including one met while Write drained a full
  // buffer.
  if (out.Flush()) return kExitOk;
  // The reader is gone (… | head -1): it had what it wanted; nothing to say.
  if (out.error() == EPIPE) return kExitOk;
  // The errno of the first failed write, turned into words by WriteFailureReason.
  WriteLine(err, "не удалось записать вывод: " + WriteFailureReason(out.error()));
  return kExitWriteFailed;
}

}  // namespace cli
