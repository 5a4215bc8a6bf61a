#include "ui/saturation_dlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <string>

#include "engine/lookup.h"
#include "engine/state.h"
#include "engine/units.h"
#include "export/table_export.h"
#include "platform/app.h"
#include "platform/ddx.h"
#include "platform/dialog_controls.h"
#include "platform/launcher.h"
#include "platform/menu.h"
#include "platform/messagebox.h"
#include "platform/resources.h"
#include "platform/window_state.h"
#include "states/states_model.h"
#include "states/states_window.h"
#include "ui/program_windows.h"
#include "ui/resource_ids.h"

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

// Range messages of the engine go to the application's message box.
void ShowRangeMessage(const std::string& message) { AfxMessageBox(QString::fromStdString(message)); }

}  // namespace

const MessageMap* CSaturationDlg::ThisMessageMap() {
  static const MessageMapEntry entries[] = {
      OnCommand<&CSaturationDlg::OnTemperatureMode>(rid::kRadioTemperature),
      OnCommand<&CSaturationDlg::OnPressureMode>(rid::kRadioPressure),
      OnCommand<&CSaturationDlg::OnCalculate>(rid::kCalculate),
      OnNotify<&CSaturationDlg::OnPressureUnitChange>(notify::kSelChange, rid::kComboPressureUnit),
      OnNotify<&CSaturationDlg::OnTemperatureUnitChange>(notify::kSelChange, rid::kComboTemperatureUnit),
      OnNotify<&CSaturationDlg::OnValueKillFocus>(notify::kKillFocus, rid::kEditTemperature),
      OnNotify<&CSaturationDlg::OnValueKillFocus>(notify::kKillFocus, rid::kEditPressure),
      OnCommand<&CSaturationDlg::OnHide>(rid::kHide),
      OnCommand<&CSaturationDlg::OnRestore>(rid::kRestore),
      OnCommand<&CSaturationDlg::OnTrayExit>(rid::kTrayExit),
      OnCommand<&CSaturationDlg::OnCalculator>(rid::kCalculator),
      OnUpdate<&CSaturationDlg::OnUpdateCalculator>(rid::kCalculator),
      OnCommand<&CSaturationDlg::OnCopyResults>(rid::kCopyResults),
      OnUpdate<&CSaturationDlg::OnUpdateCopyResults>(rid::kCopyResults),
      OnCommand<&CSaturationDlg::OnStatesTable>(rid::kStatesTable),
      OnCommand<&CSaturationDlg::OnDiagram>(rid::kDiagram),
  };
  static const MessageMap map{&CModelessMain::ThisMessageMap, entries};
  return &map;
}

CSaturationDlg::CSaturationDlg() { m_timerId = 0; }

bool CSaturationDlg::OnInitDialog() {
  CModelessMain::OnInitDialog();
  SetEditable(rid::kEditPressure, false);
  ComboAddString(rid::kComboTemperatureUnit, QString::fromUtf8(UNIT_CELSIUS.data(), UNIT_CELSIUS.size()));
  ComboAddString(rid::kComboTemperatureUnit, QString::fromUtf8(UNIT_KELVIN.data(), UNIT_KELVIN.size()));
  ComboSetCurSel(rid::kComboTemperatureUnit, 0);
  ComboAddString(rid::kComboPressureUnit, QString::fromUtf8(UNIT_PASCAL.data(), UNIT_PASCAL.size()));
  ComboAddString(rid::kComboPressureUnit, QString::fromUtf8(UNIT_KILOPASCAL.data(), UNIT_KILOPASCAL.size()));
  ComboAddString(rid::kComboPressureUnit, QString::fromUtf8(UNIT_MEGAPASCAL.data(), UNIT_MEGAPASCAL.size()));
  ComboSetCurSel(rid::kComboPressureUnit, 0);
  UpdateData(true);  // takes in the selected units
  m_states = new StatesModel(Window());

  // The icon itself is made at the first Hide (see NotifyIcon); its menu is
  // ready before, as the tray shows it with the icon.
  m_trayIcon = std::make_unique<NotifyIcon>(kTrayIconId, Resources().Icon(rid::kMainDialog), QStringLiteral("Hs"));
  m_trayIcon->OnEvent([this](unsigned id, NotifyIconEvent event) { OnTrayIconEvent(id, event); });
  if (const MenuTemplate* menu = Resources().Menu(rid::kTrayMenu); menu != nullptr && !menu->items.empty()) {
    m_trayMenu = BuildPopupMenu(menu->items.front(), this, Window());
    m_trayIcon->SetMenu(m_trayMenu);
  }
  return true;
}

