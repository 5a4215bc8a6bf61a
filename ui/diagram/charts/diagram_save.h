#pragma once

// Writing a window's picture to a file in one piece: the file appears whole
// or not at all, and a file already there is left as it was when writing
// fails.

#include <QString>

class QWidget;

// The widget as drawn, to path: SVG (vectors and text) for a name ending in
// ".svg", PNG otherwise, at the screen's device pixel ratio and never below 2
// so that a saved picture stays sharp on a high-density screen or in print.
// False with the reason in *error (Russian where we know it).
bool SaveWidgetPicture(QWidget* widget, const QString& path, QString* error);
