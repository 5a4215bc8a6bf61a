/*
 * Builds the saturation window: a T–s chart and a p–t chart drawn from every row of
 * SaturationTable, each in a SaturationChartView that turns pointer moves into chart values for
 * the readout label below. SetState puts the calculated state on both charts as a tie line and
 * points, and UpdateDescription repeats it in words as the charts' accessible description.
 * ApplyPalette recolours both charts whenever the palette changes, after setting the chart theme,
 * since a theme resets series colours. AskAndSave asks for a file, adds a missing suffix and saves
 * the charts' container, remembering the name and, on success, the folder.
 */
#include "diagram_widget.h"

#include <QApplication>
#include <QChart>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLogValueAxis>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "diagram_save.h"
#include "engine/saturation_table.h"
#include "engine/state.h"
#include "engine/units.h"

namespace {

// Made from the unit's data and size, so the text needs no terminating null.
const QString kCelsius = QString::fromUtf8(UNIT_CELSIUS.data(), static_cast<qsizetype>(UNIT_CELSIUS.size()));
const QString kPascal = QString::fromUtf8(UNIT_PASCAL.data(), static_cast<qsizetype>(UNIT_PASCAL.size()));
const QString kEntropyUnit = QStringLiteral("кДж/(кг*K)");  // Latin K, as the window writes it

// The engine's own formatting of a value, used only for the accessible description.
QString Shown(double value) { return QString::fromStdString(FormatShown(value)); }

// A value read off the chart, to the places a pixel can tell apart: fixed
// decimals, or significant digits for the pressure's decades. Locale-free.
QString Fixed(double value, int decimals) {
  // A value that rounds to zero is "0.000", never "-0.000".
  if (std::round(value * std::pow(10.0, decimals)) == 0.0) value = 0.0;
  std::array<char, 64> buffer{};
  // The buffer is not null-terminated; the length comes from result.ptr, the end of what to_chars
  // wrote.
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

QString Significant(double value, int digits) {
  // Zero, negatives and NaN have no logarithm, so they fall back to whole units.
  if (!(value > 0)) return Fixed(value, 0);
  const int magnitude = static_cast<int>(std::floor(std::log10(value)));
  // Decimals fill the digits left after the integer part: 611.2 with 4 digits has magnitude 2 and
  // gets 1 decimal, "611.2"; 101325 has magnitude 5, so max(0, -2) gives 0 decimals, "101325".
  return Fixed(value, std::max(0, digits - 1 - magnitude));
}

// The colours one theme needs: whether it is dark, the three series colours, and the palette's
// background and text.
struct Palette {
  bool dark;
  QColor water, steam, state, background, text;
};

Palette PaletteFor(const QPalette& palette) {
  // A window colour below mid lightness on Qt's 0–255 scale counts as a dark desktop.
  const bool dark = palette.color(QPalette::Window).lightness() < 128;
  if (dark)
    return {true,
            QColor(0x6f, 0xa8, 0xff),
            QColor(0xff, 0x8a, 0x70),
            QColor(0x7d, 0xdc, 0x7d),
            palette.color(QPalette::Base),
            palette.color(QPalette::Text)};
  return {false,
          QColor(0x1f, 0x5f, 0xbf),
          QColor(0xc0, 0x39, 0x2b),
          QColor(0x1b, 0x7a, 0x2e),
          palette.color(QPalette::Base),
          palette.color(QPalette::Text)};
}

// The axis has no parent; the chart's addAxis takes it over.
QValueAxis* MakeValueAxis(const QString& title, double from, double to, int ticks, const QString& format) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setRange(from, to);
  axis->setTickCount(ticks);
  axis->setLabelFormat(format);
  return axis;
}

// Both axes must already be on the chart, and the series is added before it is attached, since
// attachAxis needs both in the chart.
void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
  chart->addSeries(series);
  series->attachAxis(x);
  series->attachAxis(y);
}

SaturationChartView* MakeView(QChart* chart, const QString& name, QWidget* parent) {
  // Qt's wide default margins would leave two charts on a 640-unit screen
  // (1280 pixels at a scale of 2) too narrow for their legends.
  chart->setMargins(QMargins(4, 4, 4, 4));
  // The chart's inner layout margins too, or they would add to the plot's inset.
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  auto* view = new SaturationChartView(chart, parent);
  view->setAccessibleName(name);
  view->setRenderHint(QPainter::Antialiasing, true);
  view->setFocusPolicy(Qt::StrongFocus);
  view->setMinimumSize(260, 240);
  return view;
}

}  // namespace

SaturationChartView::SaturationChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
  // Tracking on the view and its viewport, so moves with no button pressed still reach
  // mouseMoveEvent and the readout follows the pointer.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
}

