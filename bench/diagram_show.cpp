// The first show of the window «Диаграмма», as the program's menu does it:
// loading the module (and with it Qt Charts and Qt Svg), making the window
// with a marked state, showing it, until both charts have been painted. One
// first show per process (a module loads once); bench/diagram_show.sh runs it
// many times and prints the medians.
//   diagram_show [module-path | --search]
// prints "<load> <construct> <show and paint> <total>" in ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "diagram/diagram_loader.h"

namespace {

// Notes the paints of the chart views' viewports (known by their class name:
// the program side knows nothing of Qt Charts).
class PaintWatch : public QObject {
  Q_OBJECT

 public:
  std::set<QObject*> painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->parent() && watched->parent()->inherits("QChartView"))
      painted.insert(watched);
    return false;
  }
};

double Ms(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = QApplication::arguments();
  // --search: as the program finds it (next to it, or installed beside its bin folder).
  QString path = arguments.size() > 1 ? arguments[1] : QStringLiteral(HS_BENCH_DIAGRAM_MODULE);
  if (path == QLatin1String("--search")) {
    const QStringList candidates = DiagramModuleCandidates();
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [](const QString& candidate) { return QFileInfo(candidate).isFile(); });
    path = found != candidates.end() ? *found : candidates.constFirst();
  } else {
    SetDiagramModulePath(path);
  }
  PaintWatch watch;
  application.installEventFilter(&watch);
  QApplication::processEvents();

  QElapsedTimer clock;
  clock.start();
  // The loader loads and constructs in one call; loading the library first
  // (it stays loaded) shows the two apart.
  QLibrary library(path);
  if (!library.load()) {
    std::fprintf(stderr, "%s\n", qPrintable(library.errorString()));
    return 1;
  }
  const double load = Ms(clock);
  QString error;
  std::unique_ptr<DiagramWindow> window(LoadDiagramWindow(nullptr, &error));
  if (!window) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  window->SetState(DiagramState{212.385, 2000000, 2.447, 6.34});
  const double constructed = Ms(clock);
  window->Widget()->show();
  QElapsedTimer deadline;
  deadline.start();
  while (watch.painted.size() < 2) {
    if (deadline.elapsed() > 10000) {
      std::fprintf(stderr, "the charts were not painted within 10 s\n");
      return 1;
    }
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  const double total = Ms(clock);
  // Qt has set the user's locale for C's printf: the figures are written locale-free.
  const auto figure = [](double ms) { return QString::number(ms, 'f', 1); };
  const QString line =
      QStringList{figure(load), figure(constructed - load), figure(total - constructed), figure(total)}.join(
          QLatin1Char(' '));
  std::printf("%s\n", line.toUtf8().constData());
  return 0;
}

#include "diagram_show.moc"