void CSaturationDlg::DoDataExchange(CDataExchange* dx) {
  CModelessMain::DoDataExchange(dx);
  DDX_Check(dx, rid::kRadioTemperature, m_temperatureMode);
  DDX_Check(dx, rid::kRadioPressure, m_pressureMode);
  DDX_Text(dx, rid::kEditPressure, m_pressure);
  DDX_Text(dx, rid::kEditTemperature, m_temperature);
  DDX_Text(dx, rid::kEditHSteam, m_hSteam);
  DDX_Text(dx, rid::kEditHWater, m_hWater);
  DDX_CBString(dx, rid::kComboPressureUnit, m_pressureUnit);
  DDX_CBString(dx, rid::kComboTemperatureUnit, m_temperatureUnit);
  DDX_Text(dx, rid::kEditSSteam, m_sSteam);
  DDX_Text(dx, rid::kEditSWater, m_sWater);
}

// Enter calculates and Escape does nothing (the window does not close); all
// other keys go on to the controls.
bool CSaturationDlg::PreTranslateMessage(QKeyEvent* keyDown) {
  switch (keyDown->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      PostCommand(rid::kCalculate);
      return true;
    case Qt::Key_Escape:
      return true;
    default:
      return CModelessMain::PreTranslateMessage(keyDown);
  }
}

void CSaturationDlg::OnTemperatureMode() {
  UpdateData(true);
  m_pressureMode = 0;
  UpdateData(false);
  SetEditable(rid::kEditTemperature, true);
  FocusAndSelectAll(rid::kEditTemperature);
  SetEditable(rid::kEditPressure, false);
  CollapseSelection(rid::kEditPressure);
}

void CSaturationDlg::OnPressureMode() {
  UpdateData(true);
  m_temperatureMode = 0;
  UpdateData(false);
  SetEditable(rid::kEditTemperature, false);
  CollapseSelection(rid::kEditTemperature);
  SetEditable(rid::kEditPressure, true);
  FocusAndSelectAll(rid::kEditPressure);
}

void CSaturationDlg::OnCalculate() {
  const bool read = UpdateData(true);  // a failed read does not stop the calculation
  Calculate(read);
}

// The engine's calculation is the one the table of states and the
// command-line program make, so each shows the same numbers for an input.
// After a failed read the window calculates again the value it held: that
// shows the same numbers once more but is no new input, so no new row.
void CSaturationDlg::Calculate(bool given) {
  if (!m_pressureMode && !m_temperatureMode) {
    UpdateData(false);
    return;
  }
  const Variable variable = m_pressureMode ? Variable::Pressure : Variable::Temperature;
  const double input = m_pressureMode ? m_pressure : m_temperature;
  const auto state = CalculateState(variable, input, Utf8(m_temperatureUnit), Utf8(m_pressureUnit), ShowRangeMessage);
  if (!state) {
    m_last.reset();
    m_diagram.SetState(std::nullopt);
    FocusAndSelectAll(m_pressureMode ? rid::kEditPressure : rid::kEditTemperature);
    return;
  }
  m_hWater = state->hWater;
  m_hSteam = state->hSteam;
  m_sWater = state->sWater;
  m_sSteam = state->sSteam;
  m_temperature = state->temperature;
  m_pressure = state->pressure;
  UpdateData(false);
  m_last = Result{variable, input, *state, m_temperatureUnit, m_pressureUnit};
  if (given) m_states->AddCalculation(variable, input, Utf8(m_pressureMode ? m_pressureUnit : m_temperatureUnit));
  m_diagram.SetState(DiagramStateOf(*state, Utf8(m_temperatureUnit), Utf8(m_pressureUnit)));
}

void CSaturationDlg::OnPressureUnitChange() {
  const QString from = m_pressureUnit;
  const double p = ToPascal(m_pressure, Utf8(m_pressureUnit));
  UpdateData(true);
  m_pressure = FromPascal(p, Utf8(m_pressureUnit));
  UpdateData(false);
  ReexpressLastPressure(from);
}

