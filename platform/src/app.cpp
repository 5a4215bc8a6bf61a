#include "platform/app.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include "platform/activation.h"
#include "platform/ids.h"
#include "platform/keyboard.h"
#include "platform/message_icons.h"
#include "platform/messagebox.h"
#include "platform/resources.h"
#include "platform/window_state.h"
#include "platform/wnd.h"
#include "window_timer.h"

// Watches every event the application dispatches and notes the ones that count
// for idle processing; runs the pass when the loop is about to wait.
class IdleWatcher : public QObject {
  Q_OBJECT

 public:
  explicit IdleWatcher(CWinApp* app) : app_(app) {
    qApp->installEventFilter(this);
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
      connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { app_->AboutToBlock(); });
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (Counts(receiver, event)) app_->m_idlePending = true;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
      NoteKeyEventModifiers(static_cast<QKeyEvent*>(event)->nativeModifiers());
    if (event->type() == QEvent::KeyPress) {
      // Each key press once: Qt hands an ignored key on to the parents of the
      // widget it was typed in, as the same event.
      auto* widget = qobject_cast<QWidget*>(receiver);
      const bool handedOn = event == lastKey_ && widget && lastKeyReceiver_ && widget != lastKeyReceiver_ &&
                            widget->isAncestorOf(lastKeyReceiver_);
      lastKey_ = event;
      lastKeyReceiver_ = widget;
      if (!handedOn) return PreTranslate(receiver, static_cast<QKeyEvent*>(event));
    }
    return false;
  }

 private:
  bool Counts(QObject* receiver, QEvent* event) {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::Wheel:
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
      case QEvent::WindowStateChange:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Close:
        return true;
      case QEvent::MouseMove:
      case QEvent::NonClientAreaMouseMove: {
        // A move to the same place as the last one does not count.
        const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
        QPointF& last = event->type() == QEvent::MouseMove ? lastMove_ : lastNonClientMove_;
        const bool moved = at != last;
        last = at;
        return moved;
      }
      case QEvent::Timer:
        return qobject_cast<WindowTimer*>(receiver) != nullptr;  // not the caret or other internal timers
      case QEvent::MetaCall: {
        // A posted call: to a window (a command) or to the application.
        if (receiver == QCoreApplication::instance()) return true;
        auto* widget = qobject_cast<QWidget*>(receiver);
        return widget != nullptr && CWnd::FromWidget(widget) != nullptr;
      }
      default:
        return false;
    }
  }

  // A key goes first to the window object of the top-level window it is
  // typed in; F1 with no Shift, Ctrl or Alt then asks for help.
  static bool PreTranslate(QObject* receiver, QKeyEvent* key) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    // While the menu bar has the keys, they drive the menus (Escape leaves
    // them, Enter opens one), as in the original's menu loop.
    if (qobject_cast<QMenuBar*>(widget) != nullptr) return false;
    CWnd* wnd = widget ? CWnd::FromWidget(widget->window()) : nullptr;
    if (wnd == nullptr) return false;
    if (wnd->PreTranslateMessage(key)) return true;
    constexpr auto kChordModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (key->key() == Qt::Key_F1 && !(key->modifiers() & kChordModifiers)) {
      wnd->PostCommand(ids::kHelp);
      return true;
    }
    return false;
  }

  CWinApp* app_;
  const QEvent* lastKey_ = nullptr;
  QPointer<QWidget> lastKeyReceiver_;
  QPointF lastMove_{-1, -1};
  QPointF lastNonClientMove_{-1, -1};
};

CWinApp::CWinApp() {
  SetApplication(this);
  UseSharpMessageIcons();  // where Qt's application is there already (tests)
}

CWinApp::~CWinApp() {
  delete m_watcher;
  SetMainWnd(nullptr);
  if (Application() == this) SetApplication(nullptr);
}

void CWinApp::SetMainWnd(CWnd* wnd) {
  if (m_pMainWnd == wnd) return;
  if (m_pMainWnd != nullptr) m_pMainWnd->WhenGone({});
  m_pMainWnd = wnd;
  if (wnd != nullptr)
    wnd->WhenGone([this] {
      // The main window is gone: the message loop ends.
      m_pMainWnd = nullptr;
      PostQuitMessage(0);
    });
}

// Only the application object names itself the application.
CWinApp* CWinApp::Get() { return static_cast<CWinApp*>(Application()); }

const MessageMap* CWinApp::ThisMessageMap() {
  static const MessageMapEntry entries[] = {
      OnCommand<&CWinApp::OnAppExit>(ids::kAppExit),
      OnCommand<&CWinApp::OnHelp>(ids::kHelp),
  };
  static const MessageMap map{&CCmdTarget::ThisMessageMap, entries};
  return &map;
}

bool CWinApp::InitInstance() { return true; }

