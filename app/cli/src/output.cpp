/*
 * Buffers output and formats states. Output either appends to text_ (no descriptor, for tests) or
 * copies into a buffer that Drain hands to write(2) when it is full and on Flush. After the first
 * failed write, error_ holds its errno and each later Write is dropped. StateWriter turns states
 * into lines: the constructor sets each column to its header's width, Measure widens columns for
 * Text, Begin writes the header or the JSON opening, Rows builds each state's line on the stack,
 * and End closes the JSON. Numbers go through WriteShown both when measured and when written, so
 * widths and text agree.
 */
#include "cli/output.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace cli {

namespace {

// 65536 bytes; a file-descriptor Output calls write(2) at most once per buffer filled, plus once
// on Flush.
constexpr std::size_t kBufferSize = 1 << 16;

// A state's numbers in the columns' order.
std::array<double, 6> Cells(const SaturationState& s) {
  // The order must match Headers and kJsonKeys; a column added or moved is changed in all three.
  return {s.temperature, s.pressure, s.hWater, s.hSteam, s.sWater, s.sSteam};
}

constexpr std::array<std::string_view, 6> kJsonKeys = {"temperature", "pressure", "h_water",
                                                       "h_steam",     "s_water",  "s_steam"};

}  // namespace

namespace {

// A number's text held on the stack.
class Shown {
 public:
  // WriteShown returns the end of what it wrote. text() is measured from that end, so no
  // terminator is needed.
  explicit Shown(double value) : end_(WriteShown(text_.data(), value)) {}
  std::string_view text() const { return {text_.data(), static_cast<std::size_t>(end_ - text_.data())}; }
  std::size_t size() const { return text().size(); }

 private:
  std::array<char, 32> text_{};
  char* end_;
};

}  // namespace

// Only a file-descriptor Output allocates the buffer. The default constructor leaves fd_ at -1,
// which Write takes to mean string mode.
Output::Output(int fd) : fd_(fd), buffer_(kBufferSize) {}

Output::Output() = default;

void Output::Write(std::string_view text) {
  // String mode never records an error, so Flush on it always returns true.
  if (fd_ < 0) {
    text_.append(text);
    return;
  }
  if (error_ != 0) return;
  while (!text.empty()) {
    // The buffer drains only when full, so a long text passes through in buffer-sized pieces:
    // 100000 bytes fill 65536, drain, then copy the remaining 34464.
    if (used_ == buffer_.size()) {
      Drain();
      if (error_ != 0) return;
    }
    const std::size_t n = std::min(text.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

// Loops because write may take fewer bytes than asked; an EINTR is retried, and any other error
// stops the loop with its errno kept. used_ is reset either way, so whatever was unwritten is
// dropped.
void Output::Drain() {
  std::size_t done = 0;
  while (done < used_ && error_ == 0) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
    if (n >= 0)
      done += static_cast<std::size_t>(n);
    else if (errno != EINTR)
      error_ = errno;
  }
  used_ = 0;
}

bool Output::Flush() {
  if (fd_ >= 0 && error_ == 0) Drain();
  return error_ == 0;
}

// Matches exact bytes, so the Latin "°C" finds nothing; for an unknown unit the JSON unit_ids gets
// "".
std::string_view UnitId(std::string_view unit) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kIds = {{
      {UNIT_CELSIUS, "C"},
      {UNIT_KELVIN, "K"},
      {UNIT_PASCAL, "Pa"},
      {UNIT_KILOPASCAL, "kPa"},
      {UNIT_MEGAPASCAL, "MPa"},
      {kEnthalpyUnit, "kJ/kg"},
      {kEntropyUnit, "kJ/(kg*K)"},
  }};
  for (const auto& [shown, id] : kIds)
    if (unit == shown) return id;
  return {};
}

std::vector<std::string> Headers(const Units& units) {
  return {"t, " + std::string(units.temperature), "p, " + std::string(units.pressure),
          "h', " + std::string(kEnthalpyUnit),    "h'', " + std::string(kEnthalpyUnit),
          "s', " + std::string(kEntropyUnit),     "s'', " + std::string(kEntropyUnit)};
}

// "t, °С" is 7 bytes but 5 code points (° and С take two bytes each), which is its width in a Text
// column.
std::size_t DisplayWidth(std::string_view utf8) {
  // Every byte but a continuation byte (10xxxxxx) starts a code point.
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Each header has ", " in it, so every CSV header field comes out in quotes; the ' of h' and s'
// needs no doubling.
std::string CsvField(std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted += '"';
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      json += "\\u00";
      json += kHex[byte >> 4];
      json += kHex[byte & 0xF];
    } else {
      json += c;
    }
  }
  return json += '"';
}

