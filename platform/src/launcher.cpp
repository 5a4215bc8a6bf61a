/*
 * Starts detached, with no arguments, the first candidate found on the search path; a failed start
 * tries no others.
 */
#include "platform/launcher.h"

#include <QProcess>
#include <QStandardPaths>

bool StartFirstProgram(const QStringList& candidates) {
  for (const QString& name : candidates) {
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) continue;
    return QProcess::startDetached(path, {});
  }
  return false;
}
