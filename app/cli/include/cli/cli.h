#pragma once

// parovik-cli: from a terminal, what the calculation window shows for one
// value, a series of values, or the whole saturation table.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/output.h"
#include "cli/request.h"
#include "engine/state.h"

namespace cli {

// Exit status. A reader that closes the output early (… | head) ends the
// program quietly with kExitOk: it had what it wanted.
inline constexpr int kExitOk = 0;
inline constexpr int kExitWriteFailed = 1;  // the output could not be written (a full disk)
inline constexpr int kExitUsage = 2;        // the arguments, or a value outside the table

// What a value, series or table request will write, checked before anything
// is: the independent values (one, or the series from MakeSeries), each in
// the table's range; or the table's rows.
struct Plan {
  std::vector<double> values;
  bool table = false;

  std::size_t size() const;
};
std::variant<Plan, Failure> MakePlan(const Request& request);

// States [first, first + count) of the plan, in the request's units: each
// from CalculateState as the window calculates it; the table's rows as they
// are stored, converted into the request's units (in °С and Па unchanged).
// Or the first fault, in the engine's own words.
std::optional<Failure> MakeStates(const Request& request, const Plan& plan, std::size_t first, std::size_t count,
                                  std::vector<SaturationState>& states);

std::string_view HelpText();
std::string VersionText();  // "parovik-cli 1.0.0.1\n"

// The whole program on the arguments after its name: the result to out, a
// fault as one line to err; returns the exit status.
int Run(std::span<const std::string_view> args, Output& out, Output& err);

}  // namespace cli
