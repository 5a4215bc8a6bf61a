#include "frame/modeless_main.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QTime>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "frame/about_dialog.h"
#include "platform/app.h"
#include "platform/ids.h"
#include "platform/menu.h"
#include "platform/resources.h"
#include "platform/window_frame.h"

namespace {

// Bar styles: child, visible, docked (top with a bottom border, bottom with a top border).
constexpr std::uint32_t kToolBarStyle = barstyle::kAlignTop | barstyle::kBorderBottom;
constexpr std::uint32_t kStatusBarStyle = barstyle::kAlignBottom | barstyle::kBorderTop;
constexpr std::uint32_t kToolTipsFlyByDynamic = barstyle::kTooltips | barstyle::kFlyBy | barstyle::kSizeDynamic;

// How long the first placement waits for the window manager to tell the
// frame it will give the window.
constexpr int kFrameWaitMs = 500;

// Where the window's frame goes in the work area: centred, but never above or
// to the left of it, so that a window larger than the area keeps its title bar
// (and its top-left corner) on screen.
QPoint FramePosition(const QRect& area, const QSize& frame) {
  return {area.left() + std::max(0, (area.width() - frame.width()) / 2),
          area.top() + std::max(0, (area.height() - frame.height()) / 2)};
}

// A window manager that could not tell its frame before the window was shown
// (or not in time) tells it once it has framed the window; from the first
// event that finds a frame, the window is placed once more, by its whole
// frame (where the frame was known from the start, to the same pixel). This
// belongs to the first showing only. Without a window manager there is no
// frame, and the first placement stands, also when a manager starts later and
// frames the window where it is. Once the window has been on the screen and
// goes (to the notification area, iconified), its place is the one the user
// saw, or moved it to: it comes back there, never to a new placement.
class PlaceWhenFramed : public QObject {
  Q_OBJECT

 public:
  PlaceWhenFramed(QWidget* window, std::function<void()> place)
      : QObject(window), window_(window), place_(std::move(place)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        if (const std::optional<QMargins> frame = FrameInDevicePixels(window_, 0); frame && frame->isNull()) {
          Stop();
          return false;
        }
        // The native window exists from now on; its exposure may be the
        // first news of the frame.
        if (QWindow* handle = window_->windowHandle(); handle != nullptr && handle != handle_) {
          handle_ = handle;
          handle->installEventFilter(this);
        }
        [[fallthrough]];
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Expose:
        if (window_->isVisible() && window_->frameGeometry().size() != window_->size()) Placed();
        break;
      case QEvent::Hide:
        Stop();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void Unhook() {
    window_->removeEventFilter(this);
    if (handle_) handle_->removeEventFilter(this);
  }

  void Stop() {
    Unhook();
    deleteLater();
  }

  void Placed() {
    Unhook();
    // Not from inside the window manager's move: from the loop, once.
    QMetaObject::invokeMethod(
        this,
        [this] {
          place_();
          deleteLater();
        },
        Qt::QueuedConnection);
  }

  QWidget* window_;
  QPointer<QWindow> handle_;
  std::function<void()> place_;
};

// The one-second tick only brings a shown window's repaints and panes up to
// date: while the program hides the window (in the notification area) the
// tick stops, so that a program that waits there all day does not wake up
// for nothing. Showing the window again starts it, and the idle pass that
// follows the show sets the clock right at once. Only the program's own hide
// and show count: a window manager's iconify is not told back reliably.
class TickWhileShown : public QObject {
  Q_OBJECT

