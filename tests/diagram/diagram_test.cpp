// Widget tests of the window «Диаграмма» (the static build of its code).
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <sys/resource.h>

#include <csignal>
#include <optional>
#include <utility>

#include "diagram_widget.h"
#include "engine/saturation_table.h"
#include "gui_test_support.h"

namespace {

const DiagramState kAt2MPa{212.385, 2000000, 2.447, 6.34};
const DiagramState kAt100C{100, 101325, 1.3069, 7.3554};

QList<QPointF> TablePoints(double SaturationRow::*x, double SaturationRow::*y) {
  QList<QPointF> points;
  for (const SaturationRow& row : SaturationTable) points.append({row.*x, row.*y});
  return points;
}

QString AccessibleText(QWidget* widget, QAccessible::Text kind) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible ? accessible->text(kind) : QString();
}

QStringList FilesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot); }

// Files may grow to at most `bytes` while it lives: a write past that fails as
// on a full disk (EFBIG; the signal it would bring is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit old_{};
  void (*previous_)(int) = nullptr;
};

}  // namespace

class DiagramTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<DiagramWidget> window_;

  void ShowWindow() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

 private slots:
  void init() { window_ = std::make_unique<DiagramWidget>(); }
  void cleanup() {
    window_.reset();
    QApplication::setPalette(QPalette());
  }

  // Every row of the table, in order: s' and s'' against t, p against t; the
  // two branches end together at the critical point.
  void linesComeFromTheTable() {
    QCOMPARE(window_->WaterBranch()->points(), TablePoints(&SaturationRow::sWater, &SaturationRow::t));
    QCOMPARE(window_->SteamBranch()->points(), TablePoints(&SaturationRow::sSteam, &SaturationRow::t));
    QCOMPARE(window_->PressureCurve()->points(), TablePoints(&SaturationRow::t, &SaturationRow::p));
    QCOMPARE(window_->WaterBranch()->count(), kSaturationRowCount);
    QCOMPARE(window_->WaterBranch()->points().constFirst(), QPointF(-0.0002, 0.0));
    QCOMPARE(window_->PressureCurve()->points().constFirst(), QPointF(0.0, 610.8));
    const QPointF critical(4.4237, 374.12);
    QCOMPARE(window_->WaterBranch()->points().constLast(), critical);
    QCOMPARE(window_->SteamBranch()->points().constLast(), critical);
    QCOMPARE(window_->PressureCurve()->points().constLast(), QPointF(374.12, 22115000.0));
  }

  // Nothing is marked before a calculation; each state moves the marks; none
  // clears them.
  void stateMovesTheMarks() {
    QCOMPARE(window_->TieLine()->count(), 0);
    QCOMPARE(window_->TsStatePoints()->count(), 0);
    QCOMPARE(window_->PtStatePoint()->count(), 0);
    for (const DiagramState& state : {kAt2MPa, kAt100C}) {
      window_->SetState(state);
      const QList<QPointF> tie{{state.sWater, state.temperature}, {state.sSteam, state.temperature}};
      QCOMPARE(window_->TieLine()->points(), tie);
      QCOMPARE(window_->TsStatePoints()->points(), tie);
      QCOMPARE(window_->PtStatePoint()->points(), QList<QPointF>{QPointF(state.temperature, state.pressure)});
    }
    window_->SetState(std::nullopt);
    QCOMPARE(window_->TieLine()->count(), 0);
    QCOMPARE(window_->TsStatePoints()->count(), 0);
    QCOMPARE(window_->PtStatePoint()->count(), 0);
  }

  void pointerReadout_data() {
    QTest::addColumn<bool>("pressureChart");
    QTest::addColumn<QPointF>("value");
    QTest::newRow("T–s") << false << QPointF(6.0, 200.0);
    QTest::newRow("T–s low") << false << QPointF(0.5, 20.0);
    QTest::newRow("p–t") << true << QPointF(150.0, 476000.0);
    QTest::newRow("p–t low") << true << QPointF(10.0, 1230.0);
  }

  // A real pointer move over the plot gives the values there, with "." as the
  // point in any locale; off the plot the readout empties.
  void pointerReadout() {
    QFETCH(bool, pressureChart);
    QFETCH(QPointF, value);
    ShowWindow();
    SaturationChartView* view = pressureChart ? window_->PtView() : window_->TsView();
    const QPoint at = view->ViewportPointOf(value);
    const QRegularExpression form(pressureChart
                                      ? QStringLiteral("^t = (\\d+\\.\\d) °С, p = (\\d+(?:\\.\\d+)?) Па$")
                                      : QStringLiteral("^s = (\\d+\\.\\d{3}) кДж/\\(кг\\*K\\), t = (\\d+\\.\\d) °С$"));
    // On a real display the move comes back from the server as an event.
    QTest::mouseMove(view->viewport(), at);
    QTRY_VERIFY2(form.match(window_->Readout()->text()).hasMatch(), qPrintable(window_->Readout()->text()));
    const QString text = window_->Readout()->text();
    const QRegularExpressionMatch match = form.match(text);
    // Within what a pixel or two of the axis stands for.
    const double x = match.captured(1).toDouble();
    const double y = match.captured(2).toDouble();
    if (pressureChart) {
      QVERIFY2(qAbs(x - value.x()) < 2.0, qPrintable(text));
      QVERIFY2(qAbs(y / value.y() - 1) < 0.08, qPrintable(text));
    } else {
      QVERIFY2(qAbs(x - value.x()) < 0.06, qPrintable(text));
      QVERIFY2(qAbs(y - value.y()) < 2.5, qPrintable(text));
    }
    QTest::mouseMove(view->viewport(), QPoint(1, 1));
    QTRY_COMPARE(window_->Readout()->text(), QString());
  }

  void savesPicture_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << QStringLiteral("диаграмма.png");
    QTest::newRow("SVG") << QStringLiteral("диаграмма.svg");
    QTest::newRow("SVG, capitals") << QStringLiteral("D.SVG");
  }

  // PNG at twice the window's size at least; SVG that parses and keeps the
  // axis titles as text.
  void savesPicture() {
    QFETCH(QString, name);
    ShowWindow();
    window_->SetState(kAt2MPa);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QString error;
    QVERIFY2(window_->Save(path, &error), qPrintable(error));
    QCOMPARE(FilesIn(dir.path()), QStringList{name});
    if (name.endsWith(QLatin1String(".png"))) {
      QImage image;
      QVERIFY(image.load(path, "PNG"));
      const qreal ratio = qMax<qreal>(2.0, window_->devicePixelRatioF());
      QCOMPARE(image.size(), (QSizeF(window_->Charts()->size()) * ratio).toSize());
      // Drawn, not blank: the lines differ from the background.
      QVERIFY(image.pixelColor(image.width() / 4, image.height() / 2) != image.pixelColor(2, 2) ||
              image.pixelColor(image.width() / 2, image.height() / 3) != image.pixelColor(2, 2));
    } else {
      QSvgRenderer renderer(path);
      QVERIFY(renderer.isValid());
      // The titles as text, in runs of one script each (as QSvgGenerator writes them).
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QXmlStreamReader xml(&file);
      QString text;
      while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
          text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
      }
      QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
      for (const QString& title : {QStringLiteral("s, кДж/(кг*K)"), QStringLiteral("t, °С"), QStringLiteral("p, Па")})
        QVERIFY2(text.contains(title), qPrintable(title));
    }
  }

  void saveErrors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << QStringLiteral("нет/диаграмма.png") << QStringLiteral("папки «");
    QTest::newRow("a folder") << QStringLiteral("папка.png") << QStringLiteral("это папка");
    QTest::newRow("a folder, with a slash") << QStringLiteral("папка.png/") << QStringLiteral("это папка");
  }

  // The reason in words, nothing written, and the message box over the window
  // names the file.
  void saveErrors() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    ShowWindow();
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("папка.png")));
    const QString path = dir.filePath(name);
    QString error;
    QVERIFY(!window_->Save(path, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(FilesIn(dir.path()), QStringList());

    window_->SaveAndReport(path);
    auto* box = window_->findChild<QMessageBox*>();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY2(box->text().contains(QDir::toNativeSeparators(path)), qPrintable(box->text()));
    QVERIFY2(box->text().contains(reason), qPrintable(box->text()));
    box->accept();
  }

  // A save that fails while writing (the file may not grow: as a full disk)
  // leaves the file that was there as it was, and no temporary file.
  void failedSaveKeepsTheOldFile() {
    QFETCH(QString, name);
    QFETCH(bool, nearlyAll);
    ShowWindow();
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // The disk fills up 512 bytes in, or just before the last bytes, which
    // wait in the file's buffer until it is flushed.
    rlim_t room = 512;
    if (nearlyAll) {
      QString unused;
      QVERIFY(window_->Save(path, &unused));
      room = static_cast<rlim_t>(QFileInfo(path).size()) - 100;
      QVERIFY(QFile::remove(path));
    }
    const QByteArray old("the picture saved before");
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(old);
    }
    QString error;
    bool saved = true;
    {
      const FileSizeLimit limit(room);
      saved = window_->Save(path, &error);
    }
    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    // The system's reason in the shared words (EFBIG at the limit), not Qt's English.
    QCOMPARE(error, QStringLiteral("файл слишком велик"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    QCOMPARE(FilesIn(dir.path()), QStringList{name});
  }
  void failedSaveKeepsTheOldFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("nearlyAll");
    QTest::newRow("PNG") << QStringLiteral("d.png") << false;
    QTest::newRow("SVG") << QStringLiteral("d.svg") << false;
    QTest::newRow("PNG, the last bytes") << QStringLiteral("d.png") << true;
    QTest::newRow("SVG, the last bytes") << QStringLiteral("d.svg") << true;
  }

  // Screen readers hear what each chart is and which state it marks.
  void accessibleNameAndDescription() {
    QCOMPARE(AccessibleText(window_->TsView(), QAccessible::Name), QStringLiteral("Диаграмма T–s"));
    QCOMPARE(AccessibleText(window_->PtView(), QAccessible::Name), QStringLiteral("Диаграмма p–t"));
    const QString none = QStringLiteral("Линия насыщения воды: T–s и p–t. Состояние не рассчитано.");
    QCOMPARE(AccessibleText(window_->TsView(), QAccessible::Description), none);
    window_->SetState(kAt2MPa);
    const QString marked = QStringLiteral(
        "Линия насыщения воды: T–s и p–t. Отмечено состояние: t = 212.385 °С, p = 2000000 Па, s' = 2.447, "
        "s'' = 6.34 кДж/(кг*K).");
    QCOMPARE(AccessibleText(window_->TsView(), QAccessible::Description), marked);
    QCOMPARE(AccessibleText(window_->PtView(), QAccessible::Description), marked);
    window_->SetState(std::nullopt);
    QCOMPARE(AccessibleText(window_->PtView(), QAccessible::Description), none);
  }

  void followsThePalette_data() {
    QTest::addColumn<bool>("application");
    QTest::newRow("window's palette") << false;
    QTest::newRow("application's palette") << true;
  }

  // A dark palette gives dark charts (as drawn, not only as set), and back.
  void followsThePalette() {
    QFETCH(bool, application);
    ShowWindow();
    const auto drawnBackground = [this] {
      const QImage image = window_->TsView()->grab().toImage();
      return image.pixelColor(3, 3);
    };
    QVERIFY(window_->TsView()->chart()->backgroundBrush().color().lightness() >= 128);
    QVERIFY(drawnBackground().lightness() >= 128);

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    if (application)
      QApplication::setPalette(dark);
    else
      window_->setPalette(dark);
    // The application's palette reaches a shown window through a posted event.
    QTRY_COMPARE(window_->TsView()->chart()->theme(), QChart::ChartThemeDark);
    for (QChartView* view :
         {static_cast<QChartView*>(window_->TsView()), static_cast<QChartView*>(window_->PtView())}) {
      QCOMPARE(view->chart()->backgroundBrush().color(), QColor(0x1e, 0x1e, 0x1e));
      QCOMPARE(view->chart()->theme(), QChart::ChartThemeDark);
    }
    QVERIFY(drawnBackground().lightness() < 128);

    if (application)
      QApplication::setPalette(QPalette());
    else
      window_->setPalette(QPalette());
    QTRY_VERIFY(window_->TsView()->chart()->backgroundBrush().color().lightness() >= 128);
    QCOMPARE(window_->PtView()->chart()->theme(), QChart::ChartThemeLight);
  }

  // «Сохранить…» starts where the last picture was saved: a save the system
  // refused (a folder not there, /proc) does not move it, nor does cancelling.
  void aFailedSaveDoesNotMoveTheNextDialog() {
    ShowWindow();
    QTemporaryDir good;
    const auto saveAs = [this](const QString& path) {
      QString startedIn;
      QString offered;
      auto* timer = new QTimer;
      timer->setInterval(20);
      QObject::connect(timer, &QTimer::timeout, timer, [timer, path, &startedIn, &offered] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* edit = dialog == nullptr ? nullptr : dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (edit == nullptr || !edit->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        startedIn = dialog->directory().absolutePath();
        offered = edit->text();
        if (path.isEmpty()) {
          QTest::keyClick(edit, Qt::Key_Escape);
        } else {
          edit->setFocus();
          QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
          QTest::keyClicks(edit, path);
          QTest::keyClick(edit, Qt::Key_Return);
          if (dialog->isVisible()) QTest::keyClick(edit, Qt::Key_Return);
        }
        if (dialog->isVisible()) dialog->reject();
      });
      timer->start();
      QTest::mouseClick(window_->SaveButton(), Qt::LeftButton);
      if (auto* box = window_->findChild<QMessageBox*>()) box->accept();
      RunLoopFor(0);
      return std::pair{startedIn, offered};
    };
    // The first starts in the pictures folder, or home where there is none.
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!QFileInfo(start).isDir()) start = QDir::homePath();
    QCOMPARE(saveAs(QStringLiteral("/proc/parovik-test.png")).first, start);
    QCOMPARE(saveAs(good.filePath(QStringLiteral("a.svg"))), std::pair(start, QStringLiteral("parovik-test.png")));
    QVERIFY(QFile::exists(good.filePath(QStringLiteral("a.svg"))));
    QCOMPARE(saveAs(QStringLiteral("/proc/b.png")), std::pair(good.path(), QStringLiteral("a.svg")));
    QCOMPARE(saveAs(good.filePath(QStringLiteral("missing/c.png"))).first, good.path());
    QCOMPARE(saveAs(QString()).first, good.path());
    QCOMPARE(saveAs(QString()).first, good.path());
  }

  // Tab reaches «Сохранить…» from the first chart; Esc closes the window.
  void keyboard() {
    ShowWindow();
    window_->activateWindow();
    window_->TsView()->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    bool reached = false;
    for (int i = 0; i < 4 && !reached; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reached = window_->SaveButton()->hasFocus();
    }
    QVERIFY(reached);
    QTest::keyClick(window_->SaveButton(), Qt::Key_Escape);
    QVERIFY(!window_->isVisible());
  }
};

int main(int argc, char** argv) {
  UseOffscreenUnlessSet();
  QApplication application(argc, argv);
  DiagramTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "diagram_test.moc"
