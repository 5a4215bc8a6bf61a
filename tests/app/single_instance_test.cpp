// The one-instance rule with real processes of the program (offscreen),
// each test in a runtime directory of its own.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#ifndef PROGRAM_PATH
#error PROGRAM_PATH must name the program under test
#endif

// Each test starts real instances of the program and checks from outside, by their process state,
// exit codes and the files in the runtime directory, that only one of them stays running.
class SingleInstanceTest : public QObject {
  Q_OBJECT

 private:
  // Made afresh by init and given to every instance as XDG_RUNTIME_DIR, so the lock and socket
  // files of one test never meet those of another.
  std::unique_ptr<QTemporaryDir> runtime_;
  // Owns every process a test starts, so cleanup can kill those still running; the raw pointers
  // Start returns stay valid until cleanup clears this.
  std::vector<std::unique_ptr<QProcess>> processes_;

  // Runs the program offscreen with this test's runtime directory, forwards its error output into
  // the test log, and waits up to 5 s for it to start.
  QProcess* Start() {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_->path());
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(PROGRAM_PATH), {});
    process->waitForStarted(5000);
    processes_.push_back(std::move(process));
    return processes_.back().get();
  }
  // Counts the processes still in the Running state; each comparison adds 1 or 0.
  int Running() {
    int running = 0;
    for (const auto& p : processes_) running += p->state() == QProcess::Running;
    return running;
  }
  // Waits until the first instance holds the lock and listens; false if it
  // did not within 10 s. (A socket is a system file to QDir.)
  [[nodiscard]] static bool WaitUntilListening(const QString& dir) {
    return QTest::qWaitFor(
        [&dir] {
          // Without QDir::System the socket would not be listed.
          const QStringList names = QDir(dir).entryList(QDir::Files | QDir::System);
          return std::any_of(names.begin(), names.end(),
                             [](const QString& name) { return name.endsWith(QStringLiteral(".socket")); });
        },
        10000);
  }

 private slots:
  // The runtime directory is made owner-only (read, write, search) before any instance starts, as
  // XDG_RUNTIME_DIR is expected to be.
  void init() {
    runtime_ = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime_->isValid());
    QFile::setPermissions(runtime_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // Instances are killed before the directory is removed, since they hold files in it.
  void cleanup() {
    for (const auto& p : processes_) {
      if (p->state() == QProcess::Running) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
    processes_.clear();
    runtime_.reset();
  }

  // The time the second start takes is only logged, not checked.
  void aSecondStartExitsAtOnceAndLeavesTheFirst() {
    QProcess* first = Start();
    QVERIFY2(WaitUntilListening(runtime_->path()), "the first instance did not listen within 10 s");
    QElapsedTimer timer;
    timer.start();
    QProcess* second = Start();
    // The second instance must end on its own within 10 s with exit code 0, while the first keeps
    // running.
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    qInfo("second start ended after %lld ms", static_cast<long long>(timer.elapsed()));
    QCOMPARE(first->state(), QProcess::Running);
  }

  void aServerLeftByAKilledInstanceDoesNotBlock() {
    QProcess* first = Start();
    QVERIFY2(WaitUntilListening(runtime_->path()), "the first instance did not listen within 10 s");
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    // SIGKILL gives the instance no chance to remove its lock and socket, so the next start meets
    // them left behind.
    QVERIFY(first->waitForFinished(5000));
    // Its lock and socket files are still there.
    QVERIFY(!QDir(runtime_->path()).entryList(QDir::Files | QDir::System).isEmpty());
    // Still running after 2 s means this start did not exit as a second instance but took over
    // despite the old files.
    QProcess* next = Start();
    QTest::qWait(2000);
    QCOMPARE(next->state(), QProcess::Running);  // it took over
    // A further start must now exit with 0 and leave the instance that took over running, so the
    // takeover also answers new starts.
    QProcess* another = Start();
    QVERIFY(another->waitForFinished(10000));
    QCOMPARE(another->exitCode(), 0);
    QCOMPARE(next->state(), QProcess::Running);
  }

  // Five starts at once; the loop waits up to 20 s until at most one still runs, and the extra 500
  // ms lets a late exit show before the count is checked.
  void simultaneousStartsLeaveOneInstance() {
    for (int i = 0; i < 5; ++i) Start();
    QElapsedTimer timer;
    timer.start();
    while (Running() > 1 && timer.elapsed() < 20000) QTest::qWait(100);
    QTest::qWait(500);
    QCOMPARE(Running(), 1);
    // Every instance that ended must have exited with code 0, the code a second start gives.
    for (const auto& p : processes_)
      if (p->state() != QProcess::Running) QCOMPARE(p->exitCode(), 0);
  }
};

// A QCoreApplication is enough: the test only starts processes and reads files.
QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