std::optional<QPointF> SaturationChartView::ValueAt(QPoint viewportPoint) const {
  // Viewport to scene to the chart item's own coordinates, the frame that plotArea and mapToValue
  // use.
  const QPointF inChart = chart()->mapFromScene(mapToScene(viewportPoint));
  if (!chart()->plotArea().contains(inChart) || chart()->series().isEmpty()) return std::nullopt;
  // Every series on each chart here shares one pair of axes, so the first series' mapping holds
  // for all of them.
  return chart()->mapToValue(inChart, chart()->series().constFirst());
}

QPoint SaturationChartView::ViewportPointOf(QPointF value) const {
  // Needs at least one series on the chart, as the first series gives the axes.
  const QPointF inChart = chart()->mapToPosition(value, chart()->series().constFirst());
  return mapFromScene(chart()->mapToScene(inChart));
}

void SaturationChartView::mouseMoveEvent(QMouseEvent* event) {
  // A point outside the plot area is reported as leaving, so the readout clears over titles, axes
  // and legend.
  if (const std::optional<QPointF> value = ValueAt(event->position().toPoint()))
    emit PointerAt(*value);
  else
    emit PointerLeft();
  // Passed on so QChartView keeps its own mouse handling.
  QChartView::mouseMoveEvent(event);
}

void SaturationChartView::leaveEvent(QEvent* event) {
  emit PointerLeft();
  QChartView::leaveEvent(event);
}

