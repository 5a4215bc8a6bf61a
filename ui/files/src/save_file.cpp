#include "files/save_file.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "engine/write_error.h"

namespace {

// Hands the writes on to the file and keeps the system's errno of the first
// one that comes up short: QSaveFile tells only Qt's text of it (the system's,
// often English), and errno is gone once anything else has run.
class ErrnoKeepingDevice : public QIODevice {
  Q_OBJECT

 public:
  explicit ErrnoKeepingDevice(QSaveFile& file) : file_(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

  int error() const { return error_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (error_ != 0) return -1;
    errno = 0;
    const qint64 written = file_.write(data, size);
    if (written != size) error_ = errno != 0 ? errno : -1;
    return written;
  }

 private:
  QSaveFile& file_;
  int error_ = 0;
};

QString Text(const std::string& reason) { return QString::fromStdString(reason); }

QString FolderReason(int err, const QString& folder) {
  return Text(FolderFailureReason(err, QDir::toNativeSeparators(folder).toStdString()));
}

// What the file system the folder is on says of a write that failed without
// an errno we could keep: read-only, or full.
int ProbeFileSystem(const QString& folder) {
  struct statvfs fs {};
  if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0) return 0;
  if ((fs.f_flag & ST_RDONLY) != 0) return EROFS;
  if (fs.f_bavail == 0) return ENOSPC;
  return 0;
}

// Why the file could not be opened: the folder's fault if it has one (looked
// at, since QSaveFile's temporary file hides which call failed), then the
// existing file's, then what the system said.
QString OpenReason(const QString& path, const QString& folder, int err) {
  const QFileInfo folderInfo(folder);
  if (!folderInfo.exists()) return FolderReason(ENOENT, folder);
  if (!folderInfo.isDir()) return FolderReason(ENOTDIR, folder);
  if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) return FolderReason(errno, folder);
  if (QFileInfo::exists(path) && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
    return Text(WriteFailureReason(errno));
  if (err == 0) err = ProbeFileSystem(folder);
  return FolderReason(err, folder);
}

// Why writing failed: the errno kept at the short write, else what the file
// system shows, else what Qt made of it (a full disk is Qt's ResourceError).
QString WriteReason(const QSaveFile& file, const QString& folder, int err) {
  if (err <= 0) err = ProbeFileSystem(folder);
  if (err == 0 && file.error() == QFileDevice::ResourceError) err = ENOSPC;
  return FolderReason(err, folder);
}

}  // namespace

bool SaveFile(const QString& path, const ContentWriter& write, QString* error) {
  const auto fail = [error](const QString& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  const QFileInfo info(path);
  const QString folder = info.absolutePath();
  // QSaveFile would write a temporary file beside it and only then fail to
  // put it in the folder's place: say so at once.
  if (info.isDir()) return fail(Text(WriteFailureReason(EISDIR)));
  QSaveFile file(path);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(OpenReason(path, folder, errno));
  ErrnoKeepingDevice device(file);
  // commit() (Qt 6.4) puts the file in place even when its last flush fails,
  // an empty or cut file over the old one: flush first, and on any fault
  // cancel, so that commit() removes the temporary file and keeps the old one.
  errno = 0;
  if (!write(device) || device.error() != 0 || !file.flush()) {
    const QString why = WriteReason(file, folder, device.error() != 0 ? device.error() : errno);
    file.cancelWriting();
    file.commit();
    return fail(why);
  }
  errno = 0;
  if (!file.commit()) return fail(WriteReason(file, folder, errno));
  return true;
}

bool SaveFile(const QString& path, const QByteArray& bytes, QString* error) {
  return SaveFile(
      path,
      [&bytes](QIODevice& device) {
        qint64 done = 0;
        while (done < bytes.size()) {
          const qint64 written = device.write(bytes.constData() + done, bytes.size() - done);
          if (written <= 0) return false;
          done += written;
        }
        return true;
      },
      error);
}

#include "save_file.moc"
