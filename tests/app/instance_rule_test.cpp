// The one-instance rule where it used to end a start in nothing: real
// processes of the program on a real X server (run under xvfb-run), counting
// the program's visible windows with xdotool. Cases that need a second user run
// the program as "nobody" and are skipped unless the test runs as root.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>
#include <memory>
#include <vector>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PROGRAM_PATH
#error PROGRAM_PATH must name the program under test
#endif

namespace {

const QString kTitle = QStringLiteral("Расчет свойств воды и пара на линии насыщения");
constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;

bool IsRoot() { return ::geteuid() == 0; }

struct Options {
  QString runtimeDir;  // empty: XDG_RUNTIME_DIR unset
  QString display;     // empty: the test's own
  bool otherUser = false;
  rlim_t fileLimit = 0;  // 0: unchanged
};

}  // namespace

class InstanceRuleTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> base_;  // everything of one test, reachable by the other user
  QString program_;
  std::vector<std::unique_ptr<QProcess>> processes_;

  // A directory under the test's base, owned by the user the program runs as.
  QString MakeDir(const QString& name, mode_t mode, bool otherUser) {
    const QString path = base_->filePath(name);
    if (!QDir().mkpath(path)) return {};
    if (otherUser && ::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherGroup) != 0) return {};
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0) return {};
    return path;
  }

  QProcess* Start(const Options& options) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // The other user reads the server's cookie from a copy of its own.
    if (options.otherUser) env.insert(QStringLiteral("XAUTHORITY"), base_->filePath(QStringLiteral("xauth")));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!options.display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), options.display);
    if (options.runtimeDir.isEmpty())
      env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
      env.insert(QStringLiteral("XDG_RUNTIME_DIR"), options.runtimeDir);
    // The fallback directory and anything else temporary go under the test's base.
    env.insert(QStringLiteral("TMPDIR"), base_->filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("HOME"), base_->filePath(QStringLiteral("home")));
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(base_->filePath(QStringLiteral("cwd")));
    const bool other = options.otherUser;
    const rlim_t limit = options.fileLimit;
    process->setChildProcessModifier([other, limit] {
      if (limit != 0) {
        const rlimit files{limit, limit};
        ::setrlimit(RLIMIT_NOFILE, &files);
      }
      if (other && (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGroup) != 0 || ::setuid(kOtherUser) != 0))
        ::_exit(127);
    });
    process->start(program_, {});
    process->waitForStarted(5000);
    processes_.push_back(std::move(process));
    return processes_.back().get();
  }

  // The visible main windows of the processes this test started (another
  // program on the same display does not count).
  int CountWindows() const {
    int count = 0;
    for (const auto& p : processes_) {
      if (p->state() != QProcess::Running) continue;
      QProcess search;
      search.start(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(p->processId()), QStringLiteral("--name"),
                    u'^' + QRegularExpression::escape(kTitle) + u'$'});
      search.waitForFinished(5000);
      for (const QByteArray& line : search.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) ++count;
    }
    return count;
  }

  // Waits until exactly `count` windows have been visible for a while, so a
  // window still on its way shows up before the test counts.
  bool SettlesAt(int count, int timeoutMs = 15000) {
    QElapsedTimer timer;
    timer.start();
    int steady = 0;
    while (timer.elapsed() < timeoutMs) {
      steady = CountWindows() == count ? steady + 1 : 0;
      if (steady >= 5) return true;
      QTest::qWait(100);
    }
    return false;
  }

  bool WaitForWindows(int count, int timeoutMs = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
      if (CountWindows() == count) return true;
      QTest::qWait(100);
    }
    return false;
  }

  // What the process has written to standard error so far.
  QString ErrorText(QProcess* process) {
    errors_[process] += process->readAllStandardError();
    return QString::fromLocal8Bit(errors_[process]);
  }
  std::map<QProcess*, QByteArray> errors_;

  // A second start asks the first and ends with 0; one window stays.
  void ExpectOneInstance(const Options& options) {
    QProcess* first = Start(options);
    QVERIFY2(WaitForWindows(1), "the first start shows no window");
    QProcess* second = Start(options);
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(SettlesAt(1), "not exactly one window");
    QCOMPARE(first->state(), QProcess::Running);
    // The rule was kept: nothing said about it.
    QCOMPARE(ErrorText(first).count(QStringLiteral("one-instance")), 0);
  }

  QString SocketFile(const QString& dir) {
    for (const QString& name : QDir(dir).entryList(QDir::System | QDir::Files))
      if (name.endsWith(QStringLiteral(".socket"))) return QDir(dir).filePath(name);
    return {};
  }

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) QSKIP("needs an X server (run under xvfb-run -s -ac)");
  }

  void init() {
    base_ = std::make_unique<QTemporaryDir>();
    QVERIFY(base_->isValid());
    // Reachable by the other user: the program's copy, its temporary and home directories.
    ::chmod(QFile::encodeName(base_->path()).constData(), 0755);
    const bool other = IsRoot();
    QVERIFY(!MakeDir(QStringLiteral("tmp"), 01777, false).isEmpty());
    QVERIFY(!MakeDir(QStringLiteral("home"), 0700, other).isEmpty());
    QVERIFY(!MakeDir(QStringLiteral("cwd"), 0777, false).isEmpty());
    if (other) {
      const QString cookie = base_->filePath(QStringLiteral("xauth"));
      QVERIFY(QFile::copy(qEnvironmentVariable("XAUTHORITY"), cookie));
      QCOMPARE(::chown(QFile::encodeName(cookie).constData(), kOtherUser, kOtherGroup), 0);
    }
    program_ = base_->filePath(QStringLiteral("parovik"));
    QVERIFY(QFile::copy(qEnvironmentVariable("HS_PROGRAM", QStringLiteral(PROGRAM_PATH)), program_));
    ::chmod(QFile::encodeName(program_).constData(), 0755);
    QVERIFY2(WaitForWindows(0), "windows of an earlier test are still up");
  }

  void cleanup() {
    if (QTest::currentTestFailed())
      for (const auto& p : processes_)
        qInfo("process %lld (%s): %s", static_cast<long long>(p->processId()),
              p->state() == QProcess::Running ? "running" : "ended", qPrintable(ErrorText(p.get())));
    for (const auto& p : processes_) {
      if (p->state() != QProcess::Running) continue;
      ::kill(static_cast<pid_t>(p->processId()), SIGCONT);
      p->kill();
      p->waitForFinished(5000);
    }
    processes_.clear();
    errors_.clear();
    WaitForWindows(0);
    base_.reset();
  }

  // ":N", ":N.0" and "unix:N" name one display. libxcb 1.16 and later no
  // longer open "unix:N" at all (Debian 13); there it names no display any
  // X program could use, and only the other two are started.
  void theDisplayNamedThreeWaysIsOneDisplay() {
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString number = display.mid(display.lastIndexOf(u':') + 1).section(u'.', 0, 0);
    QStringList later{u':' + number + QStringLiteral(".0")};
    QProcess probe;
    probe.start(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), QStringLiteral("unix:") + number});
    QVERIFY(probe.waitForFinished(10000));
    if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
      later << QStringLiteral("unix:") + number;
    else
      qInfo("unix:%s does not open with this X library: not started", qPrintable(number));
    Options options;
    options.runtimeDir = MakeDir(QStringLiteral("runtime"), 0700, false);
    options.display = u':' + number;
    QProcess* first = Start(options);
    QVERIFY(WaitForWindows(1));
    for (const QString& name : later) {
      options.display = name;
      QProcess* later = Start(options);
      QVERIFY2(later->waitForFinished(15000), qPrintable(name));
      QCOMPARE(later->exitCode(), 0);
    }
    QVERIFY2(SettlesAt(1), "not exactly one window");
    QCOMPARE(first->state(), QProcess::Running);
  }

  // A runtime directory whose path leaves no room for a socket's file name.
  void aLongRuntimePathKeepsTheRule() {
    const QString path =
        MakeDir(QStringLiteral("a-runtime-directory-with-a-long-name/") + QString(60, u'r'), 0700, false);
    QVERIFY(!path.isEmpty());
    QVERIFY2(path.size() >= 88, qPrintable(path));
    Options options;
    options.runtimeDir = path;
    ExpectOneInstance(options);
  }

  // Runtime directories the program must not or cannot use: it keeps the
  // rule in a private directory of its own, never in the working directory.
  void anUnusableRuntimeDirectoryKeepsTheRule_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only") << QStringLiteral("read-only");
    QTest::newRow("another user's") << QStringLiteral("foreign");
    QTest::newRow("open to others") << QStringLiteral("open");
    QTest::newRow("not set") << QStringLiteral("unset");
  }
  void anUnusableRuntimeDirectoryKeepsTheRule() {
    QFETCH(QString, kind);
    const bool other = IsRoot();
    if (kind == QStringLiteral("foreign") && !other) QSKIP("needs root to run the program as another user");
    Options options;
    options.otherUser = other;
    if (kind == QStringLiteral("read-only")) options.runtimeDir = MakeDir(QStringLiteral("runtime"), 0500, other);
    if (kind == QStringLiteral("foreign")) options.runtimeDir = MakeDir(QStringLiteral("runtime"), 0700, false);
    if (kind == QStringLiteral("open")) options.runtimeDir = MakeDir(QStringLiteral("runtime"), 0777, other);
    if (kind != QStringLiteral("unset")) QVERIFY(!options.runtimeDir.isEmpty());
    ExpectOneInstance(options);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(QDir(base_->filePath(QStringLiteral("cwd"))).isEmpty(), "files left in the working directory");
    if (!options.runtimeDir.isEmpty())
      QVERIFY2(QDir(options.runtimeDir).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
               "files left in the unusable directory");
    // The program's own directory: private to the user it runs as.
    const QString own = base_->filePath(QStringLiteral("tmp/parovik-%1").arg(other ? kOtherUser : ::geteuid()));
    struct stat info = {};
    QCOMPARE(::lstat(QFile::encodeName(own).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, other ? kOtherUser : ::geteuid());
    QCOMPARE(info.st_mode & 0777, 0700u);
  }

  // A lock file of another user's in the private directory does not stop
  // the start, and the rule holds after it.
  void anotherUsersLockFileDoesNotBlock() {
    if (!IsRoot()) QSKIP("needs root to plant another user's file");
    Options options;
    options.otherUser = true;
    options.runtimeDir = MakeDir(QStringLiteral("runtime"), 0700, true);
    QProcess* first = Start(options);
    QVERIFY(WaitForWindows(1));
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    QVERIFY(first->waitForFinished(5000));
    QVERIFY(WaitForWindows(0));
    QString lock;
    for (const QString& name : QDir(options.runtimeDir).entryList(QDir::Files))
      if (name.endsWith(QStringLiteral(".lock"))) lock = QDir(options.runtimeDir).filePath(name);
    QVERIFY(!lock.isEmpty());
    // Held, as far as its content says, by a process that is running (this
    // test), and unreadable to the program.
    QFile file(lock);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::number(static_cast<qint64>(::getpid())) + "\nparovik\n\n");
    file.close();
    QCOMPARE(::chown(QFile::encodeName(lock).constData(), 0, 0), 0);
    QCOMPARE(::chmod(QFile::encodeName(lock).constData(), 0600), 0);
    ExpectOneInstance(options);
  }

  // When the rule cannot be kept the start still opens its window and says
  // why on standard error, in one line.
  void aStartWithoutThePrivateDirectoryStillOpensAWindow() {
    if (!IsRoot()) QSKIP("needs root to squat the directory as another user");
    Options options;
    options.otherUser = true;
    QVERIFY(!MakeDir(QStringLiteral("tmp/parovik-%1").arg(kOtherUser), 0755, false).isEmpty());  // root's
    QProcess* first = Start(options);
    QVERIFY(WaitForWindows(1));
    QProcess* second = Start(options);
    QVERIFY2(WaitForWindows(2), "the second start opened no window");
    QVERIFY(SettlesAt(2));
    for (QProcess* p : {first, second}) {
      QCOMPARE(p->state(), QProcess::Running);
      const QStringList lines = ErrorText(p).split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral("parovik:"));
      QCOMPARE(lines.size(), 1);
      QVERIFY2(lines.front().contains(QStringLiteral("one-instance")), qPrintable(lines.front()));
    }
  }

  // A running instance that holds the lock but does not answer (stopped)
  // does not keep a later start from opening its window.
  void aSilentInstanceDoesNotSwallowTheStart() {
    Options options;
    options.runtimeDir = MakeDir(QStringLiteral("runtime"), 0700, false);
    QProcess* first = Start(options);
    QVERIFY(WaitForWindows(1));
    ::kill(static_cast<pid_t>(first->processId()), SIGSTOP);
    QProcess* second = Start(options);
    QVERIFY2(WaitForWindows(2, 20000), "the later start opened no window");
    QCOMPARE(second->state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(ErrorText(second).contains(QStringLiteral("does not answer")), 5000);
  }

  // A peer that connects and says nothing is dropped.
  void anIdlePeerIsDropped() {
    Options options;
    options.runtimeDir = MakeDir(QStringLiteral("runtime"), 0700, false);
    QProcess* first = Start(options);
    QVERIFY(WaitForWindows(1));
    QString socket;
    QTRY_VERIFY_WITH_TIMEOUT(!(socket = SocketFile(options.runtimeDir)).isEmpty(), 10000);

    QLocalSocket idle;
    idle.connectToServer(socket);
    QVERIFY(idle.waitForConnected(2000));
    QElapsedTimer dropped;
    dropped.start();
    QVERIFY2(idle.waitForDisconnected(10000), "an idle peer was not dropped");
    qInfo("idle peer dropped after %lld ms", static_cast<long long>(dropped.elapsed()));
    QProcess* second = Start(options);
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(SettlesAt(1), "not exactly one window");
    QCOMPARE(first->state(), QProcess::Running);
  }

  // Peers that use up the instance's descriptors do not stop it serving the
  // next start.
  void exhaustingPeersDoNotStopTheServer() {
    // The sanitizers' runtime needs descriptors of its own to check a call
    // and ends the program when it finds none.
    if (qEnvironmentVariableIsSet("HS_SANITIZED")) QSKIP("not under the sanitizers");
    Options options;
    options.runtimeDir = MakeDir(QStringLiteral("runtime"), 0700, false);
    options.fileLimit = 64;
    QProcess* first = Start(options);
    QVERIFY(WaitForWindows(1));
    QString socket;
    QTRY_VERIFY_WITH_TIMEOUT(!(socket = SocketFile(options.runtimeDir)).isEmpty(), 10000);

    // Peers until the instance has used up its descriptors (the earliest
    // are dropped as idle meanwhile, so keep coming), then a few more that
    // wait in the backlog: accepting them runs into the limit.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(first->processId());
    const auto openFiles = [&] {
      return QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    };
    std::vector<std::unique_ptr<QLocalSocket>> crowd;
    const auto connectOne = [&] {
      auto peer = std::make_unique<QLocalSocket>();
      peer->connectToServer(socket);
      if (peer->waitForConnected(100)) crowd.push_back(std::move(peer));
    };
    bool full = false;
    QElapsedTimer filling;
    filling.start();
    while (!full && filling.elapsed() < 20000) {
      connectOne();
      full = openFiles() >= static_cast<qsizetype>(options.fileLimit);
    }
    qInfo("%zu peers connected, %lld descriptors open", crowd.size(), static_cast<long long>(openFiles()));
    QVERIFY2(full, "the instance never ran out of descriptors");
    for (int i = 0; i < 4; ++i) connectOne();
    // The last one waited while the instance had no descriptor for it; it is
    // still taken in (and dropped as idle) once others have gone.
    QVERIFY(!crowd.empty());
    QLocalSocket* waiting = crowd.back().get();
    QVERIFY2(waiting->state() == QLocalSocket::UnconnectedState || waiting->waitForDisconnected(15000),
             "a peer that waited out the shortage was never served");
    crowd.clear();
    QProcess* second = Start(options);
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(SettlesAt(1), "not exactly one window");
    QCOMPARE(first->state(), QProcess::Running);
  }
};

QTEST_GUILESS_MAIN(InstanceRuleTest)
#include "instance_rule_test.moc"
