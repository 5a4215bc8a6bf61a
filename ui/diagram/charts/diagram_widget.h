#pragma once

// The window «Диаграмма»: the saturation line of water from the built-in
// table, as the T–s dome and as the p–t curve on a logarithmic pressure axis,
// with the last calculated state marked on both, the values under the pointer
// in words below, and the picture saved as PNG or SVG.

#include <QChartView>
#include <QDialog>
#include <QLineSeries>
#include <QScatterSeries>
#include <QStandardPaths>
#include <QString>

#include <optional>

#include "diagram/diagram_window.h"
#include "files/save_dialog.h"

class QLabel;
class QPushButton;

// A chart view that tells where the pointer is, in the chart's own values.
class SaturationChartView : public QChartView {
  Q_OBJECT

 public:
  explicit SaturationChartView(QChart* chart, QWidget* parent = nullptr);

  // Both axes' values at a point of the viewport; nothing outside the plot area.
  std::optional<QPointF> ValueAt(QPoint viewportPoint) const;
  // The viewport point that shows a value (the inverse of ValueAt).
  QPoint ViewportPointOf(QPointF value) const;

 signals:
  void PointerAt(QPointF value);
  void PointerLeft();

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

class DiagramWidget final : public QDialog, public DiagramWindow {
  Q_OBJECT

 public:
  explicit DiagramWidget(QWidget* parent = nullptr);

  QWidget* Widget() override { return this; }
  void SetState(std::optional<DiagramState> state) override;

  // Writes the two charts to path (see SaveWidgetPicture).
  bool Save(const QString& path, QString* error);
  // As «Сохранить…» does after its file dialog: on failure a message box
  // (window-modal, not waited for) names the file and the reason. True when saved.
  bool SaveAndReport(const QString& path);

  // What the window shows, for tests.
  SaturationChartView* TsView() const { return tsView_; }
  SaturationChartView* PtView() const { return ptView_; }
  QLineSeries* WaterBranch() const { return water_; }
  QLineSeries* SteamBranch() const { return steam_; }
  QLineSeries* PressureCurve() const { return pressure_; }
  QLineSeries* TieLine() const { return tieLine_; }
  QScatterSeries* TsStatePoints() const { return tsPoints_; }
  QScatterSeries* PtStatePoint() const { return ptPoint_; }
  QLabel* Readout() const { return readout_; }
  QPushButton* SaveButton() const { return save_; }
  QWidget* Charts() const { return charts_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void AskAndSave();
  void ApplyPalette();
  void UpdateDescription();

  std::optional<DiagramState> state_;
  QWidget* charts_ = nullptr;
  SaturationChartView* tsView_ = nullptr;
  SaturationChartView* ptView_ = nullptr;
  QLineSeries* water_ = nullptr;
  QLineSeries* steam_ = nullptr;
  QLineSeries* pressure_ = nullptr;
  QLineSeries* tieLine_ = nullptr;
  QScatterSeries* tsPoints_ = nullptr;
  QScatterSeries* ptPoint_ = nullptr;
  QLabel* readout_ = nullptr;
  QPushButton* save_ = nullptr;
  QString lastName_ = QStringLiteral("диаграмма.png");
  SaveFolder folder_{QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)};
};
