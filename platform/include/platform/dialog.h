#pragma once

// Dialogs made from dialog templates: a top-level window with an optional menu
// bar over a client area that holds the controls, placed in dialog units
// derived from the template font, as the original dialogs were.

#include <QDialog>
#include <QFont>
#include <QPointer>

#include <map>

#include "platform/resources.h"
#include "platform/wnd.h"

class CDialog;
class QMenuBar;

// Pixels per dialog unit, from a font's average character width and height:
// x pixels = x * cx / 4, y pixels = y * cy / 8.
struct DialogUnits {
  int cx = 0;
  int cy = 0;
  static DialogUnits ForFont(const QFont& font);
  QRect ToPixels(const QRect& dialogUnits) const;
  QSize ToPixels(const QSize& dialogUnits) const;
};

// The font a template names, on this desktop (the family falls back to the
// desktop's sans-serif font when it is not installed).
QFont TemplateFont(const DialogTemplate& dialog);

// Makes an edit read-only or editable; a read-only edit shows the window's
// background, as on the desktop the program came from.
void SetEditReadOnly(QWidget* edit, bool readOnly);

// The dialog's top-level window.
class DialogWindow : public QDialog {
 public:
  DialogWindow(CDialog* owner, QWidget* parent);

  QWidget* Client() const { return client_; }
  QMenuBar* MenuBar() const { return menuBar_; }
  void SetMenuBar(QMenuBar* bar);
  // Sets the client area's size; the window is fixed to it plus the menu bar.
  void SetClientSize(const QSize& size);
  // The whole window (menu bar and client area), in screen coordinates.
  QRect WindowRect() const;
  void SetWindowRect(const QRect& rect);

  void accept() override;
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();
  CDialog* owner_;
  QWidget* client_;
  QMenuBar* menuBar_ = nullptr;
};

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

  // Places the visible control bars with ids first..last along the edges of
  // the client area, stretched across its width, and answers the client
  // rectangle they leave; with queryOnly nothing moves.
  QRect RepositionBars(unsigned first, unsigned last, bool queryOnly);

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
  const DialogUnits& Units() const { return m_units; }

  HS_DECLARE_MESSAGE_MAP()

 private:
  bool CreateWindowFromTemplate(unsigned templateId, CWnd* parent);
  void CreateControls(const DialogTemplate& dialog);
  void FocusFirstControl();
  DialogUnits m_units;
  std::map<int, QPointer<QWidget>> m_controls;
  bool m_modal = false;
  bool m_inUpdateData = false;
};
