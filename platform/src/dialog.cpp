#include "platform/dialog.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "accessibility.h"
#include "platform/dialog_controls.h"
#include "platform/ids.h"
#include "platform/menu.h"

const MessageMap* CDialog::ThisMessageMap() {
  static const MessageMapEntry entries[] = {
      OnCommand<&CDialog::OnOK>(ids::kOk),
      OnCommand<&CDialog::OnCancel>(ids::kCancel),
  };
  static const MessageMap map{&CWnd::ThisMessageMap, entries};
  return &map;
}

void CDialog::NotifyFromControl(unsigned id, unsigned notifyCode) {
  if (m_inUpdateData) return;
  // A click may end the dialog, so it is queued and runs outside the button;
  // a lost focus or a new selection is handled at once, in the order the user
  // made them (the value typed is read before the unit changes).
  if (notifyCode == notify::kClicked)
    PostCommand(id, notifyCode);
  else
    SendCommand(id, notifyCode);
}

void CDialog::ComboAddString(int id, const QString& text) {
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id))) {
    const QSignalBlocker quiet(combo);
    combo->addItem(text);
  }
}

void CDialog::ComboSetCurSel(int id, int index) {
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id))) {
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
  }
}

DialogWindow* CDialog::Window() const { return static_cast<DialogWindow*>(GetSafeHwnd()); }

QWidget* CDialog::ClientArea() const { return Window() ? Window()->Client() : nullptr; }

QWidget* CDialog::GetDlgItem(int id) const {
  const auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second.data();
}

bool CDialog::CreateWindowFromTemplate(unsigned templateId, CWnd* parent) {
  const DialogTemplate* dialog = Resources().Dialog(templateId);
  if (dialog == nullptr || GetSafeHwnd() != nullptr) return false;

  InstallAccessibility();
  QWidget* owner = parent ? parent->GetSafeHwnd() : nullptr;
  auto* window = new DialogWindow(this, owner);
  // A window with an owner is a dialog of the owner's: transient for it, so
  // the window manager minimises and raises the two together.
  Qt::WindowFlags flags = (owner ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
  if (dialog->style & dlgstyle::kCaption) flags |= Qt::WindowTitleHint;
  if (dialog->style & dlgstyle::kSysMenu) flags |= Qt::WindowSystemMenuHint;
  if (dialog->style & dlgstyle::kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  window->setWindowFlags(flags);
  window->setWindowTitle(dialog->title);
  Attach(window);

  const QFont font = TemplateFont(*dialog);
  window->Client()->setFont(font);
  m_units = DialogUnits::ForFont(font);
  if (dialog->menuId != 0)
    if (const MenuTemplate* menu = Resources().Menu(dialog->menuId))
      window->SetMenuBar(BuildMenuBar(*menu, this, window));
  window->SetClientSize(m_units.ToPixels(dialog->size));
  const ControlNotify fromControl = [this](QWidget* control, unsigned id, unsigned notifyCode) {
    // Nothing is read from a window on its way out.
    if (notifyCode == notify::kKillFocus && (FromWidget(control->window()) != this || IsDestroying())) return;
    NotifyFromControl(id, notifyCode);
  };
  DialogControls controls = CreateDialogControls(*dialog, window->Client(), m_units, fromControl);
  m_controls = std::move(controls.byId);
  m_controlOrder = std::move(controls.inOrder);
  return true;
}

void CDialog::FocusFirstControl() {
  for (QWidget* control : m_controlOrder)
    if (control && control->focusPolicy() & Qt::TabFocus && control->isEnabled()) {
      control->setFocus(Qt::TabFocusReason);
      return;
    }
}

bool CDialog::Create(unsigned templateId, CWnd* parent) {
  if (!CreateWindowFromTemplate(templateId, parent)) return false;
  QPointer<QWidget> window = GetSafeHwnd();
  const bool focusFirst = OnInitDialog();
  if (!window) return false;  // destroyed during its initialisation
  if (Resources().Dialog(templateId)->style & dlgstyle::kVisible) window->show();
  if (focusFirst) FocusFirstControl();
  return true;
}

int CDialog::DoModal(unsigned templateId, CWnd* parent) {
  if (!CreateWindowFromTemplate(templateId, parent)) return -1;
  m_modal = true;
  DialogWindow* window = Window();
  window->setModal(true);
  if (OnInitDialog()) FocusFirstControl();
  const int result = window->exec();
  m_modal = false;
  DestroyWindow();
  return result;
}

void CDialog::EndDialog(int result) {
  if (m_modal && Window()) Window()->done(result);
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

bool CDialog::UpdateData(bool saveAndValidate) {
  const bool outer = !m_inUpdateData;
  m_inUpdateData = true;
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  if (outer) m_inUpdateData = false;
  return !dx.Failed();
}

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(static_cast<int>(ids::kOk));
}

void CDialog::OnCancel() { EndDialog(static_cast<int>(ids::kCancel)); }

// The close box and Alt+F4 are a Cancel, queued like the original's.
void CDialog::OnClose() { PostCommand(ids::kCancel); }
