#include "platform/wnd.h"

#include <QApplication>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimerEvent>

#include <unordered_map>

#include "platform/app.h"
#include "platform/ids.h"
#include "platform/messagebox.h"

namespace {

constexpr char kControlIdProperty[] = "hs_control_id";

std::unordered_map<const QWidget*, CWnd*>& Registry() {
  static std::unordered_map<const QWidget*, CWnd*> registry;
  return registry;
}

bool g_timersFail = false;

}  // namespace

// Receives the window's close and timer events for its object.
class WindowHook : public QObject {
 public:
  WindowHook(CWnd* owner, QWidget* window) : QObject(window), owner_(owner) { window->installEventFilter(this); }

  void Detach() { owner_ = nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (owner_ == nullptr || watched != parent()) return false;
    if (event->type() == QEvent::Close) {
      // A close request becomes the window's OnClose; the widget itself is
      // never closed by Qt behind the object's back.
      event->ignore();
      owner_->OnClose();
      return true;
    }
    return false;
  }

  void timerEvent(QTimerEvent* event) override {
    if (owner_ == nullptr) return;
    for (const auto& [id, qtId] : owner_->m_timers)
      if (qtId == event->timerId()) {
        owner_->OnTimer(id);
        return;
      }
  }

 private:
  CWnd* owner_;
};

bool IsWindowTimerEvent(const QObject* receiver) { return dynamic_cast<const WindowHook*>(receiver) != nullptr; }

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (m_window) {
    QWidget* window = m_window;
    m_hook->Detach();
    Registry().erase(window);
    m_window = nullptr;
    delete window;
  }
}

const MessageMap* CWnd::ThisMessageMap() {
  static const MessageMap map{&CCmdTarget::ThisMessageMap, {}};
  return &map;
}

CWnd* CWnd::FromWidget(const QWidget* widget) {
  const auto it = Registry().find(widget);
  return it == Registry().end() ? nullptr : it->second;
}

std::size_t CWnd::BoundWindowCount() { return Registry().size(); }

unsigned CWnd::ControlId(const QWidget* widget) {
  return widget ? widget->property(kControlIdProperty).toUInt() : 0;
}

void CWnd::SetControlId(QWidget* widget, unsigned id) { widget->setProperty(kControlIdProperty, id); }

unsigned CWnd::GetDlgCtrlID() const { return ControlId(m_window); }

CWnd* CWnd::GetParent() const {
  if (!m_window) return nullptr;
  for (QWidget* w = m_window->parentWidget(); w != nullptr; w = w->parentWidget())
    if (CWnd* owner = FromWidget(w)) return owner;
  return nullptr;
}

bool CWnd::ShowWindow(bool show) {
  if (!m_window) return false;
  const bool wasVisible = m_window->isVisible();
  m_window->setVisible(show);
  return wasVisible;
}

void CWnd::SetWindowText(const QString& text) {
  if (m_window) m_window->setWindowTitle(text);
}

QString CWnd::GetWindowText() const { return m_window ? m_window->windowTitle() : QString(); }

void CWnd::SetTimersFailForTesting(bool fail) { g_timersFail = fail; }

unsigned CWnd::SetTimer(unsigned id, int periodMs) {
  if (!m_window || g_timersFail || id == 0) return 0;
  KillTimer(id);
  const int qtId = m_hook->startTimer(periodMs);
  if (qtId == 0) return 0;
  m_timers[id] = qtId;
  return id;
}

bool CWnd::KillTimer(unsigned id) {
  const auto it = m_timers.find(id);
  if (it == m_timers.end()) return false;
  if (m_hook != nullptr && m_window) m_hook->killTimer(it->second);
  m_timers.erase(it);
  return true;
}

void CWnd::Attach(QWidget* window) {
  m_window = window;
  m_hook = new WindowHook(this, window);
  Registry()[window] = this;
  // Children are deleted with their parent window: unbind then.
  QObject::connect(window, &QObject::destroyed, [this, window] {
    // By now the guarded pointer to the window is already cleared: name it.
    if (Registry().count(window) && Registry()[window] == this && !m_destroying) WindowGone(window);
  });
}

void CWnd::WindowGone(const QWidget* window) {
  Registry().erase(window);
  if (m_hook) m_hook->Detach();
  m_hook = nullptr;
  m_window = nullptr;
  m_timers.clear();
  if (CWinApp* app = CWinApp::Get(); app && app->m_pMainWnd == this) {
    // The main window is gone: the message loop ends.
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
  PostNcDestroy();  // may delete this object: nothing may follow
}

void CWnd::DestroyWindow() {
  if (!m_window || m_destroying) return;
  m_destroying = true;
  OnDestroy();
  QWidget* window = m_window;
  window->hide();
  m_hook->Detach();
  m_hook = nullptr;  // deleted with the window
  // Child windows go with it; their objects are unbound by their destroyed hooks.
  delete window;
  m_destroying = false;
  WindowGone(window);
}

bool CWnd::OnCmdMsg(unsigned id, Code code, CCmdUI* ui, bool queryOnly, unsigned notifyCode) {
  if (DispatchThroughTables(id, code, ui, queryOnly, notifyCode)) return true;
  if (id >= ids::kFirstRoutedToApp && id <= ids::kLastRoutedToApp)
    if (CWinApp* app = CWinApp::Get()) return app->OnCmdMsg(id, code, ui, queryOnly, notifyCode);
  return false;
}

void CWnd::PostCommand(unsigned id, unsigned notifyCode) {
  // While a modal box stands over the window, the window takes no command
  // from its controls, menus or toolbar, as a disabled owner window. Qt only
  // holds back input there: an assistive technology's press still reaches
  // the controls, and its command would run inside the handler that opened
  // the box (ending the window under it).
  if (QWidget* modal = QApplication::activeModalWidget(); modal && m_window && modal->window() != m_window->window())
    return;
  QPointer<QWidget> window = m_window;
  PostToLoop([this, window, id, notifyCode] {
    if (window && FromWidget(window) == this) SendCommand(id, notifyCode);
  });
}

void CWnd::SendCommand(unsigned id, unsigned notifyCode) { OnCmdMsg(id, Code::Command, nullptr, false, notifyCode); }

int CWnd::MessageBox(const QString& text) {
  return ShowMessageBox({m_window, text, ApplicationTitle(), MessageBoxKind::Plain});
}

void CWnd::OnTimer(unsigned) {}
void CWnd::OnClose() { DestroyWindow(); }
void CWnd::OnDestroy() {}
void CWnd::PostNcDestroy() {}
bool CWnd::PreTranslateMessage(QKeyEvent*) { return false; }
void CWnd::OnInitMenuPopup(QMenu*, int, bool) {}
void CWnd::OnMenuSelect(unsigned, unsigned, QObject*) {}
void CWnd::OnEnterIdle(int) {}
unsigned CWnd::OnSetMessageString(unsigned) { return 0; }
unsigned CWnd::OnPopMessageString(unsigned stringId) { return OnSetMessageString(stringId); }
QString CWnd::OnToolTipText(unsigned) { return {}; }
void CWnd::OnIdleUpdateCmdUI(bool) {}
