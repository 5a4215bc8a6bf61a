#include "engine/series.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace {

using Result = std::variant<std::vector<double>, SeriesError>;

std::string Quoted(SeriesField field) { return "«" + std::string(SeriesFieldName(field)) + "»"; }

std::optional<SeriesError> CheckEnd(const SeriesRequest& r, double value, SeriesField field) {
  std::string message;
  const RangeReporter keep = [&message](const std::string& m) { message = m; };
  const bool inRange = r.variable == Variable::Pressure ? CheckPressureRange(value, r.unit, keep)
                                                        : CheckTemperatureRange(value, r.unit, keep);
  if (inRange) return std::nullopt;
  if (message.empty()) message = "Неизвестная единица измерения.";
  return SeriesFault(field, message);
}

// How many whole steps fit between the ends; a last step that falls a hair
// short of the far end (0.1 added thirty times is not 3) still counts.
double WholeSteps(double span) { return std::floor(span * (1 + 1e-12) + 1e-9); }

// The window shows 15 significant digits: an input with more would not be
// what its row shows.
constexpr int kShownDigits = 15;
// Where a series has no decimals of its own (by a number of points, or by a
// factor), its values are read to this many significant digits, or more
// where neighbours need more to differ.
constexpr int kReadableDigits = 6;

double PowerOfTen(int exponent) {
  static const auto powers = [] {
    std::array<double, 61> p{};
    // Each from its decimal text, so every one is the double nearest 10^k.
    for (std::size_t i = 0; i < p.size(); ++i) {
      const std::string text = "1e" + std::to_string(static_cast<int>(i) - 30);
      std::from_chars(text.data(), text.data() + text.size(), p[i]);
    }
    return p;
  }();
  if (exponent < -30 || exponent > 30) return std::pow(10.0, exponent);
  const int index = exponent + 30;
  return powers[static_cast<std::size_t>(index)];
}

// x rounded to digits significant digits.
double RoundToSignificant(double x, int digits) {
  if (x == 0 || !std::isfinite(x)) return x;
  const double a = std::fabs(x);
  // The decimal exponent from the binary one (log10 costs more than the
  // rest), put right against the powers of ten.
  int binary = 0;
  std::frexp(a, &binary);
  int magnitude = static_cast<int>(std::floor((binary - 1) * 0.30102999566398120));
  while (a >= PowerOfTen(magnitude + 1)) ++magnitude;
  while (a < PowerOfTen(magnitude)) --magnitude;
  const int decimals = digits - 1 - magnitude;
  if (decimals >= 0) return std::nearbyint(x * PowerOfTen(decimals)) / PowerOfTen(decimals);
  return std::nearbyint(x / PowerOfTen(-decimals)) * PowerOfTen(-decimals);
}

// x rounded to decimals places: the double nearest to that decimal number
// (an integer over an exact power of ten, divided once), within the window's
// 15 digits.
double RoundToDecimals(double x, int decimals) {
  if (decimals > 22) return RoundToSignificant(x, kShownDigits);  // beyond exact powers of ten
  const double scaled = x * PowerOfTen(decimals);
  if (!(std::fabs(scaled) < 1e15)) return RoundToSignificant(x, kShownDigits);
  return std::nearbyint(scaled) / PowerOfTen(decimals);
}

// The decimal places of a number as it was typed: its shortest text that
// reads back as the same double has the digits typed, less any trailing
// zeros, which change no value of the series.
int Decimals(double x) {
  std::array<char, 64> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), x);
  if (error != std::errc()) return kShownDigits;
  std::string_view digits(text.data(), static_cast<std::size_t>(end - text.data()));
  int exponent = 0;
  if (const std::size_t e = digits.find('e'); e != std::string_view::npos) {
    const char* first = digits.data() + e + 1;
    if (*first == '+') ++first;
    std::from_chars(first, digits.data() + digits.size(), exponent);
    digits = digits.substr(0, e);
  }
  const std::size_t point = digits.find('.');
  const int fraction = point == std::string_view::npos ? 0 : static_cast<int>(digits.size() - point - 1);
  return std::max(0, fraction - exponent);
}

bool StrictlyRising(const std::vector<double>& values) {
  return std::adjacent_find(values.begin(), values.end(), std::greater_equal<>()) == values.end();
}