void CWinApp::AttachToEventLoop() {
  if (m_watcher == nullptr) m_watcher = new IdleWatcher(this);
}

int CWinApp::Run() {
  AttachToEventLoop();
  return QApplication::exec();
}

void CWinApp::ExitInstance() {
  if (m_pMainWnd != nullptr) m_pMainWnd->DestroyWindow();
  SetMainWnd(nullptr);
}

void CWinApp::AboutToBlock() {
  if (QThread::currentThread()->loopLevel() > 1) return;  // a modal box runs its own loop
  QWidget* popup = QApplication::activePopupWidget();
  if (popup != nullptr) {
    // The menu loop goes idle: the window that owns the menu updates its prompt.
    for (QWidget* w = popup; w != nullptr; w = w->parentWidget())
      if (CWnd* owner = CWnd::FromWidget(w->window())) {
        owner->OnEnterIdle(CWnd::kMenuIdleReason);
        break;
      }
    return;
  }
  // A box over another window of the program (the fill dialog over the
  // table) does not stop the main window's passes, its clock.
  if (!m_idlePending) return;
  if (QApplication::activeModalWidget() != nullptr &&
      (m_pMainWnd == nullptr || IsBlockedByModal(m_pMainWnd->GetSafeHwnd())))
    return;
  m_idlePending = false;
  OnIdle(0);
}

bool CWinApp::OnIdle(long) {
  ++m_idlePasses;
  if (m_pMainWnd == nullptr || !m_pMainWnd->IsWindowVisible()) return false;
  QWidget* main = m_pMainWnd->GetSafeHwnd();
  // The main window, then every descendant window that has an object.
  m_pMainWnd->OnIdleUpdateCmdUI(true);
  const QList<QWidget*> descendants = main->findChildren<QWidget*>();
  for (QWidget* child : descendants)
    if (CWnd* wnd = CWnd::FromWidget(child)) wnd->OnIdleUpdateCmdUI(true);
  return false;
}

void CWinApp::DetachFromEventLoop() {
  delete m_watcher;
  m_watcher = nullptr;
}

void CWinApp::BringMainWindowForward(const QString& token) {
  // After any change of the window under way (hiding to the notification
  // area), never in the middle of it.
  RunWhenWindowSettled([this, token] {
    if (m_pMainWnd == nullptr) return;
    QPointer<QWidget> window = m_pMainWnd->GetSafeHwnd();
    if (window == nullptr) return;
    const WindowChangeScope changing;
    // A box of its own that the window waits on comes to the front after it
    // and takes the keys: the window first, then the box, each once the
    // window system has carried out the step before. The token goes with the
    // last activation, the one that is to take the focus.
    // A box over another window of the program is that window's.
    QPointer<QWidget> box = QApplication::activeModalWidget();
    if (box == window || !IsBlockedByModal(window)) box = nullptr;
    if (!box) HandOverActivationToken(window, token);
    ShowWindowAndWait(window, ShowCmd::Restore);
    if (window && m_pMainWnd) m_pMainWnd->OnBroughtForward();
    if (box && window) {
      HandOverActivationToken(box, token);
      ShowWindowAndWait(box, ShowCmd::Restore);
    }
    if (QWidget* focus = box ? box.data() : window.data()) ConcludeActivation(focus, token);
  });
}

void CWinApp::OnAppExit() {
  if (m_pMainWnd != nullptr) m_pMainWnd->OnClose();
}

QString CWinApp::HelpFilePath() const {
  // The program's own path with its extension replaced by ".HLP".
  const QFileInfo program(QCoreApplication::applicationFilePath());
  return program.dir().filePath(program.completeBaseName() + QStringLiteral(".HLP"));
}

void CWinApp::OnHelp() {
  const QString path = HelpFilePath();
  // The file is handed to the desktop's viewer as a file, never to a shell.
  if (QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return;
  AfxMessageBox(QStringLiteral("Не удалось открыть файл справки %1.").arg(path));
}

int AfxMessageBox(const QString& text) {
  QWidget* parent = nullptr;
  if (CWinApp* app = CWinApp::Get(); app && app->MainWnd() && app->MainWnd()->IsWindowVisible())
    parent = app->MainWnd()->GetSafeHwnd();
  return ShowMessageBox({parent, text, ApplicationTitle(), MessageBoxKind::Application});
}

int RunApplication(int argc, char** argv) {
  RememberLauncherToken();  // before Qt takes it from the environment
  QApplication application(argc, argv);
  UseSharpMessageIcons();  // the application object was made before Qt's
  CWinApp* app = CWinApp::Get();
  if (app == nullptr) return 0;
  const int code = app->InitInstance() ? app->Run() : 0;
  app->ExitInstance();
  app->DetachFromEventLoop();
  return code;
}

#include "app.moc"
