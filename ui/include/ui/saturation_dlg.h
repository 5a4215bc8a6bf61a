#pragma once

// The calculation window: pick temperature or pressure, give its value and
// unit, calculate the partner value and h', h'', s', s'' from the table.

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "diagram/diagram_loader.h"
#include "engine/state.h"
#include "frame/modeless_main.h"
#include "platform/tray.h"
#include "states/states_window.h"
#include "ui/program_windows.h"

class QMenu;
class StatesModel;

class CSaturationDlg : public CModelessMain {
 public:
  CSaturationDlg();

  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  bool PreTranslateMessage(QKeyEvent* keyDown) override;
  void OnDestroy() override;
  void OnBroughtForward() override;

  void OnTemperatureMode();
  void OnPressureMode();
  void OnCalculate();
  void OnPressureUnitChange();
  void OnTemperatureUnitChange();
  void OnValueKillFocus();

  // Notification area and calculator.
  void OnHide();
  void OnRestore();
  void OnTrayExit();
  void OnTrayIconEvent(unsigned iconId, NotifyIconEvent event);
  void OnCalculator();
  void OnUpdateCalculator(CCmdUI* ui);

  // What engineers do with a result: copy it, see it among others, on a diagram.
  void OnCopyResults();
  void OnUpdateCopyResults(CCmdUI* ui);
  void OnStatesTable();
  void OnDiagram();

  // Every successful calculation of this run, for the table of states.
  StatesModel* States() const { return m_states; }
  StatesWindow* StatesTable() const { return m_statesWindow; }
  DiagramWindow* Diagram() const { return m_diagram.Window(); }

  NotifyIcon* TrayIcon() const { return m_trayIcon.get(); }
  QMenu* TrayMenu() const { return m_trayMenu; }
  // The desktop's calculators tried in turn, first found on PATH wins.
  static QStringList CalculatorPrograms();
  static constexpr unsigned kTrayIconId = 123;

  // The members, in the order the window keeps them.
  bool m_calculatorAvailable = true;
  int m_temperatureMode = 1;
  int m_pressureMode = 0;
  double m_pressure = 1000;  // with m_temperature, the pair of the table's row 1
  double m_temperature = 6.982;
  double m_hSteam = 0;
  double m_hWater = 0;
  QString m_pressureUnit;
  QString m_temperatureUnit;
  double m_sSteam = 0;
  double m_sWater = 0;

  HS_DECLARE_MESSAGE_MAP()

 protected:
  ~CSaturationDlg() override = default;

 private:
  // given: the input is one the user gave (the fields were read whole), not
  // the value the window held when a read failed.
  void Calculate(bool given);
  // The windows of its own the program opens beside this one (the table, the diagram).
  std::vector<QWidget*> OtherWindows() const;
  // The state last calculated follows a unit change as the window's own values do.
  void ReexpressLastPressure(const QString& from);
  void ReexpressLastTemperature(const QString& from);
  // window is the caller's tracking pointer: it goes null if the window ends in
  // the loops the steps run.
  void Restore(const QPointer<QWidget>& window);
  void FocusAndSelectAll(int editId);
  void CollapseSelection(int editId);
  void SetEditable(int editId, bool editable);
  // The state last calculated as the window shows it, with its units; none
  // before the first calculation and after a failed one.
  struct Result {
    Variable variable;
    double input;  // the independent value as it was calculated from
    SaturationState state;
    QString temperatureUnit;
    QString pressureUnit;
  };
  std::optional<Result> m_last;
  StatesModel* m_states = nullptr;        // owned by the window
  QPointer<StatesWindow> m_statesWindow;  // made when first asked for; ours, no parent
  DiagramHost m_diagram;                  // its module is loaded when first shown
  HiddenWindows m_hiddenWindows;          // the others, while this one is in the notification area
  std::unique_ptr<NotifyIcon> m_trayIcon;
  QMenu* m_trayMenu = nullptr;  // owned by the window
};
