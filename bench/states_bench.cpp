// The table of states at its size limit: a series of 1,000,000 states worked
// out and drawn in the window, the same rows written as CSV and copied.
//   states_bench [--benchmark_filter=...]   (offscreen unless QT_QPA_PLATFORM is set)

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "engine/units.h"
#include "export/table_export.h"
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

// «Копировать» with nothing selected: every row as text and HTML.
void BM_CopyAll(benchmark::State& state) {
  StatesModel model;
  if (model.Fill(Million())) state.SkipWithError("the series was refused");
  for ([[maybe_unused]] auto _ : state) {
    QMimeData* data = TableMimeData(model.AllRows());
    state.counters["MB"] = static_cast<double>(data->text().size() + data->html().size()) * 2 / 1e6;
    delete data;
  }
}
BENCHMARK(BM_CopyAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