 public:
  TickWhileShown(QWidget* window, std::function<void(bool)> run) : QObject(window), run_(std::move(run)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (!event->spontaneous() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
      run_(event->type() == QEvent::Show);
    return false;
  }

 private:
  std::function<void(bool)> run_;
};

}  // namespace

// --- the bars -----------------------------------------------------------------

bool CDialogStatusBar::Create(CWnd* parent, const unsigned* indicators, int count) {
  if (!CStatusBar::Create(parent, kStatusBarStyle, ids::kViewStatusBar)) return false;
  SetIndicators(indicators, count);  // a missing pane string only shortens the panes
  // The first pane: its own id, stretch only (with the normal border), no width of its own.
  SetPaneInfo(0, GetItemID(0), panestyle::kStretch, 0);
  // The clock shows hours, minutes and seconds: wider than the "HH:MM "
  // its pane is measured on.
  if (const int clock = CommandToIndex(frameids::kPaneClock); clock >= 0)
    ReservePaneText(clock, QStringLiteral("00:00:00"));
  return true;
}

void CDialogStatusBar::OnIdleUpdateCmdUI(bool disableIfNoHandler) {
  if (IsWindowVisible())
    if (CWnd* parent = GetParent()) OnUpdateCmdUI(parent, disableIfNoHandler);
}

void CDialogToolBar::OnIdleUpdateCmdUI(bool disableIfNoHandler) {
  if (IsWindowVisible())
    if (CWnd* parent = GetParent()) OnUpdateCmdUI(parent, disableIfNoHandler);
}

// --- CModelessMain --------------------------------------------------------------

const MessageMap* CModelessMain::ThisMessageMap() {
  static const MessageMapEntry entries[] = {
      OnCommand<&CModelessMain::OnAbout>(frameids::kAbout),
      OnCommandRange<&CModelessMain::OnBarCheck>(ids::kViewToolbar, ids::kViewStatusBar),
      OnUpdateRange<&CModelessMain::OnUpdateControlBarMenu>(ids::kViewToolbar, ids::kViewStatusBar),
      OnUpdateRange<&CModelessMain::OnUpdateKeyIndicator>(frameids::kPaneCaps, frameids::kPaneScroll),
      OnUpdate<&CModelessMain::OnUpdateTime>(frameids::kPaneClock),
  };
  static const MessageMap map{&CModelessDialog::ThisMessageMap, entries};
  return &map;
}

CModelessMain::CModelessMain() = default;

bool CModelessMain::Create(unsigned templateId, const unsigned* indicators, int indicatorCount, const unsigned* buttons,
                           int buttonCount, unsigned toolbarBitmapId) {
  m_icon = Resources().Icon(templateId);
  m_indicators = indicators;
  m_indicatorCount = indicatorCount;
  m_buttons = buttons;
  m_buttonCount = buttonCount;
  m_toolbarBitmapId = toolbarBitmapId;
  return CDialog::Create(templateId, nullptr);
}

bool CModelessMain::OnInitDialog() {
  CModelessDialog::OnInitDialog();

  CreateStatusBar();
  OnSetMessageString(ids::kIdleMessage);

  CreateToolBar();
  m_toolBar.SetBarStyle(m_toolBar.GetBarStyle() | kToolTipsFlyByDynamic);

  MakeRoomForBars();

  // The desktop's window manager owns the system menu here, so there is none
  // to extend with the About entry; the About command stays on the menu bar
  // and the toolbar.

  if (!m_icon.isNull()) Window()->setWindowIcon(m_icon);
  CentreOnScreen(/*first=*/true);
  new PlaceWhenFramed(Window(), [this] { CentreOnScreen(/*first=*/false); });

  m_timerId = SetTimer(frameids::kTimerId, frameids::kTimerPeriodMs);
  if (m_timerId == 0) AfxMessageBox(QStringLiteral("Не могу создать таймер!"));
  new TickWhileShown(Window(), [this](bool shown) {
    if (m_timerId == 0) return;
    if (shown)
      SetTimer(m_timerId, frameids::kTimerPeriodMs);
    else
      KillTimer(m_timerId);
  });
  return true;
}

bool CModelessMain::CreateStatusBar() { return m_statusBar.Create(this, m_indicators, m_indicatorCount); }

bool CModelessMain::CreateToolBar() {
  if (!m_toolBar.Create(this, kToolBarStyle, ids::kViewToolbar)) return false;
  m_toolBar.LoadBitmap(m_toolbarBitmapId);
  m_toolBar.SetButtons(m_buttons, m_buttonCount);
  return true;
}

// The dialog grows by exactly the space the bars take: every control moves
// down by the toolbar's height, the window by both bars' heights, and its
// width and top-left corner stay.
void CModelessMain::MakeRoomForBars() {
  QWidget* client = ClientArea();
  const QRect start = client->rect();
  const QRect now = RepositionBars(ids::kFirstControlBar, ids::kLastControlBar, /*queryOnly=*/true);
  const QPoint offset(now.left() - start.left(), now.top() - start.top());
  for (QObject* child : client->children())
    if (auto* widget = qobject_cast<QWidget*>(child)) widget->move(widget->pos() + offset);
  QRect window = Window()->WindowRect();
  window.setRight(window.right() + start.width() - now.width());
  window.setBottom(window.bottom() + start.height() - now.height());
  Window()->SetWindowRect(window);
  RepositionBars(ids::kFirstControlBar, ids::kLastControlBar, /*queryOnly=*/false);
}

// The main window has no owner to centre on: it goes into the work area of its
// screen, frame and all once the frame is known. All in the screen's pixels,
// so that each placement from the same work area and frame comes out at the
// same pixel.
void CModelessMain::CentreOnScreen(bool first) {
  QWidget* window = Window();
  const QRect area = WorkAreaInDevicePixels(window);
  if (area.isEmpty()) return;
  const QSize size = SizeInDevicePixels(window);
  std::optional<QMargins> frame = FrameInDevicePixels(window, first ? kFrameWaitMs : 0);
  if (!frame) {
    // The manager tells the frame once it has framed the window, and it is
    // placed again then; but a manager may refuse to move a shown window
    // taller than the screen, so such a one leaves room for a title bar
    // from the start (a style's title bar, at the window's scale: more
    // rather than less).
    frame = QMargins();
    if (size.height() > area.height())
      frame->setTop(qCeil(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) *
                          window->devicePixelRatioF()));
  }
  const QPoint at = FramePosition(area, size.grownBy(*frame));
  MoveClientToDevicePixels(window, at + QPoint(frame->left(), frame->top()));
}

// Each tick first brings any pending repaint of the window to the screen.
void CModelessMain::OnTimer(unsigned) {
  if (QWidget* window = GetSafeHwnd()) QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
}

void CModelessMain::OnClose() {
  if (m_timerId != 0) {
    KillTimer(m_timerId);
    m_timerId = 0;
  }
  CModelessDialog::OnClose();  // a Cancel is queued: it destroys the window
  PostQuitMessage(0);
}

void CModelessMain::OnInitMenuPopup(QMenu* popup, int, bool systemMenu) {
  if (systemMenu || popup == nullptr) return;
  const QList<QAction*> items = popup->actions();
  const int count = static_cast<int>(items.size());
  for (int i = 0; i < count; ++i) {
    const unsigned id = MenuItemId(items[i]);
    if (id == 0) continue;
    CMenuCmdUI ui(popup, i);
    if (id == ids::kPopupEntry) {
      // The entry opens a nested popup: its first item's handler runs, and
      // leaves the entry itself as it is.
      QMenu* nested = items[i]->menu();
      const unsigned first = nested ? MenuItemId(nested->actions().value(0)) : 0;
      if (first == 0 || first == ids::kPopupEntry) continue;
      ui.m_nID = first;
      ui.DoUpdate(this, false);
    } else {
      ui.DoUpdate(this, id < ids::kFirstSystemCommand);
    }
  }
}

void CModelessMain::OnMenuSelect(unsigned id, unsigned flags, QObject*) {
  if (flags == menuflags::kClosed) {
    m_trackedMessageId = ids::kIdleMessage;
    OnSetMessageString(ids::kIdleMessage);
    return;
  }
  constexpr unsigned kNoPrompt =
      menuflags::kSeparator | menuflags::kMenuBreak | menuflags::kMenuBarBreak | menuflags::kPopup;
  if (id == 0 || (flags & kNoPrompt) != 0) {
    m_trackedMessageId = 0;
    return;
  }
  if (id >= ids::kFirstSystemCommand && id < frameids::kSystemCommandEnd)
    id = frameids::kFirstSystemPrompt + (id - ids::kFirstSystemCommand) / 16;
  m_trackedMessageId = id;
}

void CModelessMain::OnEnterIdle(int reason) {
  if (reason == kMenuIdleReason && m_trackedMessageId != m_shownMessageId) OnSetMessageString(m_trackedMessageId);
}

unsigned CModelessMain::OnSetMessageString(unsigned stringId) {
  if (stringId != 0)
    if (const std::optional<QString> text = LoadString(stringId)) m_statusBar.SetWindowText(PromptPart(*text));
  const unsigned old = m_shownMessageId;
  m_shownMessageId = stringId;
  m_trackedMessageId = stringId;
  return old;
}

QString CModelessMain::OnToolTipText(unsigned id) {
  if (id == 0) return {};
  const std::optional<QString> text = LoadString(id);
  return text ? TooltipPart(*text).left(79) : QString();
}

void CModelessMain::OnAbout() {
  CAboutDlg about;
  about.Run(this);  // the main window's own box: minimised and raised with it
}

void CModelessMain::OnBarCheck(unsigned id) {
  CControlBar& bar = id == ids::kViewStatusBar ? static_cast<CControlBar&>(m_statusBar) : m_toolBar;
  if (bar.GetSafeHwnd() == nullptr) return;
  // Hidden, the bar leaves its strip empty: nothing is laid out again.
  bar.ShowWindow(!bar.IsWindowVisible());
}

void CModelessMain::OnUpdateControlBarMenu(CCmdUI* ui) {
  CControlBar& bar = ui->m_nID == ids::kViewStatusBar ? static_cast<CControlBar&>(m_statusBar) : m_toolBar;
  ui->SetCheck(bar.IsWindowVisible() ? 1 : 0);
}

void CModelessMain::OnUpdateKeyIndicator(CCmdUI* ui) {
  const LockKey key = ui->m_nID == frameids::kPaneCaps  ? LockKey::CapsLock
                      : ui->m_nID == frameids::kPaneNum ? LockKey::NumLock
                                                        : LockKey::ScrollLock;
  ui->Enable(m_keyToggles ? m_keyToggles(key) : IsKeyToggled(key));
}

void CModelessMain::OnUpdateTime(CCmdUI* ui) {
  const QTime now = QTime::currentTime();
  char text[16];
  std::snprintf(text, sizeof text, "%02i:%02i:%02i", now.hour(), now.minute(), now.second());
  // Straight into the clock pane, then enabled so that it shows.
  m_statusBar.SetPaneText(m_statusBar.CommandToIndex(frameids::kPaneClock), QString::fromLatin1(text));
  ui->Enable(true);
}

#include "modeless_main.moc"
