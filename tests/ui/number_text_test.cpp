// The window's number text is written in two layers that may not share a
// function: the dialog layer's data exchange (FormatDialogDouble) and the
// engine (FormatShown, and WriteShown for a million numbers at a time, which
// the table of states, the clipboard and parovik-cli use). They must give the
// same text, or a copied row would differ from the window.
#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "engine/saturation_table.h"
#include "engine/state.h"
#include "platform/ddx.h"

namespace {

void ExpectOneText(double value) {
  const std::string engine = FormatShown(value);
  std::array<char, 32> buffer{};
  const std::string written(buffer.data(), WriteShown(buffer.data(), value));
  ASSERT_EQ(FormatDialogDouble(value).toStdString(), engine) << std::hexfloat << value;
  ASSERT_EQ(written, engine) << std::hexfloat << value;
}

TEST(NumberText, TheTablesValuesAndTheirNeighbours) {
  for (const SaturationRow& row : SaturationTable) {
    for (double v : {row.t, row.p, row.hWater, row.hSteam, row.sWater, row.sSteam, row.vWater, row.vSteam}) {
      ExpectOneText(v);
      ExpectOneText(std::nextafter(v, 0.0));
      ExpectOneText(std::nextafter(v, std::numeric_limits<double>::infinity()));
      ExpectOneText(-v);
    }
  }
}

TEST(NumberText, DecimalsAndArbitraryDoubles) {
  for (double v : {0.0, -0.0, 1e-4, 9.99999999999999e-5, 1e15, 999999999999999.0, 1e-300, 4.9e-324, 1.5e308, 0.1 + 0.2,
                   22115000.0, 610.8, 374.12, 6.982})
    ExpectOneText(v);
  std::mt19937_64 random(14122026);
  std::uniform_int_distribution<std::int64_t> mantissa(1, 999999999999999);
  std::uniform_int_distribution<int> places(0, 12);
  for (int i = 0; i < 300000; ++i) {
    ExpectOneText(static_cast<double>(mantissa(random)) / std::pow(10.0, places(random)));
    const double any = std::bit_cast<double>(random());
    if (std::isfinite(any)) ExpectOneText(any);
  }
}

}  // namespace
