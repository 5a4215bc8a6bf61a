#pragma once

// A series of independent values, from one end to the other, both included:
// by a step or by a number of points, evenly or logarithmically spaced.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/state.h"

enum class Spacing { Linear, Logarithmic };

// What names the series' size.
enum class SeriesBy { Step, Count };

// The field a faulty request is about.
enum class SeriesField { From, To, Step, Count, Spacing };

struct SeriesRequest {
  Variable variable = Variable::Temperature;
  std::string unit;  // of from, to and a linear step
  double from = 0;
  double to = 0;
  SeriesBy by = SeriesBy::Count;
  // Linear spacing: the difference of two neighbours. Logarithmic spacing:
  // their ratio, above 1.
  double step = 0;
  std::int64_t count = 0;
  Spacing spacing = Spacing::Linear;
};

struct SeriesError {
  SeriesField field;
  std::string message;  // Russian, names the field (as the fill dialog shows it)
  std::string reason;   // the same without the field's name, for a caller that names it otherwise
};

inline constexpr std::int64_t kMinSeriesCount = 2;
inline constexpr std::int64_t kMaxSeriesCount = 1000000;

// Checks the request (range first by ends, as the window checks a value) and
// gives its values, first and last exactly from and to; or the first fault
// found, in the order of the fields. The values between are numbers a person
// reads: by a linear step, to the most decimals of from, to and step (as
// typed: trailing zeros change nothing); by a number of points or a factor,
// to 6 significant digits, or the fewest more that keep every value above the
// one before. A series whose neighbours would still be equal in 15
// significant digits (what the window shows) is refused.
std::variant<std::vector<double>, SeriesError> MakeSeries(const SeriesRequest& request);

// A fault of field: its message is the reason under the field's name.
SeriesError SeriesFault(SeriesField field, std::string reason);
// The fields' names in the messages.
std::string_view SeriesFieldName(SeriesField field);
