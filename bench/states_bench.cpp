// The table of states at its size limit: a series of 1,000,000 states worked
// out and drawn in the window, the same rows written as CSV and copied (with
// the memory a copy takes over the table's own).
//   states_bench [--benchmark_filter=...]   (offscreen unless QT_QPA_PLATFORM is set)

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <benchmark/benchmark.h>

#include "engine/units.h"
#include "export/table_export.h"
#include "states/fill_dialog.h"
#include "states/states_csv.h"
#include "states/states_model.h"
#include "states/states_window.h"

namespace {

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

SeriesRequest Million() {
  SeriesRequest request;
  request.variable = Variable::Pressure;
  request.unit = std::string(UNIT_KILOPASCAL);
  request.from = 1;
  request.to = 22000;
  request.by = SeriesBy::Count;
  request.count = kMaxSeriesCount;
  request.spacing = Spacing::Logarithmic;
  return request;
}

// The model alone: the series and its states.
void BM_Fill(benchmark::State& state) {
  StatesModel model;
  const SeriesRequest request = Million();
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    model.Clear();
    state.ResumeTiming();
    if (model.Fill(request)) state.SkipWithError("the series was refused");
  }
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Series(benchmark::State& state) {
  const SeriesRequest request = Million();
  for ([[maybe_unused]] auto _ : state) benchmark::DoNotOptimize(MakeSeries(request));
}
BENCHMARK(BM_Series)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fill from the dialog's request to the window drawn with the new rows in it.
void BM_FillAndShow(benchmark::State& state) {
  StatesModel model;
  StatesWindow window(&model, Q(UNIT_CELSIUS), Q(UNIT_PASCAL), nullptr);
  window.show();
  QApplication::processEvents();
  const SeriesRequest request = Million();
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    model.Clear();
    QApplication::processEvents();
    state.ResumeTiming();
    if (model.Fill(request)) state.SkipWithError("the series was refused");
    window.View()->scrollToBottom();
    window.View()->viewport()->repaint();
    QApplication::processEvents();
  }
  state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_FillAndShow)->Unit(benchmark::kMillisecond)->UseRealTime();

template <class W>
W* Named(QWidget* root, const QString& name) {
  for (W* widget : root->findChildren<W*>())
    if (widget->accessibleName() == name || widget->property("text").toString().remove(QLatin1Char('&')) == name)
      return widget;
  return nullptr;
}

