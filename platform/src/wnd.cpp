#include "platform/wnd.h"

#include <QApplication>
#include <QCloseEvent>

#include <cstdint>
#include <unordered_map>

#include "platform/ids.h"
#include "platform/messagebox.h"
#include "platform/post.h"
#include "platform/resources.h"
#include "window_timer.h"

namespace {

constexpr char kControlIdProperty[] = "hs_control_id";

// Windows are known by address, so that an entry can still be named once its
// window has been freed.
std::uintptr_t KeyOf(const QWidget* window) { return reinterpret_cast<std::uintptr_t>(window); }

std::unordered_map<std::uintptr_t, CWnd*>& Registry() {
  static std::unordered_map<std::uintptr_t, CWnd*> registry;
  return registry;
}

WindowTimer* FindTimer(const QWidget* window, unsigned id) {
  if (window == nullptr) return nullptr;
  for (WindowTimer* timer : window->findChildren<WindowTimer*>(Qt::FindDirectChildrenOnly))
    if (timer->Id() == id) return timer;
  return nullptr;
}

}  // namespace

// Turns the window's close requests into its object's OnClose.
class WindowHook : public QObject {
  Q_OBJECT

 public:
  WindowHook(CWnd* owner, QWidget* window) : QObject(window), owner_(owner) { window->installEventFilter(this); }

  void Detach() { owner_ = nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (owner_ == nullptr || watched != parent() || event->type() != QEvent::Close) return false;
    // The widget itself is never closed by Qt behind the object's back.
    event->ignore();
    owner_->OnClose();
    return true;
  }

 private:
  CWnd* owner_;
};

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (m_window) {
    QWidget* window = m_window;
    m_hook->Detach();
    Registry().erase(KeyOf(window));
    m_window = nullptr;
    delete window;
  }
}

const MessageMap* CWnd::ThisMessageMap() {
  static const MessageMap map{&CCmdTarget::ThisMessageMap, {}};
  return &map;
}

CWnd* CWnd::FromWidget(const QWidget* widget) {
  const auto it = Registry().find(KeyOf(widget));
  return it == Registry().end() ? nullptr : it->second;
}

std::size_t CWnd::BoundWindowCount() { return Registry().size(); }

unsigned CWnd::ControlId(const QWidget* widget) { return widget ? widget->property(kControlIdProperty).toUInt() : 0; }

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

unsigned CWnd::SetTimer(unsigned id, int periodMs) {
  if (!m_window || id == 0) return 0;
  KillTimer(id);
  auto* timer = new WindowTimer(m_window, id);
  QObject::connect(timer, &QTimer::timeout, timer, [this, id] { OnTimer(id); });
  timer->start(periodMs);
  if (timer->isActive()) return id;
  delete timer;
  return 0;
}

bool CWnd::KillTimer(unsigned id) {
  WindowTimer* timer = FindTimer(m_window, id);
  delete timer;
  return timer != nullptr;
}

void CWnd::Attach(QWidget* window) {
  m_window = window;
  m_hook = new WindowHook(this, window);
  const std::uintptr_t key = KeyOf(window);
  Registry()[key] = this;
  // Children are deleted with their parent window: unbind then.
  QObject::connect(window, &QObject::destroyed, window, [this, key] {
    // By now the guarded pointer to the window is already cleared: name it.
    const auto it = Registry().find(key);
    if (it != Registry().end() && it->second == this && !m_destroying) WindowGone(key);
  });
}

void CWnd::WindowGone(std::uintptr_t key) {
  Registry().erase(key);
  if (m_hook) m_hook->Detach();
  m_hook = nullptr;
  m_window = nullptr;
  if (m_whenGone) std::exchange(m_whenGone, nullptr)();
  PostNcDestroy();  // may delete this object: nothing may follow
}

void CWnd::DestroyWindow() {
  if (!m_window || m_destroying) return;
  m_destroying = true;
  OnDestroy();
  QWidget* window = m_window;
  const std::uintptr_t key = KeyOf(window);
  window->hide();
  m_hook->Detach();
  m_hook = nullptr;  // deleted with the window, as are its timers
  // Child windows go with it; their objects are unbound by their destroyed hooks.
  delete window;
  m_destroying = false;
  WindowGone(key);
}

bool CWnd::OnCmdMsg(unsigned id, Code code, CCmdUI* ui, bool queryOnly, unsigned notifyCode) {
  if (DispatchThroughTables(id, code, ui, queryOnly, notifyCode)) return true;
  if (id >= ids::kFirstRoutedToApp && id <= ids::kLastRoutedToApp)
    if (CCmdTarget* app = CCmdTarget::Application()) return app->OnCmdMsg(id, code, ui, queryOnly, notifyCode);
  return false;
}

bool IsBlockedByModal(const QWidget* window) {
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || window == nullptr || modal->window() == window->window()) return false;
  if (modal->windowModality() == Qt::ApplicationModal) return true;
  for (const QWidget* up = modal->parentWidget(); up != nullptr; up = up->parentWidget())
    if (up->window() == window->window()) return true;
  return false;
}

void CWnd::PostCommand(unsigned id, unsigned notifyCode) {
  // While a modal box stands over the window, the window takes no command
  // from its controls, menus or toolbar, as a disabled owner window. Qt only
  // holds back input there: an assistive technology's press still reaches
  // the controls, and its command would run inside the handler that opened
  // the box (ending the window under it).
  if (IsBlockedByModal(m_window)) return;
  // Dropped with the window; the object lives as long as its window.
  if (m_window) PostToLoop(m_window, [this, id, notifyCode] { SendCommand(id, notifyCode); });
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

void CWnd::OnBroughtForward() {}
bool CWnd::OnSizeParent(QRect&, bool) { return false; }

#include "wnd.moc"
