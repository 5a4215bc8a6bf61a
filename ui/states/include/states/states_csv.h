#pragma once

#include <QString>

class StatesModel;

// Writes the whole table to path as CSV, atomically: the file appears whole
// or, on any fault, an existing file stays as it was and nothing partial is
// left. On a fault error gets why, in Russian (without the file's name and
// without a closing full stop: the words of SaveFile, ui/files).
bool SaveCsv(const StatesModel& model, const QString& path, QString* error);

// The name a saved table gets: ".csv" added when the name has no suffix.
QString CsvFileName(const QString& chosen);
