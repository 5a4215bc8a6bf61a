// The running instance serving a later start's request while bringing its
// window forward takes a while (a message box up, a window manager to wait
// for): the asking process gives up waiting and goes meanwhile, and the
// instance must come through whole and still serve the next start.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

#include "platform/single_instance.h"

namespace {

const QString kKey = QStringLiteral("activation test");

// A later start in a thread of its own, as a second process would ask.
SingleInstance::Role AskFromAnotherStart(const QString& directory) {
  std::atomic<bool> done{false};
  SingleInstance::Role role = SingleInstance::Role::Primary;
  std::thread later([&] {
    SingleInstance instance(kKey, directory);
    role = instance.Claim(std::chrono::milliseconds(5000));
    done = true;
  });
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done && elapsed.elapsed() < 20000) QTest::qWait(20);
  later.join();
  return role;
}

}  // namespace

class ActivationTest : public QObject {
  Q_OBJECT

 private slots:
  // The key names the display, not the spelling of its name.
  void theDisplayIsIdentifiedNotSpelled_data() {
    QTest::addColumn<QString>("x1");
    QTest::addColumn<QString>("wayland1");
    QTest::addColumn<QString>("x2");
    QTest::addColumn<QString>("wayland2");
    QTest::addColumn<bool>("same");
    const QString none;
    QTest::newRow(":83 = :83.0") << ":83" << none << ":83.0" << none << true;
    QTest::newRow(":83 = unix:83") << ":83" << none << "unix:83" << none << true;
    QTest::newRow("unix:83.1 = :83.0") << "unix:83.1" << none << ":83.0" << none << true;
    QTest::newRow("host case") << "Example.org:1" << none << "example.org:1.0" << none << true;
    QTest::newRow(":83 != :84") << ":83" << none << ":84" << none << false;
    QTest::newRow(":83 != host:83") << ":83" << none << "example.org:83" << none << false;
    QTest::newRow("wayland by name = by path") << none << "wayland-0" << none << "/run/user/7/wayland-0" << true;
    QTest::newRow("wayland path cleaned") << none << "/run/user/7//wayland-0" << none << "wayland-0" << true;
    QTest::newRow("wayland-0 != wayland-1") << none << "wayland-0" << none << "wayland-1" << false;
    QTest::newRow("x11 alone != with wayland") << ":0" << none << ":0"
                                               << "wayland-0" << false;
  }
  void theDisplayIsIdentifiedNotSpelled() {
    QFETCH(QString, x1);
    QFETCH(QString, wayland1);
    QFETCH(QString, x2);
    QFETCH(QString, wayland2);
    QFETCH(bool, same);
    const QString runtime = QStringLiteral("/run/user/7");
    QCOMPARE(DisplayIdentity(x1, wayland1, runtime) == DisplayIdentity(x2, wayland2, runtime), same);
  }

  void aSlowComingForwardOutlivesTheAskingStart() {
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    SingleInstance running(kKey, runtime.path());
    QCOMPARE(running.Claim(), SingleInstance::Role::Primary);
    int served = 0;
    int finished = 0;
    running.OnActivationRequest([&] {
      ++served;
      // Longer than the asking start waits for its answer.
      QEventLoop busy;
      QTimer::singleShot(1500, &busy, &QEventLoop::quit);
      busy.exec();
      ++finished;
    });
    for (int start = 1; start <= 3; ++start) {
      QCOMPARE(AskFromAnotherStart(runtime.path()), SingleInstance::Role::Secondary);
      QTRY_COMPARE_WITH_TIMEOUT(finished, start, 10000);
      QCOMPARE(served, start);
    }
  }
};

QTEST_GUILESS_MAIN(ActivationTest)
#include "activation_test.moc"