void CSaturationDlg::OnTemperatureUnitChange() {
  const QString from = m_temperatureUnit;
  const double t = ToCelsius(m_temperature, Utf8(m_temperatureUnit));
  UpdateData(true);
  m_temperature = RoundTo(FromCelsius(t, Utf8(m_temperatureUnit)), 3);
  UpdateData(false);
  ReexpressLastTemperature(from);
}

// The same steps as the window's values above take, so that a copy after a
// unit change still holds what the window shows.
void CSaturationDlg::ReexpressLastPressure(const QString& from) {
  if (!m_last || from == m_pressureUnit) return;
  m_last->state.pressure = ReexpressPressure(m_last->state.pressure, Utf8(from), Utf8(m_pressureUnit));
  m_last->pressureUnit = m_pressureUnit;
}

void CSaturationDlg::ReexpressLastTemperature(const QString& from) {
  if (!m_last || from == m_temperatureUnit) return;
  m_last->state.temperature = ReexpressTemperature(m_last->state.temperature, Utf8(from), Utf8(m_temperatureUnit));
  m_last->temperatureUnit = m_temperatureUnit;
}

// Both values are shown from their first character again; after a failed
// read the edit at fault keeps the focus with its whole text selected.
void CSaturationDlg::OnValueKillFocus() {
  if (!UpdateData(true)) return;
  CollapseSelection(rid::kEditPressure);
  CollapseSelection(rid::kEditTemperature);
}

// The focus first: the edit losing it collapses the selections.
void CSaturationDlg::FocusAndSelectAll(int editId) {
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(editId))) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
  }
}

void CSaturationDlg::CollapseSelection(int editId) {
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(editId))) edit->setCursorPosition(0);
}

void CSaturationDlg::SetEditable(int editId, bool editable) { SetEditReadOnly(GetDlgItem(editId), !editable); }

// --- results ------------------------------------------------------------------

void CSaturationDlg::OnCopyResults() {
  if (!m_last) return;
  const SaturationState& s = m_last->state;
  ExportTable table;
  table.headers = {QStringLiteral("Температура, ") + m_last->temperatureUnit,
                   QStringLiteral("Давление, ") + m_last->pressureUnit,
                   QStringLiteral("Энтальпия насыщенной воды, кДж/кг"),
                   QStringLiteral("Энтальпия насыщенного пара, кДж/кг"),
                   QStringLiteral("Энтропия насыщенной воды, кДж/(кг*K)"),  // Latin K, as the window writes it
                   QStringLiteral("Энтропия насыщенного пара, кДж/(кг*K)")};
  table.rows.push_back({FormatDialogDouble(s.temperature), FormatDialogDouble(s.pressure), FormatDialogDouble(s.hWater),
                        FormatDialogDouble(s.hSteam), FormatDialogDouble(s.sWater), FormatDialogDouble(s.sSteam)});
  QGuiApplication::clipboard()->setMimeData(TableMimeData(table));
}

void CSaturationDlg::OnUpdateCopyResults(CCmdUI* ui) { ui->Enable(m_last.has_value()); }

