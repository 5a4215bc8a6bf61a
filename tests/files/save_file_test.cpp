// The file writer both windows save through (ui/files): a file whole or not
// at all, and the reason of a refusal in the shared Russian words.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "engine/write_error.h"
#include "files/save_file.h"

namespace {

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void Put(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The process may write files up to bytes long (as a disk filling up, but
// with EFBIG); SIGXFSZ is ignored meanwhile so that the write fails instead.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

// Writes the bytes a part at a time, as the table streams its rows.
ContentWriter InParts(const QByteArray& bytes, qsizetype part) {
  return [bytes, part](QIODevice& device) {
    for (qsizetype at = 0; at < bytes.size(); at += part) {
      const qint64 size = std::min(part, bytes.size() - at);
      if (device.write(bytes.constData() + at, size) != size) return false;
    }
    return true;
  };
}

QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

}  // namespace

class SaveFileTest : public QObject {
  Q_OBJECT

 private slots:
  // A new file and one over an old file: the bytes exactly, nothing beside.
  void writesTheWholeFile_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("part");
    QTest::newRow("new, in one piece") << false << qsizetype{100000} << qsizetype{100000};
    QTest::newRow("over an old file, in parts") << true << qsizetype{3000000} << qsizetype{1 << 20};
    QTest::newRow("over an old file, empty") << true << qsizetype{0} << qsizetype{1};
  }
  void writesTheWholeFile() {
    QFETCH(bool, existing);
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, part);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("таблица.csv"));
    if (existing) Put(path, "old contents, longer than the empty new one");
    const QByteArray bytes = Pattern(size);
    QString why = QStringLiteral("untouched");
    QVERIFY2(part == size ? SaveFile(path, bytes, &why) : SaveFile(path, InParts(bytes, part), &why), qPrintable(why));
    QCOMPARE(Contents(path), bytes);
    QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("таблица.csv")});
  }

  // Paths that cannot take the file: refused before anything is written,
  // with the words the engine gives for the fault.
  void refusesAPathThatCannotTakeAFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("folder");  // the folder the reason names, if any
    QTest::newRow("no folder") << QStringLiteral("нет/d.png") << ENOENT << QStringLiteral("нет");
    QTest::newRow("no folder, deeper") << QStringLiteral("нет/и нет/d.png") << ENOENT << QStringLiteral("нет/и нет");
    QTest::newRow("a file for a folder") << QStringLiteral("файл/d.png") << ENOTDIR << QStringLiteral("файл");
    QTest::newRow("a folder for the file") << QStringLiteral("папка") << EISDIR << QString();
    QTest::newRow("a folder, with a slash") << QStringLiteral("папка/") << EISDIR << QString();
  }
  void refusesAPathThatCannotTakeAFile() {
    QFETCH(QString, name);
    QFETCH(int, err);
    QFETCH(QString, folder);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("папка")));
    Put(dir.filePath(QStringLiteral("файл")), "a file");
    const QStringList before = FilesIn(dir.path());
    QString why;
    QVERIFY(!SaveFile(dir.filePath(name), QByteArray("contents"), &why));
    const QString expected = folder.isEmpty()
                                 ? QString::fromStdString(WriteFailureReason(err))
                                 : QString::fromStdString(FolderFailureReason(err, dir.filePath(folder).toStdString()));
    QCOMPARE(why, expected);
    QCOMPARE(FilesIn(dir.path()), before);
    QCOMPARE(Contents(dir.filePath(QStringLiteral("файл"))), QByteArray("a file"));
  }

  // The words themselves, as a user reads them in the windows' boxes.
  void namesTheMissingFolder() {
    QTemporaryDir dir;
    QString why;
    QVERIFY(!SaveFile(dir.filePath(QStringLiteral("отчёты/t.csv")), QByteArray("x"), &why));
    QCOMPARE(why, QStringLiteral("папки «%1» нет").arg(dir.filePath(QStringLiteral("отчёты"))));
  }

  // A write the system cuts short (here at a file-size limit, EFBIG, as a
  // full disk does with ENOSPC): the system's own reason, the old file as it
  // was, no temporary file left. At the first bytes, midway, and at the very
  // last bytes of a write.
  void aFailedWriteKeepsTheOldFile_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("part");
    QTest::addColumn<qsizetype>("room");
    QTest::newRow("in one piece, at once") << qsizetype{200000} << qsizetype{200000} << qsizetype{512};
    QTest::newRow("in parts, midway") << qsizetype{3000000} << qsizetype{1 << 20} << qsizetype{1500000};
    QTest::newRow("small parts, the last bytes") << qsizetype{10000} << qsizetype{100} << qsizetype{9950};
  }
  void aFailedWriteKeepsTheOldFile() {
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, part);
    QFETCH(qsizetype, room);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.csv"));
    const QByteArray old("the table saved before");
    Put(path, old);
    QString why;
    bool saved = true;
    {
      const FileSizeLimit limit(static_cast<rlim_t>(room));
      saved = SaveFile(path, InParts(Pattern(size), part), &why);
    }
    QVERIFY(!saved);
    QCOMPARE(why, QString::fromStdString(WriteFailureReason(EFBIG)));
    QCOMPARE(why, QStringLiteral("файл слишком велик"));
    QCOMPARE(Contents(path), old);
    QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("old.csv")});
  }

  // A writer that gives up by itself (nothing refused by the system): the
  // old file stays, and the reason still says that writing failed.
  void aWriterThatGivesUpKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.csv"));
    Put(path, "old");
    QString why;
    QVERIFY(!SaveFile(
        path,
        [](QIODevice& device) {
          device.write("half of it");
          return false;
        },
        &why));
    QCOMPARE(why, QString::fromStdString(WriteFailureReason(0)));
    QCOMPARE(Contents(path), QByteArray("old"));
    QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("old.csv")});
  }

  // A folder the user may not write to. Root writes anywhere: the script
  // save_faults_test.sh runs this case as another user.
  void aFolderWithoutWritePermission() {
    if (::geteuid() == 0) QSKIP("root writes anywhere (tests/files/save_faults_test.sh runs this as nobody)");
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("закрыта"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("закрыта")));
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    QString why;
    const bool saved = SaveFile(locked + QStringLiteral("/t.csv"), QByteArray("x"), &why);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved);
    QCOMPARE(why, QStringLiteral("нет права на запись в папку «%1»").arg(locked));
  }
};

QTEST_GUILESS_MAIN(SaveFileTest)
#include "save_file_test.moc"
