#pragma once

// The main-window frame built on a modeless dialog: icon, toolbar on top,
// status bar at the bottom, status prompts for menus and toolbar buttons,
// tooltips, view toggles for the two bars, the About box, a one-second timer
// and the closing rule (closing the window ends the program).

#include <QIcon>

#include "frame/frame_ids.h"
#include "frame/modeless_dialog.h"
#include "platform/keyboard.h"
#include "platform/statusbar.h"
#include "platform/toolbar.h"

// Bars that take their command states from the dialog holding them.
class CDialogStatusBar : public CStatusBar {
 public:
  // Creates the bar along the bottom edge (control id 59393) and sets its
  // panes; the first pane stretches over the width the others leave.
  bool Create(CWnd* parent, const unsigned* indicators, int count);
  void OnIdleUpdateCmdUI(bool disableIfNoHandler) override;
};

class CDialogToolBar : public CToolBar {
 public:
  void OnIdleUpdateCmdUI(bool disableIfNoHandler) override;
};

class CModelessMain : public CModelessDialog {
 public:
  CModelessMain();

  // Loads the icon named by the template id, keeps the bar descriptions (the
  // arrays are the caller's and are read only until Create returns) and
  // creates the window, which initialises and shows itself.
  bool Create(unsigned templateId, const unsigned* indicators, int indicatorCount, const unsigned* buttons,
              int buttonCount, unsigned toolbarBitmapId);

  bool OnInitDialog() override;

  void OnTimer(unsigned id) override;
  void OnClose() override;
  void OnInitMenuPopup(QMenu* popup, int index, bool systemMenu) override;
  void OnMenuSelect(unsigned id, unsigned flags, QObject* menu) override;
  void OnEnterIdle(int reason) override;
  unsigned OnSetMessageString(unsigned stringId) override;
  QString OnToolTipText(unsigned id) override;

  void OnAbout();
  void OnBarCheck(unsigned id);
  void OnUpdateControlBarMenu(CCmdUI* ui);
  // Status panes: a lock key's pane shows its text exactly while the toggle
  // is on; the clock pane shows the local time.
  void OnUpdateKeyIndicator(CCmdUI* ui);
  void OnUpdateTime(CCmdUI* ui);

  // Read access for the layers above and for tests.
  CDialogStatusBar& StatusBar() { return m_statusBar; }
  CDialogToolBar& ToolBar() { return m_toolBar; }
  unsigned TrackedMessageId() const { return m_trackedMessageId; }
  unsigned ShownMessageId() const { return m_shownMessageId; }
  unsigned TimerId() const { return m_timerId; }
  const QIcon& Icon() const { return m_icon; }

  // Where the lock-key panes read the toggles from (the keyboard unless
  // another source is given, as a test does).
  void SetKeyToggleSource(KeyToggleSource source) { m_keyToggles = std::move(source); }

  HS_DECLARE_MESSAGE_MAP()

 protected:
  ~CModelessMain() override = default;
  // Make the two bars at initialisation; a bar that cannot be made is left
  // out and the window opens without it.
  virtual bool CreateStatusBar();
  virtual bool CreateToolBar();

  QIcon m_icon;
  unsigned m_trackedMessageId = 0;
  unsigned m_shownMessageId = 0;
  const unsigned* m_indicators = nullptr;
  int m_indicatorCount = 0;
  CDialogStatusBar m_statusBar;
  const unsigned* m_buttons = nullptr;
  int m_buttonCount = 0;
  unsigned m_toolbarBitmapId = 0;
  CDialogToolBar m_toolBar;
  unsigned m_timerId = 0;
  KeyToggleSource m_keyToggles;

 private:
  void MakeRoomForBars();
  // The first placement, before the window is shown, may wait a moment for
  // the window manager to tell the frame it will give the window.
  void CentreOnScreen(bool first);
};
