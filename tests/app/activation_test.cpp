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

#include <QLocalSocket>

#include "platform/activation.h"
#include "platform/single_instance.h"

namespace {

const QString kKey = QStringLiteral("activation test");

// A later start in a thread of its own, as a second process would ask,
// passing on the token its launcher gave it.
SingleInstance::Role AskFromAnotherStart(const QString& directory, const QByteArray& token = {}) {
  std::atomic<bool> done{false};
  SingleInstance::Role role = SingleInstance::Role::Primary;
  std::thread later([&] {
    SingleInstance instance(kKey, directory);
    instance.SetTokenSource([token] { return token; });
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
    running.OnActivationRequest([&](const QString&) {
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

  // What a launcher gives arrives as given; what cannot travel in a line is
  // left out by the asking start, which still asks.
  void aLaterStartsTokenReachesTheRunningInstance_data() {
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QString>("arrives");
    QTest::newRow("none") << QByteArray() << QString();
    QTest::newRow("KWin") << QByteArray("8d5e3f2a-1b4c-4e7f-9a0b-2c3d4e5f6a7b")
                          << QStringLiteral("8d5e3f2a-1b4c-4e7f-9a0b-2c3d4e5f6a7b");
    QTest::newRow("GNOME") << QByteArray("gnome-shell/Parovik/4711-0-host_TIME123456")
                           << QStringLiteral("gnome-shell/Parovik/4711-0-host_TIME123456");
    const QByteArray longest(kMaxActivationTokenBytes, 'x');
    QTest::newRow("longest") << longest << QString::fromLatin1(longest);
    QTest::newRow("too long") << QByteArray(kMaxActivationTokenBytes + 1, 'x') << QString();
    QTest::newRow("blank inside") << QByteArray("two words") << QString();
    QTest::newRow("line break") << QByteArray("token\nactivate evil") << QString();
    QTest::newRow("not ASCII") << QByteArray("\xd1\x82\xd0\xbe\xd0\xba\xd0\xb5\xd0\xbd") << QString();
  }
  void aLaterStartsTokenReachesTheRunningInstance() {
    QFETCH(QByteArray, given);
    QFETCH(QString, arrives);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    SingleInstance running(kKey, runtime.path());
    QCOMPARE(running.Claim(), SingleInstance::Role::Primary);
    QStringList tokens;
    running.OnActivationRequest([&](const QString& token) { tokens << token; });
    QCOMPARE(AskFromAnotherStart(runtime.path(), given), SingleInstance::Role::Secondary);
    QTRY_COMPARE_WITH_TIMEOUT(tokens.size(), 1, 5000);
    QCOMPARE(tokens.front(), arrives);
  }

  // Anything but a request of ours is refused in so many words, and nothing
  // else happens; the instance goes on serving well-formed requests.
  void aMalformedRequestIsRefusedAndChangesNothing_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("empty line") << QByteArray("\n");
    QTest::newRow("other word") << QByteArray("quit\n");
    QTest::newRow("upper case") << QByteArray("ACTIVATE\n");
    QTest::newRow("carriage return") << QByteArray("activate\r\n");
    QTest::newRow("blank, no token") << QByteArray("activate \n");
    QTest::newRow("two blanks") << QByteArray("activate  token\n");
    QTest::newRow("two tokens") << QByteArray("activate one two\n");
    QTest::newRow("binary") << QByteArray("activate \x01\x02\xff\x00x\n", 15);
    QTest::newRow("token too long") << "activate " + QByteArray(kMaxActivationTokenBytes + 1, 'x') + '\n';
    QTest::newRow("line too long") << QByteArray(4000, 'a') + '\n';
    QTest::newRow("no line end, too long") << QByteArray(4000, 'a');
  }
  void aMalformedRequestIsRefusedAndChangesNothing() {
    QFETCH(QByteArray, request);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    SingleInstance running(kKey, runtime.path());
    QCOMPARE(running.Claim(), SingleInstance::Role::Primary);
    QVERIFY(!running.SocketAddress().startsWith(u'@'));
    int served = 0;
    running.OnActivationRequest([&](const QString&) { ++served; });
    QLocalSocket peer;
    peer.connectToServer(running.SocketAddress());
    QVERIFY(peer.waitForConnected(5000));
    peer.write(request);
    QByteArray reply;
    QTRY_VERIFY_WITH_TIMEOUT((reply += peer.readAll()).endsWith('\n'), 5000);
    QVERIFY2(reply.startsWith("refused: "), reply.constData());
    QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 5000);
    QTest::qWait(100);  // a request would be served from the loop: give it its turn
    QCOMPARE(served, 0);
    QCOMPARE(AskFromAnotherStart(runtime.path(), "token"), SingleInstance::Role::Secondary);
    QTRY_COMPARE_WITH_TIMEOUT(served, 1, 5000);
  }

  // Wayland's token first; DESKTOP_STARTUP_ID is the token of older
  // launchers there, and X11's startup-notification id.
  void theLaunchersTokenIsReadFromTheEnvironment_data() {
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QByteArray>("startupId");
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("neither") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("XDG_ACTIVATION_TOKEN") << QByteArray("kwin-3") << QByteArray() << QByteArray("kwin-3");
    QTest::newRow("DESKTOP_STARTUP_ID") << QByteArray() << QByteArray("gnome-shell/x/1-2-h_TIME42")
                                        << QByteArray("gnome-shell/x/1-2-h_TIME42");
    QTest::newRow("both: Wayland's") << QByteArray("kwin-3") << QByteArray("id_TIME42") << QByteArray("kwin-3");
    // GNOME Shell's on X11 names the program, blanks and Cyrillic included.
    QTest::newRow("blanks, '%' and UTF-8 as %XX")
        << QByteArray() << QByteArray("gnome-shell/Вода и пар 100%/1-0-h_TIME42")
        << QByteArray("gnome-shell/%D0%92%D0%BE%D0%B4%D0%B0%20%D0%B8%20%D0%BF%D0%B0%D1%80%20100%25/1-0-h_TIME42");
    QTest::newRow("one too long to travel")
        << QByteArray(kMaxActivationTokenBytes / 3 + 1, ' ') << QByteArray() << QByteArray();
  }
  void theLaunchersTokenIsReadFromTheEnvironment() {
    QFETCH(QByteArray, xdg);
    QFETCH(QByteArray, startupId);
    QFETCH(QByteArray, read);
    const auto set = [](const char* name, const QByteArray& value) {
      if (value.isEmpty())
        qunsetenv(name);
      else
        qputenv(name, value);
    };
    set("XDG_ACTIVATION_TOKEN", xdg);
    set("DESKTOP_STARTUP_ID", startupId);
    RememberLauncherToken();
    set("XDG_ACTIVATION_TOKEN", {});
    set("DESKTOP_STARTUP_ID", {});
    QCOMPARE(LauncherToken(), read);
    QCOMPARE(TokenToPassOn(), read);  // no Wayland here: nothing asked of a compositor
  }

  void onlyPrintableTokensWithoutBlanksTravel() {
    QVERIFY(IsValidActivationToken("a"));
    QVERIFY(IsValidActivationToken("!~"));
    QVERIFY(!IsValidActivationToken(""));
    QVERIFY(!IsValidActivationToken("a b"));
    QVERIFY(!IsValidActivationToken("a\tb"));
    QVERIFY(!IsValidActivationToken("\x7f"));
    QVERIFY(IsValidActivationToken(QByteArray(kMaxActivationTokenBytes, 'x')));
    QVERIFY(!IsValidActivationToken(QByteArray(kMaxActivationTokenBytes + 1, 'x')));
  }
};

QTEST_GUILESS_MAIN(ActivationTest)
#include "activation_test.moc"
