#pragma once

// Dialog units: templates place controls in units of the template font's
// average character, as the original dialogs were laid out.

#include <QFont>
#include <QRect>
#include <QSize>

#include "platform/resources.h"

// Pixels per dialog unit, from a font's average character width and height:
// x pixels = x * cx / 4, y pixels = y * cy / 8.
struct DialogUnits {
  int cx = 0;
  int cy = 0;
  static DialogUnits ForFont(const QFont& font);
  QRect ToPixels(const QRect& dialogUnits) const;
  QSize ToPixels(const QSize& dialogUnits) const;
};

// The font a template names, on this desktop (the family falls back to the
// desktop's own font when it is not installed).
QFont TemplateFont(const DialogTemplate& dialog);
