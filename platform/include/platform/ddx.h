#pragma once

// Data exchange between a dialog's controls and its members. Numbers are
// written and read in a fixed "C" form ("." as the decimal point), whatever
// the process locale.

#include <QString>

#include <optional>

#include "platform/dialog.h"

// Check state of a button (radio or check box): 0 unchecked, 1 checked.
void DDX_Check(CDataExchange* dx, int id, int& value);
// A double in an edit: shown as "%.*g" with 15 significant digits (a negative
// zero shows as 0), from its first character, and only when the edit shows
// something else; read with ParseDialogDouble, or "Please enter a number."
// and the exchange ends on that edit.
void DDX_Text(CDataExchange* dx, int id, double& value);
// The text of a drop-down list: saved from the selected item; on loading, the
// item with that text is selected when present.
void DDX_CBString(CDataExchange* dx, int id, QString& value);

// "%.15g" of value, locale-free; a negative zero gives "0".
QString FormatDialogDouble(double value);
// The number a dialog edit holds: at most the first 31 characters count,
// blanks and tabs around it are skipped, the rest must be one decimal number
// ("." as the point, optional sign and exponent; no hexadecimal, no inf or
// nan), a value of zero needs "0" as its first non-blank character, and a
// value too large for a double is no number.
std::optional<double> ParseDialogDouble(const QString& text);

// The framework's message for a text that is not a number.
inline const char* const kParseRealMessage = "Please enter a number.";
