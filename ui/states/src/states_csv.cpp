/*
 * Saves the model as CSV through SaveFile, and adds a .csv suffix to a chosen name that has no
 * suffix.
 */
#include "states/states_csv.h"

#include <QFileInfo>

#include "files/save_file.h"
#include "states/states_model.h"

bool SaveCsv(const StatesModel& model, const QString& path, QString* error) {
  return SaveFile(
      path, [&model](QIODevice& device) { return model.WriteCsv(device); }, error);
}

QString CsvFileName(const QString& chosen) {
  // An empty name stays empty, "data.txt" is kept as is, and "data" becomes "data.csv".
  if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty()) return chosen;
  return chosen + QStringLiteral(".csv");
}