// The values between the ends (which stay exact) to the fewest significant
// digits, from kReadableDigits, that keep every value above the one before;
// false when even the window's 15 do not.
bool RoundReadably(std::vector<double>& values) {
  const std::size_t n = values.size();
  if (n < 2) return true;
  // Tried without storing (a million values are 8 MB of fresh memory more),
  // then written in place once the digits are known.
  const auto rises = [&values, n](int digits) {
    double before = values.front();
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const double rounded = RoundToSignificant(values[i], digits);
      if (!(rounded > before)) return false;
      before = rounded;
    }
    return values.back() > before;
  };
  for (int digits = kReadableDigits; digits <= kShownDigits; ++digits) {
    if (!rises(digits)) continue;
    for (std::size_t i = 1; i + 1 < n; ++i) values[i] = RoundToSignificant(values[i], digits);
    return true;
  }
  return false;
}

SeriesError TooDense(SeriesField field) {
  return SeriesFault(field, std::string(field == SeriesField::Step ? "шаг слишком мал" : "точек слишком много") +
                                " для этих концов: соседние значения совпали бы в " + std::to_string(kShownDigits) +
                                " значащих цифрах.");
}

// from + i * step (or from * step^i) up to, not past, the far end, which
// always ends the series exactly. By a step the values keep the decimals of
// the ends and the step; by a factor, readable significant digits.
Result ByStep(const SeriesRequest& r) {
  const bool log = r.spacing == Spacing::Logarithmic;
  if (!(r.step > 0)) return SeriesFault(SeriesField::Step, "шаг должен быть больше нуля.");
  if (log && !(r.step > 1))
    return SeriesFault(SeriesField::Step, "при логарифмической шкале шаг — множитель, он должен быть больше 1.");
  const double span = log ? std::log(r.to / r.from) / std::log(r.step) : (r.to - r.from) / r.step;
  const double steps = WholeSteps(span);
  // Steps, plus the first value, plus the far end when no step lands on it.
  if (!(steps + 2 <= static_cast<double>(kMaxSeriesCount) + 1) || !std::isfinite(span))
    return SeriesFault(SeriesField::Step,
                       "шаг слишком мал, точек было бы больше " + std::to_string(kMaxSeriesCount) + ".");
  const int decimals = std::max({Decimals(r.from), Decimals(r.to), Decimals(r.step)});
  const auto readable = [log, decimals](double x) {
    return log ? RoundToSignificant(x, kReadableDigits) : RoundToDecimals(x, decimals);
  };
  const auto n = static_cast<std::int64_t>(steps);
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(n) + 2);
  for (std::int64_t i = 0; i <= n; ++i) {
    const double x = log ? r.from * std::pow(r.step, static_cast<double>(i)) : r.from + static_cast<double>(i) * r.step;
    values.push_back(x);
  }
  // The far end replaces a last step within rounding of it (as computed, or as
  // read), or follows it; the first value is never replaced.
  const double tolerance = 1e-9 * (log ? r.to : r.step);
  const double back = values.back();
  const bool onFarEnd =
      values.size() > 1 ? std::fabs(back - r.to) <= tolerance || back > r.to || readable(back) >= r.to : back >= r.to;
  if (onFarEnd)
    values.back() = r.to;
  else
    values.push_back(r.to);
  if (static_cast<std::int64_t>(values.size()) > kMaxSeriesCount)
    return SeriesFault(SeriesField::Step,
                       "шаг слишком мал, точек было бы больше " + std::to_string(kMaxSeriesCount) + ".");
  values.front() = r.from;
  if (log) {
    if (!RoundReadably(values)) return TooDense(SeriesField::Step);
  } else {
    for (std::size_t i = 1; i + 1 < values.size(); ++i) values[i] = RoundToDecimals(values[i], decimals);
    if (!StrictlyRising(values)) return TooDense(SeriesField::Step);
  }
  return values;
}

Result ByCount(const SeriesRequest& r) {
  if (r.count < kMinSeriesCount || r.count > kMaxSeriesCount)
    return SeriesFault(SeriesField::Count,
                       "от " + std::to_string(kMinSeriesCount) + " до " + std::to_string(kMaxSeriesCount) + " точек.");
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
  if (!RoundReadably(values)) return TooDense(SeriesField::Count);
  return values;
}

}  // namespace

SeriesError SeriesFault(SeriesField field, std::string reason) {
  return {field, "Поле " + Quoted(field) + ": " + reason, std::move(reason)};
}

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
    return SeriesFault(SeriesField::To,
                       "конец ряда меньше его начала (" + FormatShown(r.to) + " < " + FormatShown(r.from) + ").");
  if (r.spacing == Spacing::Logarithmic && !(r.from > 0))
    return SeriesFault(SeriesField::Spacing,
                       "логарифмическая шкала не проходит через ноль, начало ряда должно быть "
                       "больше нуля.");
  return r.by == SeriesBy::Step ? ByStep(r) : ByCount(r);
}
