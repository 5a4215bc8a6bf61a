#pragma once

// Dialogs made from dialog templates: a top-level window with an optional menu
// bar over a client area that holds the controls, placed in dialog units
// derived from the template font, as the original dialogs were.

#include <QPointer>

#include <map>
#include <vector>

#include "platform/dialog_units.h"
#include "platform/dialog_window.h"
#include "platform/resources.h"
#include "platform/wnd.h"

class CDialog;

// What a data exchange is doing: loading the controls from the members or
// saving the controls into the members. A failure ends the exchange: the
// exchange helpers do nothing once Fail() was called.
class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, bool saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
  QWidget* PrepareCtrl(int id);
  void Fail();
  bool Failed() const { return m_failed; }

  CDialog* m_pDlgWnd;
  bool m_bSaveAndValidate;

 private:
  QPointer<QWidget> m_lastControl;
  bool m_failed = false;
};

class CDialog : public CWnd {
 public:
  CDialog() = default;

  // Creates the window from the template as a modeless dialog; answers
  // whether it was made. Initialisation runs inside.
  bool Create(unsigned templateId, CWnd* parent = nullptr);
  // Creates the window from the template and runs it modally in its own loop,
  // as a window of parent's (the window manager keeps it with its owner);
  // answers the result passed to EndDialog.
  int DoModal(unsigned templateId, CWnd* parent = nullptr);
  void EndDialog(int result);

  virtual bool OnInitDialog();  // loads the controls; true: focus the first control
  virtual void DoDataExchange(CDataExchange* dx);
  bool UpdateData(bool saveAndValidate = true);
  virtual void OnOK();
  virtual void OnCancel();
  void OnClose() override;

  QWidget* GetDlgItem(int id) const;
  // A control's notification to this dialog, unless an exchange is running:
  // like the original, notifications raised by the exchange itself (a focus
  // lost to its message box) are dropped. Clicks are queued; lost focus and
  // selection changes are handled at once.
  void NotifyFromControl(unsigned id, unsigned notifyCode);
  // Fills and selects in a drop-down list without it counting as the user's choice.
  void ComboAddString(int id, const QString& text);
  void ComboSetCurSel(int id, int index);

  DialogWindow* Window() const;
  QWidget* ClientArea() const;
  // Controls and bars go into the client area, under the menu bar.
  QWidget* ClientWidget() const override { return ClientArea(); }
  const DialogUnits& Units() const { return m_units; }

  HS_DECLARE_MESSAGE_MAP()

 private:
  bool CreateWindowFromTemplate(unsigned templateId, CWnd* parent);
  void FocusFirstControl();
  DialogUnits m_units;
  std::map<int, QPointer<QWidget>> m_controls;
  std::vector<QPointer<QWidget>> m_controlOrder;  // the template's order
  bool m_modal = false;
  bool m_inUpdateData = false;
};
