/*
 * Builds an icon-only Qt toolbar from a bitmap strip and a list of command ids, and sends each
 * button's click, tooltip, hover prompt and enabled or checked state through the owning window.
 * LoadBitmap must come before SetButtons for buttons to get pictures. SetButtons cuts one image
 * per non-zero id and turns zero ids into separators. Each button gets a ButtonWatcher for its
 * events and an accessible name from ButtonName. OnUpdateCmdUI walks ids_ and actions_ in
 * parallel, which SetButtons fills one entry per id.
 */
#include "platform/toolbar.h"

#include <QAction>
#include <QEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolTip>

#include "control_labels.h"
#include "platform/menu.h"
#include "platform/resources.h"

// Toolbar button's command state: enabled and checked, no text.
class CToolCmdUI : public CCmdUI {
 public:
  explicit CToolCmdUI(QAction* action) : action_(action) {}

 protected:
  void ApplyEnable(bool on) override {
    if (action_->isEnabled() != on) action_->setEnabled(on);
  }
  void ApplyCheck(int check) override {
    // Made checkable on every check update, so a button becomes a toggle only once a handler sets
    // its check state.
    action_->setCheckable(true);
    if (action_->isChecked() != (check != 0)) action_->setChecked(check != 0);
  }

 private:
  QAction* action_;
};

// The toolbar's own part of the protocol: tooltips by request, and the
// status prompt of the button under the pointer (fly-by).
class ButtonWatcher : public QObject {
  Q_OBJECT

 public:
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
        // Text comes only with kTooltips set and an owner; otherwise it stays empty and any
        // tooltip on screen is hidden.
        if ((bar_->GetBarStyle() & barstyle::kTooltips) && owner) text = owner->OnToolTipText(id_);
        const auto* help = static_cast<QHelpEvent*>(event);
        if (text.isEmpty())
          QToolTip::hideText();
        else
          QToolTip::showText(help->globalPos(), text.left(79), static_cast<QWidget*>(watched));
        // Returning true keeps Qt from showing its own tooltip for the event.
        return true;
      }
      case QEvent::Enter:
        // Hovering posts the button's prompt and leaving puts kIdleMessage back; the event still
        // reaches the button, since the filter returns false for it.
        if ((bar_->GetBarStyle() & barstyle::kFlyBy) && owner) owner->OnSetMessageString(id_);
        break;
      case QEvent::Leave:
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
  QWidget* host = Host(parent);
  if (host == nullptr) return false;
  auto* bar = new QToolBar(host);
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(kImageSize);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  AdoptWindow(bar, id);
  return true;
}

bool CToolBar::LoadBitmap(unsigned bitmapId) {
  strip_ = Resources().Bitmap(bitmapId);
  return !strip_.isNull();
}

bool CToolBar::SetButtons(const unsigned* ids, int count) {
  QToolBar* bar = Bar();
  if (bar == nullptr) return false;
  bar->clear();
  // A negative count leaves no buttons.
  ids_.assign(ids, ids + std::max(count, 0));
  actions_.clear();
  int image = 0;
  for (const unsigned id : ids_) {
    if (id == 0) {
      actions_.push_back(bar->addSeparator());
      continue;
    }
    QPixmap picture;
    // The image index counts only non-separator ids: for ids {10, 0, 11}, id 11 takes the second
    // image, at x = kImageSize.width(). With no strip loaded the icon is empty.
    if (!strip_.isNull()) picture = strip_.copy(image * kImageSize.width(), 0, kImageSize.width(), kImageSize.height());
    ++image;
    QAction* action = bar->addAction(QIcon(picture), QString());
    // The action is the connection's context, so the connection ends when bar->clear() on a later
    // SetButtons deletes the action.
    QObject::connect(action, &QAction::triggered, action, [this, id] {
      if (CWnd* owner = GetParent()) owner->PostCommand(id);
    });
    // Parented to the button, so the watcher goes with it.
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
      // Depth-first through submenus; the first item with the id wins.
      if (QAction* found = FindMenuItem(action->menu()->actions(), id)) return found;
    } else if (!action->isSeparator() && MenuItemId(action) == id) {
      return action;
    }
  }
  return nullptr;
}

}  // namespace

QString CToolBar::ButtonName(unsigned id) const {
  // Only a string containing a newline is looked at for a tooltip part.
  if (const std::optional<QString> text = LoadString(id); text && text->contains(u'\n'))
    if (QString tip = TooltipPart(*text); !tip.isEmpty()) return tip;
  // No tooltip: the command's item on the owner's menu bar.
  const CWnd* owner = GetParent();
  QWidget* window = owner ? owner->GetSafeHwnd() : nullptr;
  if (window != nullptr)
    for (const QMenuBar* menuBar : window->findChildren<QMenuBar*>())
      if (const QAction* item = FindMenuItem(menuBar->actions(), id)) return WithoutMnemonic(item->text());
  return {};
}

unsigned CToolBar::GetItemID(int index) const { return (index >= 0 && index < GetCount()) ? ids_[index] : 0; }

QAction* CToolBar::ButtonAction(int index) const {
  // Can return null for a deleted action; OnUpdateCmdUI skips such entries.
  return (index >= 0 && index < GetCount()) ? actions_[index].data() : nullptr;
}

QWidget* CToolBar::ButtonWidget(int index) const {
  QAction* action = ButtonAction(index);
  return (action && Bar()) ? Bar()->widgetForAction(action) : nullptr;
}

void CToolBar::OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) {
  for (int i = 0; i < GetCount(); ++i) {
    QAction* action = actions_[i];
    // Separators (id 0) carry no command state.
    if (ids_[i] == 0 || action == nullptr) continue;
    CToolCmdUI ui(action);
    ui.m_nID = ids_[i];
    ui.m_nIndex = i;
    // disableIfNoHandler is passed through, so a button with no handler can be disabled, unlike a
    // status pane.
    ui.DoUpdate(target, disableIfNoHandler);
  }
}

#include "toolbar.moc"
