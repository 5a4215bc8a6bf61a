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
