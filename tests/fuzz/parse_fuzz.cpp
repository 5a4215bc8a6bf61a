// Arbitrary bytes as the text of a value edit: reading must not crash or
// misbehave, and every accepted text's value, as the window shows it, must be
// accepted again and show as the same text.
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/ddx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<double> value = ParseDialogDouble(text);
  if (!value) return 0;
  const QString shown = FormatDialogDouble(*value);
  const std::optional<double> again = ParseDialogDouble(shown);
  if (!again || FormatDialogDouble(*again) != shown) {
    std::fprintf(stderr, "shown form \"%s\" of an accepted text does not read back\n", qPrintable(shown));
    std::abort();
  }
  return 0;
}
