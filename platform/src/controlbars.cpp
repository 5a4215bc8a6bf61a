/*
 * Builds status bars and toolbars on Qt widgets and runs their command-update protocol. A status
 * bar keeps one Pane per indicator: SetIndicators fills the panes from string resources, Rebuild
 * lays their labels out in the QStatusBar, and Show puts one pane's text on its label. A toolbar
 * cuts its button images from one bitmap strip, so LoadBitmap has to come before SetButtons. Each
 * button posts its id to the parent window, and a ButtonWatcher passes tooltip and status-prompt
 * requests to that parent. OnUpdateCmdUI on either bar points a CCmdUI subclass at each item in
 * turn and lets the target update it.
 */
#include "platform/controlbars.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <set>

#include "control_labels.h"
#include "pane_accessible.h"
#include "platform/dialog.h"
#include "platform/ids.h"
#include "platform/menu.h"
#include "platform/resources.h"

namespace {

// These are control ids whose Create is made to fail; the set is a function-local static, so it
// exists on first use from any caller.
std::set<unsigned>& FailingBars() {
  static std::set<unsigned> failing;
  return failing;
}

// Where a bar's window goes: the client area of a dialog, or the parent's window.
QWidget* BarParent(CWnd* parent) {
  if (auto* dialog = dynamic_cast<CDialog*>(parent)) return dialog->ClientArea();
  return parent ? parent->GetSafeHwnd() : nullptr;
}

constexpr int kPaneMargin = 2;  // outside a pane's border, between neighbouring panes

}  // namespace

// --- CControlBar ------------------------------------------------------------

void CControlBar::FailCreationForTesting(unsigned controlId, bool fail) {
  if (fail)
    FailingBars().insert(controlId);
  else
    FailingBars().erase(controlId);
}

bool CControlBar::CreationFails(unsigned controlId) { return FailingBars().count(controlId) != 0; }

// The height is zero while the bar has no window or is hidden, so such a bar takes no room.
int CControlBar::BarHeight() const {
  QWidget* bar = GetSafeHwnd();
  return (bar && !bar->isHidden()) ? bar->sizeHint().height() : 0;
}

// --- CStatusBar -------------------------------------------------------------

// Status pane's command state: enabling shows the pane's text, text goes to the pane.
class CStatusCmdUI : public CCmdUI {
 public:
  explicit CStatusCmdUI(CStatusBar* bar) : bar_(bar) {}

 protected:
  // A disabled pane is not greyed: Show gives it an empty text and keeps the stored text for when
  // it is enabled again.
  void ApplyEnable(bool on) override {
    const std::uint32_t style = bar_->GetPaneStyle(m_nIndex);
    bar_->SetPaneStyle(m_nIndex, on ? style & ~panestyle::kDisabled : style | panestyle::kDisabled);
  }
  void ApplyCheck(int check) override {
    const std::uint32_t style = bar_->GetPaneStyle(m_nIndex);
    // Both this and ApplyEnable go through SetPaneStyle, which only refreshes the text unless the
    // stretch or no-borders bit changes.
    bar_->SetPaneStyle(m_nIndex, check ? style | panestyle::kPopOut : style & ~panestyle::kPopOut);
  }
  void ApplyText(const QString& text) override { bar_->SetPaneText(m_nIndex, text); }

 private:
  CStatusBar* bar_;
};

QStatusBar* CStatusBar::Bar() const { return static_cast<QStatusBar*>(GetSafeHwnd()); }

bool CStatusBar::Create(CWnd* parent, std::uint32_t style, unsigned id) {
  m_dwStyle = style;
  QWidget* host = BarParent(parent);
  // On failure m_dwStyle is already set, but the object stays without a window.
  if (host == nullptr || CreationFails(id)) return false;
  auto* bar = new QStatusBar(host);
  bar->setSizeGripEnabled(false);
  bar->setFont(QApplication::font());
  SetControlId(bar, id);
  Attach(bar);
  bar->show();
  return true;
}

