#pragma once

// The application object and its message loop: Qt's event loop plus the idle
// processing the windows rely on. After the loop has dispatched a message
// that counts (input, focus and activation, show and hide, close, a window
// timer tick, a posted command) and is about to wait for more, one idle pass
// runs: the idle command-state request goes to the main window and all its
// descendants, so the bars bring their commands up to date. No pass runs while
// a nested loop (a modal box) or a popup menu is up.

#include <QObject>
#include <QString>

#include "platform/cmdtarget.h"
#include "platform/post.h"

class CWnd;
class QApplication;

class CWinApp : public CCmdTarget {
 public:
  CWinApp();
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  static CWinApp* Get();  // the one application object, if any

  // Start-up: create the main window. False ends the program at once.
  virtual bool InitInstance();
  // Runs the message loop until a quit request; answers its exit code.
  virtual int Run();
  // After the loop, while the Qt application still exists: whatever outlived
  // the loop goes (a main window that was not closed, as after a quit from
  // the notification icon).
  virtual void ExitInstance();
  // One idle pass; answers whether more idle work is wanted (none here).
  virtual bool OnIdle(long count);

  // Installs the idle hooks on the running Qt application (Run does it; tests
  // driving their own loops call it directly).
  void AttachToEventLoop();
  // Counts of idle passes run so far, for tests.
  long IdlePassCount() const { return m_idlePasses; }

  // Shows the main window in its normal state (also when minimised or
  // hidden) and raises it; the active window becomes its open modal box, if
  // any, else the main window itself. token: what the asking start's
  // launcher gave it to take the focus with (see activation.h); without one
  // the window asks for attention where it cannot take the focus.
  void BringMainWindowForward(const QString& token = {});
  // Removes the idle hooks (before the Qt application goes).
  void DetachFromEventLoop();

  void OnAppExit();  // 57665: ask the main window to close
  // 57670 (F1): open the help file in the desktop's viewer, or say it cannot.
  void OnHelp();
  QString HelpFilePath() const;

  // The main window: idle passes run for it, the application's message box
  // stands over it, and once its window is gone the message loop ends.
  CWnd* MainWnd() const { return m_pMainWnd; }
  void SetMainWnd(CWnd* wnd);

  HS_DECLARE_MESSAGE_MAP()

 private:
  friend class IdleWatcher;
  void AboutToBlock();
  CWnd* m_pMainWnd = nullptr;
  bool m_idlePending = false;
  long m_idlePasses = 0;
  QObject* m_watcher = nullptr;
};

// The application's message box: OK, warning icon, captioned with the
// application title, over the main window while it is shown.
int AfxMessageBox(const QString& text);

// Program entry: makes the Qt application, runs InitInstance of the
// application object and then its loop; answers the exit code.
int RunApplication(int argc, char** argv);
