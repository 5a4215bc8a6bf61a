#pragma once

// The «Сохранить…» file dialog of the table and the diagram. Qt's own dialog
// lists a folder through a model that asks the icon provider for each file's
// icon and type; the stock provider reads a file to find its type when the
// name does not tell, and a read that never returns (/proc/kmsg as root)
// stops the whole program, as that model calls it from the loop. The one here
// goes by the name and the kind of file only. The dialog starts in the
// folder of the last successful save, never where the last one failed.

#include <QFileIconProvider>
#include <QString>
#include <QStringList>

class QWidget;

// Icons and types from the name and the kind of entry, never the contents.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};

// The folder a save dialog starts in: that of the last save that succeeded,
// else the fallback given (the home folder unless told otherwise).
class SaveFolder {
 public:
  explicit SaveFolder(QString fallback = QString());

  QString Start() const;
  // The save to path succeeded: the next dialog starts in its folder.
  void Succeeded(const QString& path);

 private:
  QString fallback_;
  QString folder_;
};

// Asks for the file to save to, starting in folder with name offered; filters
// as QFileDialog takes them, *selectedFilter the one chosen (in and out).
// Empty when the user cancels. Waits in a loop of its own, as a modal dialog
// does; the program's timers and windows go on meanwhile.
QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& name,
                        const QStringList& filters, QString* selectedFilter = nullptr);