// As a user sees it: the fill dialog's fields typed in (not timed), then from
// Enter in it to the table window painted with the new rows in view.
void BM_FillByDialog(benchmark::State& state) {
  StatesModel model;
  StatesWindow window(&model, Q(UNIT_CELSIUS), Q(UNIT_PASCAL), nullptr);
  window.show();
  QApplication::processEvents();
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    model.Clear();
    QTest::mouseClick(Named<QPushButton>(&window, QStringLiteral("Заполнить…")), Qt::LeftButton);
    QApplication::processEvents();
    auto* dialog = qobject_cast<FillDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      state.SkipWithError("no fill dialog");
      break;
    }
    Named<QRadioButton>(dialog, QStringLiteral("Давление"))->setChecked(true);
    Named<QComboBox>(dialog, QStringLiteral("Единица"))->setCurrentText(Q(UNIT_KILOPASCAL));
    Named<QLineEdit>(dialog, QStringLiteral("От"))->setText(QStringLiteral("1"));
    Named<QLineEdit>(dialog, QStringLiteral("До"))->setText(QStringLiteral("22000"));
    Named<QRadioButton>(dialog, QStringLiteral("Число точек:"))->setChecked(true);
    auto* count = Named<QLineEdit>(dialog, QStringLiteral("Число точек"));
    count->setText(QStringLiteral("1000000"));
    Named<QRadioButton>(dialog, QStringLiteral("Логарифмическая"))->setChecked(true);
    QApplication::processEvents();
    state.ResumeTiming();
    QTest::keyClick(count, Qt::Key_Return);
    window.View()->viewport()->repaint();
    QApplication::processEvents();
    if (model.rowCount() != 1000000) state.SkipWithError("the dialog did not fill the table");
  }
}
BENCHMARK(BM_FillByDialog)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CsvToMemory(benchmark::State& state) {
  StatesModel model;
  if (model.Fill(Million())) state.SkipWithError("the series was refused");
  for ([[maybe_unused]] auto _ : state) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!model.WriteCsv(buffer)) state.SkipWithError("write failed");
    state.counters["MB"] = static_cast<double>(buffer.size()) / 1e6;
  }
}
BENCHMARK(BM_CsvToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// Through QSaveFile into a file, as «Сохранить…» does.
void BM_SaveCsv(benchmark::State& state) {
  StatesModel model;
  if (model.Fill(Million())) state.SkipWithError("the series was refused");
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("table.csv"));
  for ([[maybe_unused]] auto _ : state) {
    QString why;
    if (!SaveCsv(model, path, &why)) state.SkipWithError(why.toStdString().c_str());
  }
}
BENCHMARK(BM_SaveCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process's resident memory and its peak since the last ResetPeak, in MB
// (Linux: /proc/self/status).
double StatusMegabytes(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ')[0].toDouble() / 1024;
  return 0;
}
double ResidentMegabytes() { return StatusMegabytes("VmRSS:"); }
double PeakMegabytes() { return StatusMegabytes("VmHWM:"); }
// Starts the peak afresh from what is resident now (Linux 4.0 on).
void ResetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// Copying reported against what the table holds: table_MB is what its
// million rows added to the process, over_table_MB the copy's peak above
// that (the clipboard's text included).
void CountMemory(benchmark::State& state, double beforeTable, double beforeCopy) {
  state.counters["table_MB"] = beforeCopy - beforeTable;
  state.counters["over_table_MB"] = PeakMegabytes() - beforeCopy;
}

// «Копировать» with nothing selected: every row as text (HTML only up to
// kMaxHtmlRows rows).
void BM_CopyAll(benchmark::State& state) {
  const double beforeTable = ResidentMegabytes();
  StatesModel model;
  if (model.Fill(Million())) state.SkipWithError("the series was refused");
  const double beforeCopy = ResidentMegabytes();
  ResetPeak();
  for ([[maybe_unused]] auto _ : state) {
    QMimeData* data = TableMimeData(model.AllRows());
    state.counters["text_MB"] = static_cast<double>(data->data(QStringLiteral("text/plain")).size()) / 1e6;
    CountMemory(state, beforeTable, beforeCopy);
    delete data;
  }
}
BENCHMARK(BM_CopyAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// As a user does it: every row selected in the window (Ctrl+A), then Ctrl+C,
// through to the clipboard.
void BM_CopySelected(benchmark::State& state) {
  const double beforeTable = ResidentMegabytes();
  StatesModel model;
  if (model.Fill(Million())) state.SkipWithError("the series was refused");
  StatesWindow window(&model, Q(UNIT_CELSIUS), Q(UNIT_PASCAL), nullptr);
  window.show();
  QApplication::processEvents();
  window.View()->setFocus();
  QTest::keyClick(window.View(), Qt::Key_A, Qt::ControlModifier);
  QApplication::processEvents();
  const double beforeCopy = ResidentMegabytes();
  ResetPeak();
  for ([[maybe_unused]] auto _ : state) {
    QTest::keyClick(window.View(), Qt::Key_C, Qt::ControlModifier);
    QApplication::processEvents();
  }
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  state.counters["text_MB"] =
      copied == nullptr ? 0 : static_cast<double>(copied->data(QStringLiteral("text/plain")).size()) / 1e6;
  CountMemory(state, beforeTable, beforeCopy);
  QApplication::clipboard()->clear();
}
BENCHMARK(BM_CopySelected)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