bool CStatusBar::SetIndicators(const unsigned* ids, int count) {
  // A negative count gives no panes; every pane starts from a default Pane, its label included.
  panes_.assign(static_cast<std::size_t>(std::max(count, 0)), Pane{});
  bool ok = true;
  const QFontMetrics metrics(Bar() ? Bar()->font() : QApplication::font());
  for (int i = 0; i < count && ok; ++i) {
    Pane& pane = panes_[i];
    pane.id = ids[i];
    if (pane.id != 0) {
      const std::optional<QString> text = LoadString(pane.id);
      if (!text) {
        ok = false;  // this pane keeps its id; the rest stay empty
        break;
      }
      pane.text = *text;
      // The width is the text's pixel advance in the bar's font, or in the application font before
      // Create.
      pane.width = metrics.horizontalAdvance(*text);
    } else {
      const QScreen* screen = QApplication::primaryScreen();
      // An id of 0 marks the message pane that SetWindowText finds. It is a quarter of the primary
      // screen wide, and when it comes first it stretches and has no border.
      pane.width = screen ? screen->geometry().width() / 4 : 0;
      if (i == 0) pane.style = panestyle::kStretch | panestyle::kNoBorders;
    }
  }
  // Rebuild also runs after a failed load, so the panes left empty get labels too.
  Rebuild();
  return ok;
}

void CStatusBar::Rebuild() {
  QStatusBar* bar = Bar();
  if (bar == nullptr) return;
  for (Pane& pane : panes_) {
    // Each label is made once and then reused; an existing label is taken out of the bar so the
    // next loop can add all labels back in pane order.
    if (pane.label == nullptr) {
      pane.label = new QLabel(bar);
      pane.label->setTextFormat(Qt::PlainText);
      ReadAsStatusPane(pane.label);
    } else {
      bar->removeWidget(pane.label);
    }
  }
  for (int i = 0; i < GetCount(); ++i) {
    Pane& pane = panes_[i];
    // What the pane shows, said for a screen reader (its text is the value).
    pane.label->setAccessibleName(Resources().AccessibleName(pane.id).value_or(QString()));
    const bool stretch = pane.style & panestyle::kStretch;
    pane.label->setFrameStyle((pane.style & panestyle::kNoBorders) ? QFrame::NoFrame : QFrame::Panel | QFrame::Sunken);
    // The bar's own border and gap around the text: a margin outside the
    // frame, the frame, and half an average character between the frame and
    // the text on each side, which also leaves room for glyphs drawn a little
    // wider at fractional scales. The gap is the text's indent from the left
    // (a label would otherwise take half an "x" there, out of this room).
    const int gap = (pane.label->fontMetrics().averageCharWidth() + 1) / 2;
    // For example, an average character width of 7 gives a gap of (7+1)/2 = 4, and with frameWidth
    // 1 the frame adds 2*(1+2+4) = 14 pixels to the text.
    const int frame = 2 * (pane.label->frameWidth() + kPaneMargin + gap);
    pane.label->setIndent(gap);
    pane.label->setContentsMargins(kPaneMargin, 0, kPaneMargin, 0);
    // The text room is the larger of the set width and the reserved widest text, so later texts up
    // to that width fit without a relayout.
    const int text = std::max(pane.width, pane.label->fontMetrics().horizontalAdvance(pane.reserved));
    // A stretching pane may grow past its minimum and gets stretch factor 1; every other pane has
    // a fixed width.
    if (stretch) {
      pane.label->setMinimumWidth(text + frame);
      pane.label->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
      pane.label->setFixedWidth(text + frame);
    }
    bar->addWidget(pane.label, stretch ? 1 : 0);
    pane.label->show();
    // This puts the pane's current text, or none while disabled, on the label that was just
    // placed.
    Show(i);
  }
}

void CStatusBar::Show(int index) {
  Pane& pane = panes_[index];
  if (pane.label == nullptr) return;
  // Comparing before setting leaves an unchanged label alone; callers check the index before
  // calling.
  const QString shown = (pane.style & panestyle::kDisabled) ? QString() : pane.text;
  if (pane.label->text() != shown) pane.label->setText(shown);
}

unsigned CStatusBar::GetItemID(int index) const {
  return (index >= 0 && index < GetCount()) ? panes_[index].id : 0;
}

int CStatusBar::CommandToIndex(unsigned id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (panes_[i].id == id) return i;
  return -1;
}

void CStatusBar::GetPaneInfo(int index, unsigned& id, std::uint32_t& style, int& width) const {
  if (index < 0 || index >= GetCount()) return;
  id = panes_[index].id;
  style = panes_[index].style;
  width = panes_[index].width;
}

void CStatusBar::SetPaneInfo(int index, unsigned id, std::uint32_t style, int width) {
  if (index < 0 || index >= GetCount()) return;
  Pane& pane = panes_[index];
  // Only the stretch or no-borders bits, or the width, change the layout. Toggling kDisabled
  // alone, for example, only calls Show.
  const bool layoutChanged = ((pane.style ^ style) & (panestyle::kStretch | panestyle::kNoBorders)) || pane.width != width;
  pane.id = id;
  pane.style = style;
  pane.width = width;
  if (layoutChanged)
    Rebuild();
  else
    Show(index);
}