StateWriter::StateWriter(Form form, const Units& units, Output& out)
    : form_(form), units_(units), out_(out), headers_(Headers(units)) {
  // Widths start at the headers' widths, so a column is never narrower than its header; Begin
  // relies on this.
  for (const std::string& header : headers_) widths_.push_back(DisplayWidth(header));
}

void StateWriter::Measure(std::span<const SaturationState> states) {
  if (form_ != Form::Text) return;
  // The numbers are ASCII: their width is their length. Formatted again when
  // written rather than kept, so a long series needs no memory of its text.
  for (const SaturationState& s : states) {
    const std::array<double, 6> cells = Cells(s);
    for (std::size_t c = 0; c < cells.size(); ++c) widths_[c] = std::max(widths_[c], Shown(cells[c]).size());
  }
}

void StateWriter::Begin() {
  switch (form_) {
    case Form::Text:
      for (std::size_t c = 0; c < headers_.size(); ++c) {
        if (c > 0) out_.Write("  ");
        // Right-aligns the header: a width of 12 with "t, °С" (width 5) gives 7 blanks.
        out_.Write(std::string(widths_[c] - DisplayWidth(headers_[c]), ' '));
        out_.Write(headers_[c]);
      }
      out_.Write("\n");
      break;
    case Form::Csv:
      for (std::size_t c = 0; c < headers_.size(); ++c) {
        if (c > 0) out_.Write(",");
        out_.Write(CsvField(headers_[c]));
      }
      out_.Write("\n");
      break;
    case Form::Json: {
      // Called once with an identity function and once with UnitId, so "units" and "unit_ids" have
      // the same keys in the same order.
      const auto units = [this](std::string_view (*name)(std::string_view)) {
        return "{\"temperature\": " + JsonString(name(units_.temperature)) +
               ", \"pressure\": " + JsonString(name(units_.pressure)) +
               ", \"enthalpy\": " + JsonString(name(kEnthalpyUnit)) +
               ", \"entropy\": " + JsonString(name(kEntropyUnit)) + "}";
      };
      // The opening ends at "[" with no line break. Rows puts "\n    {" before the first state,
      // and End adds "\n  ]", so no states gives "[\n  ]".
      out_.Write("{\n  \"units\": " + units([](std::string_view unit) { return unit; }) +
                 ",\n  \"unit_ids\": " + units(UnitId) + ",\n  \"states\": [");
      break;
    }
  }
}

void StateWriter::Rows(std::span<const SaturationState> states) {
  // A line is made on the stack and written in one piece. A number's text has
  // no comma, quote or line break (no CSV quoting) and is a JSON number:
  // digits, ".", "e" with a sign, never "inf" or "nan" (the engine gives
  // finite values only).
  std::array<char, 512> line{};
  for (const SaturationState& s : states) {
    // Once a write has failed, the rest of the part is not formatted.
    if (out_.failed()) return;
    char* at = line.data();
    const std::array<double, 6> cells = Cells(s);
    switch (form_) {
      case Form::Text:
        for (std::size_t c = 0; c < cells.size(); ++c) {
          const Shown number(cells[c]);
          if (c > 0) at = std::fill_n(at, 2, ' ');
          // Measured wider (a part not measured is written unpadded).
          at = std::fill_n(at, widths_[c] > number.size() ? widths_[c] - number.size() : 0, ' ');
          at = std::copy(number.text().begin(), number.text().end(), at);
        }
        *at++ = '\n';
        break;
      case Form::Csv:
        for (const double cell : cells) {
          at = WriteShown(at, cell);
          *at++ = ',';
        }
        // Each field was followed by a comma; the last one becomes the line's end.
        at[-1] = '\n';
        break;
      case Form::Json: {
        // first_ survives across Rows calls, so only the series' very first state has no leading
        // comma, whichever part it is in.
        const std::string_view open = first_ ? "\n    {" : ",\n    {";
        at = std::copy(open.begin(), open.end(), at);
        for (std::size_t c = 0; c < cells.size(); ++c) {
          if (c > 0) at = std::copy_n(", ", 2, at);
          *at++ = '"';
          at = std::copy(kJsonKeys[c].begin(), kJsonKeys[c].end(), at);
          at = std::copy_n("\": ", 3, at);
          at = WriteShown(at, cells[c]);
        }
        *at++ = '}';
        break;
      }
    }
    first_ = false;
    out_.Write({line.data(), static_cast<std::size_t>(at - line.data())});
  }
}

void StateWriter::End() {
  // Only JSON has anything open to close.
  if (form_ == Form::Json) out_.Write("\n  ]\n}\n");
}

// For states held at once. Measure precedes Begin so the header is padded to the final widths.
void WriteStates(Form form, std::span<const SaturationState> states, const Units& units, Output& out) {
  StateWriter writer(form, units, out);
  writer.Measure(states);
  writer.Begin();
  writer.Rows(states);
  writer.End();
}

}  // namespace cli
