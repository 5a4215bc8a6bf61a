#pragma once

// Names for assistive technology, taken from the layout as a sighted user
// reads it: a field is called by the text just left of it on its row.

#include <QRect>

#include <vector>

class QWidget;

struct PlacedControl {
  QWidget* widget;
  QRect rect;  // where the template puts it
};

#include <QString>

// A control's or menu item's text as read out: without the "&" of its mnemonic.
QString WithoutMnemonic(QString text);

// For each edit and list on the dialog: the static text just left of it on
// its row becomes its label (Qt's buddy: its name and "labelled by"), or a
// button's text there its name; a static text just right of it (a unit)
// becomes its description. A name already given stays.
void LabelControlsFromLayout(const std::vector<PlacedControl>& controls);
