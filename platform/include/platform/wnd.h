#pragma once

// A window object: the routed command target that owns one Qt widget (its
// "window") and receives that window's events through virtual handlers. The
// object and its window live apart: destroying the window leaves the object,
// and PostNcDestroy, the last call made for a window, is where self-owning
// windows delete themselves.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "platform/cmdtarget.h"

class QKeyEvent;
class QMenu;
class WindowHook;

// Whether a modal box stands over window: one modal to the whole program, or
// one modal to window itself (or to a window it owns). A box modal to
// another top-level window of the program (a dialog over the table of
// states) leaves it free.
bool IsBlockedByModal(const QWidget* window);

class CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  QWidget* GetSafeHwnd() const { return m_window; }
  static CWnd* FromWidget(const QWidget* widget);  // the object owning that window, if any
  static std::size_t BoundWindowCount();           // windows that have an object, for tests

  // Control id of this window within its dialog (0 when it has none).
  unsigned GetDlgCtrlID() const;
  static unsigned ControlId(const QWidget* widget);
  static void SetControlId(QWidget* widget, unsigned id);

  CWnd* GetParent() const;  // the object owning the nearest ancestor window

  bool IsWindowVisible() const { return m_window && m_window->isVisible(); }
  bool ShowWindow(bool show);  // answers whether it was visible before
  virtual void SetWindowText(const QString& text);
  QString GetWindowText() const;

  // A window timer: ticks arrive as OnTimer(id) every periodMs. Answers id, or
  // 0 when the timer could not be made (virtual, so that a window can be
  // made to lack one).
  virtual unsigned SetTimer(unsigned id, int periodMs);
  bool KillTimer(unsigned id);

  void DestroyWindow();
  // True from the start of DestroyWindow until the window is gone.
  bool IsDestroying() const { return m_destroying; }

  // Runs a command: this object's tables, then (for ids routed on) the application's.
  bool OnCmdMsg(unsigned id, Code code, CCmdUI* ui, bool queryOnly = false,
                unsigned notifyCode = notify::kClicked) override;
  // Queues a command for this window, as a click or a menu choice does; it runs
  // from the message loop, never inside the widget that issued it.
  void PostCommand(unsigned id, unsigned notifyCode = notify::kClicked);
  // Runs a command now.
  void SendCommand(unsigned id, unsigned notifyCode = notify::kClicked);

  // Plain message box (OK, no icon), captioned with the application title.
  int MessageBox(const QString& text);

  // Runs fn once the window is gone (destroyed, or deleted with its parent),
  // before PostNcDestroy; an empty fn cancels it. One watcher at a time: the
  // application object, for its main window.
  void WhenGone(std::function<void()> fn) { m_whenGone = std::move(fn); }

  // The window a dialog puts its child windows (its controls and bars) in:
  // the window itself unless a class keeps a client area apart.
  virtual QWidget* ClientWidget() const { return m_window; }
  // Places the visible control bars with ids first..last along the edges of
  // the client widget, stretched across its width, and answers the client
  // rectangle they leave; with queryOnly nothing moves.
  QRect RepositionBars(unsigned first, unsigned last, bool queryOnly);
  // A child window's share of its parent's client rectangle: a control bar
  // takes its strip off rect (and, unless queryOnly, moves there) and answers
  // true; other windows take nothing.
  virtual bool OnSizeParent(QRect& rect, bool queryOnly);

  // Handlers for what the window's events become; all do nothing by default
  // unless said otherwise.
  virtual void OnTimer(unsigned id);
  virtual void OnClose();  // default: destroy the window
  virtual void OnDestroy();
  virtual void PostNcDestroy();
  virtual bool PreTranslateMessage(QKeyEvent* keyDown);  // true consumes the key
  virtual void OnInitMenuPopup(QMenu* popup, int index, bool systemMenu);
  virtual void OnMenuSelect(unsigned id, unsigned flags, QObject* menu);
  virtual void OnEnterIdle(int reason);
  // The status-text protocol between the bars and the window holding them.
  virtual unsigned OnSetMessageString(unsigned stringId);
  virtual unsigned OnPopMessageString(unsigned stringId);
  // Tooltip text for a tool id; an empty answer shows no tooltip.
  virtual QString OnToolTipText(unsigned id);
  // The idle command-state request; disableIfNoHandler as in CCmdUI::DoUpdate.
  virtual void OnIdleUpdateCmdUI(bool disableIfNoHandler);
  // The window has been brought back at another start's request (shown in
  // its normal state, raised).
  virtual void OnBroughtForward();

  static constexpr int kMenuIdleReason = 2;

 protected:
  // Binds the object to a freshly made window (taking it over) and hooks its events.
  void Attach(QWidget* window);
  // Called when the window is gone; unbinds and runs the destruction notifications.
  void WindowGone(std::uintptr_t windowKey);

  HS_DECLARE_MESSAGE_MAP()

 private:
  friend class WindowHook;
  QPointer<QWidget> m_window;
  WindowHook* m_hook = nullptr;
  std::function<void()> m_whenGone;
  bool m_destroying = false;
};
