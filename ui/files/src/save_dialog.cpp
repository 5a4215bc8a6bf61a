#include "files/save_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
  if (info.isDir()) return QFileIconProvider::icon(info.isRoot() ? Drive : Folder);
  return QFileIconProvider::icon(File);
}

// As the stock provider words it, but a file's type is matched on its name
// alone (the stock one reads only files, not folders, devices or pipes).
QString NameOnlyIconProvider::type(const QFileInfo& info) const {
  if (!info.isFile()) return QFileIconProvider::type(info);
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

SaveFolder::SaveFolder(QString fallback) : fallback_(std::move(fallback)) {}

// A folder gone since (or a pictures folder never made) gives way to home.
QString SaveFolder::Start() const {
  for (const QString& folder : {folder_, fallback_})
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  return QDir::homePath();
}

void SaveFolder::Succeeded(const QString& path) { folder_ = QFileInfo(path).absolutePath(); }

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& name,
                        const QStringList& filters, QString* selectedFilter) {
  // Made once and never freed: the dialog's model hands it to a thread of its
  // own, which may still run after the dialog is gone.
  static NameOnlyIconProvider* const icons = new NameOnlyIconProvider;
  QFileDialog dialog(parent, caption, QDir(folder).filePath(name), filters.join(QStringLiteral(";;")));
  dialog.setIconProvider(icons);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (selectedFilter != nullptr && !selectedFilter->isEmpty()) dialog.selectNameFilter(*selectedFilter);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  if (selectedFilter != nullptr) *selectedFilter = dialog.selectedNameFilter();
  return chosen.front();
}