DiagramWidget::DiagramWidget(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Диаграмма"));
  // These flags give the dialog minimise and maximise buttons like a top-level window.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setAccessibleName(QStringLiteral("Диаграмма насыщения"));

  // T–s: s' and s'' against t, the two branches ending in the critical point.
  auto* ts = new QChart;
  ts->setTitle(QStringLiteral("Линия насыщения T–s"));
  auto* sAxis = MakeValueAxis(QStringLiteral("s, ") + kEntropyUnit, 0, 10, 6, QStringLiteral("%.0f"));
  auto* tAxis = MakeValueAxis(QStringLiteral("t, ") + kCelsius, 0, 400, 9, QStringLiteral("%.0f"));
  ts->addAxis(sAxis, Qt::AlignBottom);
  ts->addAxis(tAxis, Qt::AlignLeft);
  water_ = new QLineSeries;
  water_->setName(QStringLiteral("s' (вода)"));
  steam_ = new QLineSeries;
  steam_->setName(QStringLiteral("s'' (пар)"));
  QList<QPointF> waterPoints, steamPoints, pressurePoints;
  // One pass fills all three curves: T–s takes entropy as x and temperature as y, p–t temperature
  // as x and pressure as y.
  for (const SaturationRow& row : SaturationTable) {
    waterPoints.append({row.sWater, row.t});
    steamPoints.append({row.sSteam, row.t});
    pressurePoints.append({row.t, row.p});
  }
  water_->replace(waterPoints);
  steam_->replace(steamPoints);
  // The tie line and its end points stay empty until SetState gives a state.
  tieLine_ = new QLineSeries;
  tieLine_->setName(QStringLiteral("Состояние"));
  tsPoints_ = new QScatterSeries;
  tsPoints_->setMarkerSize(9);
  for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(water_), static_cast<QAbstractSeries*>(steam_),
                                  static_cast<QAbstractSeries*>(tieLine_), static_cast<QAbstractSeries*>(tsPoints_)})
    Attach(ts, series, sAxis, tAxis);
  // Markers exist only once the series is on the chart, so this follows Attach; hiding the unnamed
  // scatter's marker leaves the state in the legend once, under the tie line's name.
  for (QLegendMarker* marker : ts->legend()->markers(tsPoints_)) marker->setVisible(false);
  ts->legend()->setAlignment(Qt::AlignBottom);

  // p–t: the pressure's five decades on a logarithmic axis.
  auto* pt = new QChart;
  pt->setTitle(QStringLiteral("Давление насыщения p–t"));
  auto* ptT = MakeValueAxis(QStringLiteral("t, ") + kCelsius, 0, 400, 5, QStringLiteral("%.0f"));
  auto* pAxis = new QLogValueAxis;
  pAxis->setTitleText(QStringLiteral("p, ") + kPascal);
  pAxis->setBase(10);
  pAxis->setRange(100, 1e8);
  pAxis->setMinorTickCount(8);
  // Labels in exponent form, e.g. 100000 as "1e+05".
  pAxis->setLabelFormat(QStringLiteral("%.0e"));
  pt->addAxis(ptT, Qt::AlignBottom);
  pt->addAxis(pAxis, Qt::AlignLeft);
  pressure_ = new QLineSeries;
  pressure_->setName(QStringLiteral("p(t)"));
  pressure_->replace(pressurePoints);
  ptPoint_ = new QScatterSeries;
  ptPoint_->setName(QStringLiteral("Состояние"));
  ptPoint_->setMarkerSize(9);
  Attach(pt, pressure_, ptT, pAxis);
  Attach(pt, ptPoint_, ptT, pAxis);
  pt->legend()->setAlignment(Qt::AlignBottom);

  // One container for both views: Save renders it, so the picture holds the charts without the
  // button row.
  charts_ = new QWidget(this);
  auto* chartsLayout = new QHBoxLayout(charts_);
  chartsLayout->setContentsMargins(0, 0, 0, 0);
  tsView_ = MakeView(ts, QStringLiteral("Диаграмма T–s"), charts_);
  ptView_ = MakeView(pt, QStringLiteral("Диаграмма p–t"), charts_);
  chartsLayout->addWidget(tsView_);
  chartsLayout->addWidget(ptView_);

  readout_ = new QLabel(QStringLiteral("Наведите указатель на диаграмму."), this);
  readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  save_ = new QPushButton(QStringLiteral("&Сохранить…"), this);
  // Not auto-default, so focusing Сохранить does not make it take Enter from Закрыть, the default.
  save_->setAutoDefault(false);
  auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
  close->setDefault(true);
  auto* bottom = new QHBoxLayout;
  // The readout takes the spare width, leaving the buttons their own size.
  bottom->addWidget(readout_, 1);
  bottom->addWidget(save_);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(charts_, 1);
  layout->addLayout(bottom);
  setTabOrder(tsView_, ptView_);
  setTabOrder(ptView_, save_);
  setTabOrder(save_, close);

  // readout_ as context drops the lambda if the label is gone; e.g. s 6.5, t 150 reads "s = 6.500
  // …, t = 150.0 …".
  connect(tsView_, &SaturationChartView::PointerAt, readout_, [this](QPointF value) {
    readout_->setText(
        QStringLiteral("s = %1 %2, t = %3 %4").arg(Fixed(value.x(), 3), kEntropyUnit, Fixed(value.y(), 1), kCelsius));
  });
  // On p–t the pressure gets four significant digits across its decades: 611.2 and 101325 read as
  // such.
  connect(ptView_, &SaturationChartView::PointerAt, readout_, [this](QPointF value) {
    readout_->setText(
        QStringLiteral("t = %1 %2, p = %3 %4").arg(Fixed(value.x(), 1), kCelsius, Significant(value.y(), 4), kPascal));
  });
  // Leaving either chart, or its plot area, empties the readout.
  for (SaturationChartView* view : {tsView_, ptView_})
    connect(view, &SaturationChartView::PointerLeft, readout_, [this] { readout_->clear(); });
  connect(save_, &QPushButton::clicked, this, [this] { AskAndSave(); });
  // reject hides the dialog, as Esc does, so the window and its state live on until deleted.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  // Colours first, then the no-state description, before the window is ever shown.
  ApplyPalette();
  UpdateDescription();

  // Two charts side by side, within the screen at any scale.
  QSize size(1000, 520);
  // Capped at nine tenths of the available screen: 960×540 available gives 864×486, while
  // 1920×1080 available keeps 1000×520.
  if (const QScreen* screen = this->screen()) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(size);
}

void DiagramWidget::SetState(std::optional<DiagramState> state) {
  state_ = state;
  if (state_) {
    // Both entropies at the state's one temperature: t 100, s' 1.3 and s'' 7.4 draw a level line
    // from (1.3, 100) to (7.4, 100) across the dome, with a point at each end.
    tieLine_->replace({{state_->sWater, state_->temperature}, {state_->sSteam, state_->temperature}});
    tsPoints_->replace({{state_->sWater, state_->temperature}, {state_->sSteam, state_->temperature}});
    ptPoint_->replace({{state_->temperature, state_->pressure}});
  } else {
    // With no state all three marks are emptied; the curves remain.
    tieLine_->clear();
    tsPoints_->clear();
    ptPoint_->clear();
  }
  // Runs in both cases, so the description never keeps a stale state.
  UpdateDescription();
}

