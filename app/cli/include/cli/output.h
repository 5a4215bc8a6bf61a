#pragma once

// parovik-cli's output: a buffered writer on a file descriptor (or into a
// string, for tests) and the three forms of a list of states: aligned text,
// CSV and JSON. Every number is written as FormatShown gives it, the text the
// calculation window shows.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/state.h"

namespace cli {

// Collects what is written and hands it on in large blocks. After a write
// fails, everything further is dropped and error() tells why.
class Output {
 public:
  // Writes to fd (not owned).
  explicit Output(int fd);
  // Keeps everything in text().
  Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(std::string_view text);
  // Hands on what is buffered; false when a write has failed.
  bool Flush();
  // The errno of the first failed write, 0 if none.
  int error() const { return error_; }
  bool failed() const { return error_ != 0; }
  const std::string& text() const { return text_; }

 private:
  void Drain();

  int fd_ = -1;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  int error_ = 0;
  std::string text_;
};

// The columns' units: the engine's unit strings of temperature and pressure.
struct Units {
  std::string_view temperature;
  std::string_view pressure;
};

inline constexpr std::string_view kEnthalpyUnit = "кДж/кг";
inline constexpr std::string_view kEntropyUnit = "кДж/(кг*K)";  // Latin K

// A unit's ASCII name, for scripts: the shown names mix alphabets (the С of
// "°С" is Cyrillic, the K of "кДж/(кг*K)" Latin). "C", "K", "Pa", "kPa",
// "MPa", "kJ/kg", "kJ/(kg*K)"; nothing for another text.
std::string_view UnitId(std::string_view unit);

// The six column headers: "t, °С", "p, Па", "h', кДж/кг", ...
std::vector<std::string> Headers(const Units& units);

enum class Form { Text, Csv, Json };

// Writes states in one form, a part at a time, so a long series is written
// as it is calculated: Begin, Rows as often as there are parts, End.
//  Text: columns as wide as their widest cell (Measure every part first),
//        numbers right-aligned, two blanks between columns, a header line.
//  CSV:  a header line, then one line per state, "," between fields, "\n"
//        after each line.
//  JSON: {"units": {...}, "unit_ids": {...}, "states": [{"temperature": ..., ...}, ...]}
//        with each quantity's unit as shown and as UnitId gives it
class StateWriter {
 public:
  StateWriter(Form form, const Units& units, Output& out);

  // Text: widens the columns for these states; the other forms need nothing.
  void Measure(std::span<const SaturationState> states);
  void Begin();
  void Rows(std::span<const SaturationState> states);
  void End();

 private:
  Form form_;
  Units units_;
  Output& out_;
  std::vector<std::string> headers_;
  std::vector<std::size_t> widths_;
  bool first_ = true;
};

// All of Begin, Measure, Rows, End for states held at once.
void WriteStates(Form form, std::span<const SaturationState> states, const Units& units, Output& out);

// The field as it stands in a CSV line: in double quotes (a quote doubled)
// when it holds a comma, a quote or a line break (RFC 4180), else as it is.
std::string CsvField(std::string_view field);
// The text as a JSON string, quotes included.
std::string JsonString(std::string_view text);
// How many characters (UTF-8 code points) a text shows.
std::size_t DisplayWidth(std::string_view utf8);

}  // namespace cli
