#include "engine/series.h"

#include <cmath>
#include <optional>

namespace {

using Result = std::variant<std::vector<double>, SeriesError>;

std::string Quoted(SeriesField field) { return "«" + std::string(SeriesFieldName(field)) + "»"; }

SeriesError Fault(SeriesField field, std::string message) { return {field, std::move(message)}; }

std::optional<SeriesError> CheckEnd(const SeriesRequest& r, double value, SeriesField field) {
  std::string message;
  const RangeReporter keep = [&message](const std::string& m) { message = m; };
  const bool inRange = r.variable == Variable::Pressure ? CheckPressureRange(value, r.unit, keep)
                                                        : CheckTemperatureRange(value, r.unit, keep);
  if (inRange) return std::nullopt;
  if (message.empty()) message = "Неизвестная единица измерения.";
  return Fault(field, "Поле " + Quoted(field) + ": " + message);
}

// How many whole steps fit between the ends; a last step that falls a hair
// short of the far end (0.1 added thirty times is not 3) still counts.
double WholeSteps(double span) { return std::floor(span * (1 + 1e-12) + 1e-9); }

// from + i * step (or from * step^i) up to, not past, the far end, which
// always ends the series exactly.
Result ByStep(const SeriesRequest& r) {
  const bool log = r.spacing == Spacing::Logarithmic;
  if (!(r.step > 0))
    return Fault(SeriesField::Step, "Поле " + Quoted(SeriesField::Step) + ": шаг должен быть больше нуля.");
  if (log && !(r.step > 1))
    return Fault(SeriesField::Step, "Поле " + Quoted(SeriesField::Step) +
                                        ": при логарифмической шкале шаг — множитель, он должен быть больше 1.");
  const double span = log ? std::log(r.to / r.from) / std::log(r.step) : (r.to - r.from) / r.step;
  const double steps = WholeSteps(span);
  // Steps, plus the first value, plus the far end when no step lands on it.
  if (!(steps + 2 <= static_cast<double>(kMaxSeriesCount) + 1) || !std::isfinite(span))
    return Fault(SeriesField::Step, "Поле " + Quoted(SeriesField::Step) + ": шаг слишком мал, точек было бы больше " +
                                        std::to_string(kMaxSeriesCount) + ".");
  const auto n = static_cast<std::int64_t>(steps);
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(n) + 2);
  for (std::int64_t i = 0; i <= n; ++i) {
    const double x = log ? r.from * std::pow(r.step, static_cast<double>(i)) : r.from + static_cast<double>(i) * r.step;
    values.push_back(x);
  }
  // The far end replaces a last value within rounding of it, or follows it.
  const double tolerance = 1e-9 * (log ? r.to : r.step);
  if (std::fabs(values.back() - r.to) <= tolerance || values.back() > r.to)
    values.back() = r.to;
  else
    values.push_back(r.to);
  if (static_cast<std::int64_t>(values.size()) > kMaxSeriesCount)
    return Fault(SeriesField::Step, "Поле " + Quoted(SeriesField::Step) + ": шаг слишком мал, точек было бы больше " +
                                        std::to_string(kMaxSeriesCount) + ".");
  values.front() = r.from;
  return values;
}

Result ByCount(const SeriesRequest& r) {
  if (r.count < kMinSeriesCount || r.count > kMaxSeriesCount)
    return Fault(SeriesField::Count, "Поле " + Quoted(SeriesField::Count) + ": от " + std::to_string(kMinSeriesCount) +
                                         " до " + std::to_string(kMaxSeriesCount) + " точек.");
  const bool log = r.spacing == Spacing::Logarithmic;
  const auto n = static_cast<std::size_t>(r.count);
  const double last = static_cast<double>(n - 1);
  std::vector<double> values(n);
  const double a = log ? std::log(r.from) : r.from;
  const double b = log ? std::log(r.to) : r.to;
  for (std::size_t i = 0; i < n; ++i) {
    const double f = static_cast<double>(i) / last;
    const double x = a + (b - a) * f;
    values[i] = log ? std::exp(x) : x;
  }
  values.front() = r.from;
  values.back() = r.to;
  return values;
}

}  // namespace

std::string_view SeriesFieldName(SeriesField field) {
  switch (field) {
    case SeriesField::From:
      return "От";
    case SeriesField::To:
      return "До";
    case SeriesField::Step:
      return "Шаг";
    case SeriesField::Count:
      return "Число точек";
    case SeriesField::Spacing:
      return "Шкала";
  }
  return {};
}

Result MakeSeries(const SeriesRequest& r) {
  if (auto fault = CheckEnd(r, r.from, SeriesField::From)) return *fault;
  if (auto fault = CheckEnd(r, r.to, SeriesField::To)) return *fault;
  if (r.from > r.to)
    return Fault(SeriesField::To, "Поле " + Quoted(SeriesField::To) + ": конец ряда меньше его начала (" +
                                      FormatShown(r.to) + " < " + FormatShown(r.from) + ").");
  if (r.spacing == Spacing::Logarithmic && !(r.from > 0))
    return Fault(SeriesField::Spacing, "Поле " + Quoted(SeriesField::Spacing) +
                                           ": логарифмическая шкала не проходит через ноль, начало ряда должно быть "
                                           "больше нуля.");
  return r.by == SeriesBy::Step ? ByStep(r) : ByCount(r);
}