void DiagramWidget::UpdateDescription() {
  QString text = QStringLiteral("Линия насыщения воды: T–s и p–t. ");
  if (state_)
    text += QStringLiteral("Отмечено состояние: t = %1 %2, p = %3 %4, s' = %5, s'' = %6 %7.")
                .arg(Shown(state_->temperature), kCelsius, Shown(state_->pressure), kPascal, Shown(state_->sWater),
                     Shown(state_->sSteam), kEntropyUnit);
  else
    text += QStringLiteral("Состояние не рассчитано.");
  // The same text on both views and their container, so an assistive tool finds it wherever focus
  // lands.
  for (QWidget* widget : {static_cast<QWidget*>(tsView_), static_cast<QWidget*>(ptView_), charts_})
    widget->setAccessibleDescription(text);
}

// Renders charts_ only, through SaveWidgetPicture, which fills error on failure.
bool DiagramWidget::Save(const QString& path, QString* error) { return SaveWidgetPicture(charts_, path, error); }

bool DiagramWidget::SaveAndReport(const QString& path) {
  QString reason;
  if (Save(path, &reason)) return true;
  // The reason comes from Save; the path is shown in the platform's separators.
  auto* box = new QMessageBox(
      QMessageBox::Warning, windowTitle(),
      QStringLiteral("Не удалось сохранить диаграмму в файл «%1»: %2.").arg(QDir::toNativeSeparators(path), reason),
      QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // open, not exec: the box is window-modal and the call returns false at once; WA_DeleteOnClose
  // frees the box when dismissed.
  box->open();
  return false;
}

// The next dialog offers the name and the type last chosen, in the folder of
// the last picture saved: a folder where saving failed is not offered again.
void DiagramWidget::AskAndSave() {
  const QString png = QStringLiteral("PNG (*.png)");
  const QString svg = QStringLiteral("SVG (*.svg)");
  // The type offered follows the last name's suffix, PNG unless it ends in .svg.
  QString filter = lastName_.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ? svg : png;
  QString path =
      AskSaveFileName(this, QStringLiteral("Сохранить диаграмму"), folder_.Start(), lastName_, {png, svg}, &filter);
  // An empty path is a cancelled dialog.
  if (path.isEmpty()) return;
  const QString suffix = QFileInfo(path).suffix().toLower();
  // A missing or other suffix gets the chosen type's: "plot" with SVG becomes "plot.svg",
  // "plot.jpg" with PNG "plot.jpg.png".
  if (suffix != QLatin1String("png") && suffix != QLatin1String("svg"))
    path += filter == svg ? QStringLiteral(".svg") : QStringLiteral(".png");
  // The name is kept even if saving fails; only a successful save moves the starting folder.
  lastName_ = QFileInfo(path).fileName();
  if (SaveAndReport(path)) folder_.Succeeded(path);
}

void DiagramWidget::changeEvent(QEvent* event) {
  // Both the widget's and the application's palette changes recolour, so a theme switch reaches an
  // open window.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) ApplyPalette();
  QDialog::changeEvent(event);
}

// The theme gives a dark or a light chart as the desktop is; the background
// and text then take the palette's own colours, and the series keep colours
// of ours that read on either.
void DiagramWidget::ApplyPalette() {
  const Palette colors = PaletteFor(palette());
  for (QChartView* view : {static_cast<QChartView*>(tsView_), static_cast<QChartView*>(ptView_)}) {
    QChart* chart = view->chart();
    // Setting a theme resets the chart's series, axis and background colours, so everything below
    // must come after it.
    chart->setTheme(colors.dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart->setBackgroundBrush(colors.background);
    chart->setBackgroundRoundness(0);
    chart->setTitleBrush(colors.text);
    chart->legend()->setLabelColor(colors.text);
    for (QAbstractAxis* axis : chart->axes()) {
      axis->setLabelsColor(colors.text);
      axis->setTitleBrush(colors.text);
      // The themes' dashed minor grid, eight lines a decade on the log axis,
      // outweighs the curves: a faint solid line in the text's colour reads
      // as a grid on either background.
      QColor minor = colors.text;
      minor.setAlphaF(colors.dark ? 0.10F : 0.08F);
      axis->setMinorGridLinePen(QPen(minor, 1));
    }
    // The view's own background too, so no theme colour shows around the chart.
    view->setBackgroundBrush(colors.background);
  }
  // Widths in the window's units: as thick at a scale of 2 as at 1.
  const auto pen = [](const QColor& color, qreal width) { return QPen(color, width); };
  water_->setPen(pen(colors.water, 2));
  steam_->setPen(pen(colors.steam, 2));
  // The single p–t curve takes the water colour.
  pressure_->setPen(pen(colors.water, 2));
  tieLine_->setPen(pen(colors.state, 2));
  for (QScatterSeries* points : {tsPoints_, ptPoint_}) {
    points->setColor(colors.state);
    // Points outlined in the background colour stand apart from the curve they sit on.
    points->setBorderColor(colors.background);
  }
}