namespace {

void BringUp(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

// One table per run, a window of its own beside this one: it starts in the
// window's units and keeps its own choice afterwards. Without a parent, it
// goes in OnDestroy.
void CSaturationDlg::OnStatesTable() {
  if (!m_statesWindow) {
    m_statesWindow = new StatesWindow(m_states, m_temperatureUnit, m_pressureUnit, nullptr);
    PlaceBeside(m_statesWindow, Window(), OtherWindows());
  }
  BringUp(m_statesWindow);
}

std::vector<QWidget*> CSaturationDlg::OtherWindows() const {
  std::vector<QWidget*> windows;
  if (m_statesWindow) windows.push_back(m_statesWindow);
  if (DiagramWindow* diagram = Diagram()) windows.push_back(diagram->Widget());
  return windows;
}

void CSaturationDlg::OnDiagram() {
  const bool made = Diagram() != nullptr;
  QString error;
  QWidget* diagram = m_diagram.Make(&error);
  if (diagram == nullptr) {
    MessageBox(error);
    return;
  }
  if (!made) PlaceBeside(diagram, Window(), OtherWindows());
  BringUp(diagram);
}

// --- notification area and calculator -------------------------------------

// Each step waits until the window system has carried out the one before: a
// window manager that gets "hide" while still iconifying, or "show" while
// still withdrawing, leaves the window iconic with nothing to restore it from.
// A request that arrives meanwhile (a click on the icon, a second start) runs
// once this one is done. The icon is put up first: with no notification area
// to take it, the window stays as it is, under the message, rather than go
// where nothing brings it back.
void CSaturationDlg::OnHide() {
  RunWhenWindowSettled([this, window = QPointer<QWidget>(Window())] {
    if (!window) return;
    const WindowChangeScope changing;
    if (!m_trayIcon->Add()) {
      MessageBox(QStringLiteral("Ошибка добавления пиктограммы!"));
      return;
    }
    // The program's other windows go too, and come back with this one.
    m_hiddenWindows.HideOthers(OtherWindows());
    ShowWindowAndWait(window, ShowCmd::Minimize);
    if (window) ShowWindowAndWait(window, ShowCmd::Hide);
  });
}

void CSaturationDlg::OnRestore() {
  RunWhenWindowSettled([this, window = QPointer<QWidget>(Window())] { Restore(window); });
}

void CSaturationDlg::Restore(const QPointer<QWidget>& window) {
  if (!window) return;
  const WindowChangeScope changing;
  // The others first, without the focus: this window then comes above them.
  m_hiddenWindows.ShowAgain();
  // Shown first in the normal state rather than iconic, so that a failure
  // message below has a window to stand over.
  ShowWindowAndWait(window, ShowCmd::Restore);
  if (!window) return;
  if (!m_trayIcon->Delete()) MessageBox(QStringLiteral("Ошибка удаления пиктограммы!"));
  if (window) ShowWindowAndWait(window, ShowCmd::Restore);
}

// The icon's open gesture brings the window back, unless it is back already:
// the second half of a double-click, or a host that activates twice. That is
// decided when the request runs, as it may have waited behind the first.
void CSaturationDlg::OnTrayIconEvent(unsigned /*iconId: the open gesture restores whatever it is*/,
                                     NotifyIconEvent event) {
  if (event != NotifyIconEvent::LeftDoubleClick) return;
  // The menu (right button) is the tray's to open: Qt's XEmbed tray opens it
  // at the pointer, a D-Bus host draws it.
  RunWhenWindowSettled([this, window = QPointer<QWidget>(Window())] {
    if (!window) return;
    if (!m_trayIcon->IsShown() && window->isVisible() && !window->isMinimized()) return;
    Restore(window);
  });
}

// Back from the notification area at a second start's request is a restore
// like any other: the icon goes, and the window is restored once more after
// it (taking the icon's window away can move the focus).
void CSaturationDlg::OnBroughtForward() {
  if (m_trayIcon && m_trayIcon->IsShown()) Restore(QPointer<QWidget>(Window()));
}

// The icon goes before the window: the icon's menu is the window's, and a
// D-Bus tray still holds the menu it exported.
void CSaturationDlg::OnDestroy() {
  m_trayIcon.reset();
  m_trayMenu = nullptr;
  // The windows of their own go with this one; the table before the model
  // it shows, which this window owns.
  delete m_statesWindow.data();
  m_diagram.Destroy();
  CModelessMain::OnDestroy();
}

// The program ends here without closing the window first.
void CSaturationDlg::OnTrayExit() {
  if (!m_trayIcon->Delete()) MessageBox(QStringLiteral("Ошибка удаления пиктограммы!"));
  PostQuitMessage(0);
}

QStringList CSaturationDlg::CalculatorPrograms() {
#ifdef Q_OS_WIN
  return {QStringLiteral("calc.exe")};
#else
  return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),         QStringLiteral("mate-calc"),
          QStringLiteral("galculator"),       QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
#endif
}

void CSaturationDlg::OnCalculator() {
  if (StartFirstProgram(CalculatorPrograms())) return;
  // Not tried again in this run: the command stays greyed.
  m_calculatorAvailable = false;
  MessageBox(QStringLiteral("В вашей Windows приложение Калькулятор не установлено!"));
}

void CSaturationDlg::OnUpdateCalculator(CCmdUI* ui) { ui->Enable(m_calculatorAvailable); }