std::uint32_t CStatusBar::GetPaneStyle(int index) const {
  return (index >= 0 && index < GetCount()) ? panes_[index].style : 0;
}

void CStatusBar::SetPaneStyle(int index, std::uint32_t style) {
  // An equal style returns at once, so a handler that repeats the same state on every update pass
  // does no work.
  if (index < 0 || index >= GetCount() || panes_[index].style == style) return;
  SetPaneInfo(index, panes_[index].id, style, panes_[index].width);
}

void CStatusBar::ReservePaneText(int index, const QString& widest) {
  if (index < 0 || index >= GetCount() || panes_[index].reserved == widest) return;
  panes_[index].reserved = widest;
  Rebuild();
}

QString CStatusBar::GetPaneText(int index) const {
  return (index >= 0 && index < GetCount()) ? panes_[index].text : QString();
}

bool CStatusBar::SetPaneText(int index, const QString& text) {
  if (index < 0 || index >= GetCount()) return false;
  if (panes_[index].text == text) return true;
  panes_[index].text = text;
  Show(index);
  return true;
}

QString CStatusBar::ShownPaneText(int index) const {
  // This returns what the label shows, which is empty while the pane is disabled, unlike
  // GetPaneText.
  return (index >= 0 && index < GetCount() && panes_[index].label) ? panes_[index].label->text() : QString();
}

void CStatusBar::SetWindowText(const QString& text) {
  // The message pane is the pane with id 0; if there is none, the text is dropped.
  const int index = CommandToIndex(0);
  if (index >= 0) SetPaneText(index, text);
}

void CStatusBar::OnUpdateCmdUI(CCmdTarget* target, bool) {
  // A pane is never disabled for want of a handler: it keeps its state.
  CStatusCmdUI ui(this);
  for (int i = 0; i < GetCount(); ++i) {
    // Id-0 panes, the message pane among them, are never updated by command.
    if (panes_[i].id == 0) continue;
    ui.m_nID = panes_[i].id;
    ui.m_nIndex = i;
    // The bar's own tables first (it has no entries for panes), then the target's.
    if (!OnCmdMsg(ui.m_nID, Code::Update, &ui)) ui.DoUpdate(target, false);
  }
}

// --- CToolBar ---------------------------------------------------------------

// Toolbar button's command state: enabled and checked, no text.
class CToolCmdUI : public CCmdUI {
 public:
  explicit CToolCmdUI(QAction* action) : action_(action) {}

 protected:
  void ApplyEnable(bool on) override {
    // The state is set only on change, so repeated update passes do not emit changed signals.
    if (action_->isEnabled() != on) action_->setEnabled(on);
  }
  void ApplyCheck(int check) override {
    // The action is made checkable first, since Qt only checks checkable actions.
    action_->setCheckable(true);
    if (action_->isChecked() != (check != 0)) action_->setChecked(check != 0);
  }

 private:
  QAction* action_;
};

// The toolbar's own part of the protocol: tooltips by request, and the
// status prompt of the button under the pointer (fly-by).
class ButtonWatcher : public QObject {
 public:
  // The watcher is a child of the button and is deleted with it. It returns false for every event
  // except tooltips, so the button still gets them.
  ButtonWatcher(CToolBar* bar, QWidget* button, unsigned id) : QObject(button), bar_(bar), id_(id) {
    button->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    CWnd* owner = bar_->GetParent();
    switch (event->type()) {
      case QEvent::ToolTip: {
        // Only the owner's answer is shown; Qt would fall back to the button's text.
        QString text;
        if ((bar_->GetBarStyle() & barstyle::kTooltips) && owner) text = owner->OnToolTipText(id_);
        const auto* help = static_cast<QHelpEvent*>(event);
        if (text.isEmpty())
          QToolTip::hideText();
        else
          QToolTip::showText(help->globalPos(), text.left(79), static_cast<QWidget*>(watched));
        // The tooltip event is consumed even when there is no text, so Qt never shows one of its
        // own.
        return true;
      }
      case QEvent::Enter:
        if ((bar_->GetBarStyle() & barstyle::kFlyBy) && owner) owner->OnSetMessageString(id_);
        break;
      case QEvent::Leave:
        // Leaving the button restores the idle prompt through ids::kIdleMessage.
        if ((bar_->GetBarStyle() & barstyle::kFlyBy) && owner) owner->OnPopMessageString(ids::kIdleMessage);
        break;
      default:
        break;
    }
    return false;
  }

