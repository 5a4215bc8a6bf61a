#include "states/states_csv.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "states/states_model.h"

namespace {

enum class Stage { Open, Write };

// Why the file could not be written, in the user's words where we can tell;
// Qt's own text (the system's, often English) otherwise.
QString Reason(const QSaveFile& file, const QString& path, Stage stage) {
  const QFileInfo folder(QFileInfo(path).absolutePath());
  const QString folderName = QDir::toNativeSeparators(folder.absoluteFilePath());
  if (!folder.exists()) return QStringLiteral("папки «%1» нет.").arg(folderName);
  if (!folder.isDir()) return QStringLiteral("«%1» — не папка.").arg(folderName);
  if (stage == Stage::Open) {
    if (!folder.isWritable()) return QStringLiteral("нет права на запись в папку «%1».").arg(folderName);
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isWritable()) return QStringLiteral("нет права на запись в этот файл.");
  }
  // A full disk shows as a write cut short, which Qt does not count as an error.
  if (stage == Stage::Write && (file.error() == QFileDevice::ResourceError || file.error() == QFileDevice::NoError))
    return QStringLiteral("на диске не хватило места.");
  return file.errorString();
}

}  // namespace

bool SaveCsv(const StatesModel& model, const QString& path, QString* error) {
  const auto fail = [error](const QString& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  // QSaveFile would write a temporary file beside it and only then fail to
  // put it in the folder's place: say so at once.
  if (QFileInfo(path).isDir()) return fail(QStringLiteral("это папка, а не файл."));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(Reason(file, path, Stage::Open));
  // A table smaller than the write buffer reaches the disk only at the flush,
  // and commit() (Qt 6.4) puts the file in place even when that flush fails
  // for a full disk, an empty file over the old one: flush first.
  if (!model.WriteCsv(file) || !file.flush()) {
    const QString why = Reason(file, path, Stage::Write);
    file.cancelWriting();  // commit() now removes the temporary file and keeps the old one
    file.commit();
    return fail(why);
  }
  if (!file.commit()) return fail(Reason(file, path, Stage::Write));
  return true;
}

QString CsvFileName(const QString& chosen) {
  if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty()) return chosen;
  return chosen + QStringLiteral(".csv");
}
