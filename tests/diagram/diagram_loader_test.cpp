// The diagram module as the program gets it: loaded on first use through the
// loader, Qt Charts coming with it and not before.
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "diagram/diagram_loader.h"
#include "engine/units.h"
#include "gui_test_support.h"

namespace {

bool ChartsLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Charts");
}

QString Description(DiagramWindow* window) {
  QString text;
  // The views carry the description; the first one found is enough.
  for (QWidget* child : window->Widget()->findChildren<QWidget*>()) {
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child)) {
      text = accessible->text(QAccessible::Description);
      if (!text.isEmpty()) break;
    }
  }
  return text;
}

}  // namespace

class DiagramLoaderTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { SetDiagramModulePath({}); }

  // The first test to load the module: nothing of Qt Charts is in the process
  // before, the window works through the interface after.
  void loadsTheModule() {
    QVERIFY(!ChartsLoaded());
    SetDiagramModulePath(QStringLiteral(HS_TEST_DIAGRAM_MODULE));
    QString error;
    std::unique_ptr<DiagramWindow> window(LoadDiagramWindow(nullptr, &error));
    QVERIFY2(window, qPrintable(error));
    QVERIFY(ChartsLoaded());
    QWidget* widget = window->Widget();
    QCOMPARE(widget->windowTitle(), QStringLiteral("Диаграмма"));
    QVERIFY(widget->findChild<QPushButton*>());
    window->SetState(DiagramState{100, 101325, 1.3069, 7.3554});
    QVERIFY2(Description(window.get()).contains(QStringLiteral("t = 100 °С, p = 101325 Па")),
             qPrintable(Description(window.get())));
  }

  void failsWithAMessage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");  // nothing: no such file
    QTest::newRow("missing") << QStringLiteral("parovik_diagram.so") << QByteArray();
    QTest::newRow("not a library") << QStringLiteral("parovik_diagram.so") << QByteArray("not an ELF file\n");
    QTest::newRow("a folder") << QStringLiteral(".") << QByteArray();
  }

  // A module that is missing or broken gives the user's message, not a crash.
  void failsWithAMessage() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    if (!content.isEmpty()) {
      QFile module(path);
      QVERIFY(module.open(QIODevice::WriteOnly));
      module.write(content);
    }
    SetDiagramModulePath(path);
    QString error;
    QCOMPARE(LoadDiagramWindow(nullptr, &error), nullptr);
    QVERIFY2(error.startsWith(QStringLiteral("Не удалось загрузить диаграмму: ")), qPrintable(error));
    QVERIFY2(error.contains(path) || error.contains(QDir::cleanPath(path)), qPrintable(error));

    DiagramHost host;
    QVERIFY(!host.Show(nullptr, &error));
    QVERIFY(error.startsWith(QStringLiteral("Не удалось загрузить диаграмму: ")));
    QCOMPARE(host.Window(), nullptr);
  }

  // Without a path of the tests' own, the module is looked for next to the
  // program and in libdir/parovik beside its bin folder; the test program's
  // folder has neither, and the message lists both.
  void looksNextToTheProgramThenInstalled() {
    const QStringList candidates = DiagramModuleCandidates();
    QCOMPARE(candidates.size(), 2);
    const QString programDir = QCoreApplication::applicationDirPath();
    QCOMPARE(candidates[0], programDir + QStringLiteral("/parovik_diagram.so"));
    QVERIFY(candidates[1].endsWith(QStringLiteral("/parovik/parovik_diagram.so")));
    QVERIFY2(candidates[1].startsWith(QDir::cleanPath(programDir + QStringLiteral("/.."))), qPrintable(candidates[1]));
    QString error;
    QCOMPARE(LoadDiagramWindow(nullptr, &error), nullptr);
    QVERIFY(error.contains(candidates[0]) && error.contains(candidates[1]));
  }

  // The host keeps the state from before the window exists, makes the window
  // on the first show, and makes it anew once it is gone.
  void hostKeepsTheState() {
    SetDiagramModulePath(QStringLiteral(HS_TEST_DIAGRAM_MODULE));
    QWidget parent;
    DiagramHost host;
    host.SetState(DiagramState{212.385, 2000000, 2.447, 6.34});
    QCOMPARE(host.Window(), nullptr);
    QString error;
    QVERIFY2(host.Show(&parent, &error), qPrintable(error));
    QVERIFY(host.Window());
    QVERIFY(host.Window()->Widget()->isVisible());
    QVERIFY(Description(host.Window()).contains(QStringLiteral("t = 212.385 °С")));
    host.SetState(std::nullopt);
    QVERIFY(Description(host.Window()).contains(QStringLiteral("Состояние не рассчитано.")));

    delete host.Window()->Widget();
    QCOMPARE(host.Window(), nullptr);
    host.SetState(DiagramState{100, 101325, 1.3069, 7.3554});
    QVERIFY(host.Show(&parent, &error));
    QVERIFY(Description(host.Window()).contains(QStringLiteral("t = 100 °С")));
  }

  void stateOfACalculation_data() {
    QTest::addColumn<QString>("temperatureUnit");
    QTest::addColumn<QString>("pressureUnit");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<double>("pressure");
    QTest::newRow("°С, Па") << QString::fromUtf8(UNIT_CELSIUS.data()) << QString::fromUtf8(UNIT_PASCAL.data())
                            << 212.385 << 2000000.0;
    QTest::newRow("K, МПа") << QStringLiteral("K") << QString::fromUtf8(UNIT_MEGAPASCAL.data()) << 485.535 << 2.0;
    QTest::newRow("K, кПа") << QStringLiteral("K") << QString::fromUtf8(UNIT_KILOPASCAL.data()) << 485.535 << 2000.0;
  }

  // What the window shows in its units, in °C and Pa for the diagram.
  void stateOfACalculation() {
    QFETCH(QString, temperatureUnit);
    QFETCH(QString, pressureUnit);
    QFETCH(double, temperature);
    QFETCH(double, pressure);
    const SaturationState state{temperature, pressure, 908.6, 2797.2, 2.447, 6.34};
    const std::optional<DiagramState> diagram =
        DiagramStateOf(state, temperatureUnit.toStdString(), pressureUnit.toStdString());
    QVERIFY(diagram);
    QVERIFY(qAbs(diagram->temperature - 212.385) < 1e-9);
    QVERIFY(qAbs(diagram->pressure - 2000000) < 1e-6);
    QCOMPARE(diagram->sWater, 2.447);
    QCOMPARE(diagram->sSteam, 6.34);
    QVERIFY(!DiagramStateOf(state, "F", pressureUnit.toStdString()));
  }
};

int main(int argc, char** argv) {
  UseOffscreenUnlessSet();
  QApplication application(argc, argv);
  DiagramLoaderTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "diagram_loader_test.moc"