 private:
  CToolBar* bar_;
  unsigned id_;
};

QToolBar* CToolBar::Bar() const { return static_cast<QToolBar*>(GetSafeHwnd()); }

bool CToolBar::Create(CWnd* parent, std::uint32_t style, unsigned id) {
  m_dwStyle = style;
  QWidget* host = BarParent(parent);
  if (host == nullptr || CreationFails(id)) return false;
  auto* bar = new QToolBar(host);
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(kImageSize);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  bar->setFont(QApplication::font());
  SetControlId(bar, id);
  Attach(bar);
  bar->show();
  return true;
}

bool CToolBar::LoadBitmap(unsigned bitmapId) {
  // The strip holds the images side by side, each kImageSize wide, in button order; a null result
  // reports failure.
  strip_ = Resources().Bitmap(bitmapId);
  return !strip_.isNull();
}

bool CToolBar::SetButtons(const unsigned* ids, int count) {
  QToolBar* bar = Bar();
  if (bar == nullptr) return false;
  // Both lists are rebuilt with one entry per id, separators included, so ids_[i] and actions_[i]
  // stay aligned.
  bar->clear();
  ids_.assign(ids, ids + std::max(count, 0));
  actions_.clear();
  int image = 0;
  for (const unsigned id : ids_) {
    if (id == 0) {
      actions_.push_back(bar->addSeparator());
      continue;
    }
    QPixmap picture;
    // Separators take no image: with ids {10, 0, 11}, button 11 takes the second image, at x =
    // kImageSize.width(). Without a strip the buttons get empty icons.
    if (!strip_.isNull()) picture = strip_.copy(image * kImageSize.width(), 0, kImageSize.width(), kImageSize.height());
    ++image;
    QAction* action = bar->addAction(QIcon(picture), QString());
    // The parent is looked up at click time; the action is the connection's context, so the
    // connection ends with the action.
    QObject::connect(action, &QAction::triggered, action, [this, id] {
      if (CWnd* owner = GetParent()) owner->PostCommand(id);
    });
    new ButtonWatcher(this, bar->widgetForAction(action), id);
    if (QWidget* button = bar->widgetForAction(action)) button->setAccessibleName(ButtonName(id));
    actions_.push_back(action);
  }
  return true;
}

namespace {

QAction* FindMenuItem(const QList<QAction*>& actions, unsigned id) {
  for (QAction* action : actions) {
    if (action->menu() != nullptr) {
      if (QAction* found = FindMenuItem(action->menu()->actions(), id)) return found;
    } else if (!action->isSeparator() && MenuItemId(action) == id) {
      return action;
    }
  }
  return nullptr;
}

}  // namespace

QString CToolBar::ButtonName(unsigned id) const {
  // The tooltip part is used only when the string has a newline and that part is non-empty.
  if (const std::optional<QString> text = LoadString(id); text && text->contains(u'\n'))
    if (const QString tip = TooltipPart(*text); !tip.isEmpty()) return tip;
  // No tooltip: the command's item on the owner's menu bar.
  const CWnd* owner = GetParent();
  QWidget* window = owner ? owner->GetSafeHwnd() : nullptr;
  if (window != nullptr)
    for (const QMenuBar* menuBar : window->findChildren<QMenuBar*>())
      if (const QAction* item = FindMenuItem(menuBar->actions(), id)) return WithoutMnemonic(item->text());
  return {};
}

unsigned CToolBar::GetItemID(int index) const {
  return (index >= 0 && index < GetCount()) ? ids_[index] : 0;
}

QAction* CToolBar::ButtonAction(int index) const {
  return (index >= 0 && index < GetCount()) ? actions_[index].data() : nullptr;
}

QWidget* CToolBar::ButtonWidget(int index) const {
  QAction* action = ButtonAction(index);
  return (action && Bar()) ? Bar()->widgetForAction(action) : nullptr;
}

void CToolBar::OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) {
  for (int i = 0; i < GetCount(); ++i) {
    QAction* action = actions_[i];
    // Separators, and entries whose action is gone, are skipped.
    if (ids_[i] == 0 || action == nullptr) continue;
    CToolCmdUI ui(action);
    ui.m_nID = ids_[i];
    ui.m_nIndex = i;
    // Unlike status panes, buttons can be disabled here when no command handler exists.
    ui.DoUpdate(target, disableIfNoHandler);
  }
}
