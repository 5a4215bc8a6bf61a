#include "platform/menu.h"

#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>

#include "platform/ids.h"
#include "platform/post.h"
#include "platform/wnd.h"

namespace {

constexpr char kIdProperty[] = "hs_command_id";

// Tells the owner when the pointer rests on a separator, which Qt's menus do
// not report.
class SeparatorWatcher : public QObject {
  Q_OBJECT

 public:
  SeparatorWatcher(QMenu* menu, CWnd* owner) : QObject(menu), menu_(menu), owner_(owner) {
    menu->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseMove) {
      const QAction* at = menu_->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      if (at != nullptr && at->isSeparator() && at != lastSeparator_) {
        lastSeparator_ = at;
        owner_->OnMenuSelect(0, menuflags::kSeparator | menuflags::kHilite, menu_);
      } else if (at == nullptr || !at->isSeparator()) {
        lastSeparator_ = nullptr;
      }
    }
    return false;
  }

 private:
  QMenu* menu_;
  CWnd* owner_;
  const QAction* lastSeparator_ = nullptr;
};

// Asks the owner's command-state handlers whether the command may run now.
class ProbeCmdUI : public CCmdUI {
 public:
  explicit ProbeCmdUI(unsigned id) { m_nID = id; }
  bool enabled = true;

 protected:
  void ApplyEnable(bool on) override { enabled = on; }
};

// An item's keys work anywhere in the program's windows (the window's own and
// the others it opens, which are windows of their own), and only while its
// command is enabled: the state is asked at the key press, as a menu asks it
// when it opens. Not while the window is hidden, or behind a modal box. In an
// open popup the item's own shortcut (shown there) answers.
void AddAccelerators(const std::vector<MenuItemTemplate>& items, CWnd* owner, QWidget* window) {
  for (const MenuItemTemplate& item : items) {
    if (!item.popup.empty()) AddAccelerators(item.popup, owner, window);
    if (item.shortcut.isEmpty() || item.separator) continue;
    auto* shortcut = new QShortcut(item.shortcut, window);
    shortcut->setContext(Qt::ApplicationShortcut);
    const unsigned id = item.id;
    QObject::connect(shortcut, &QShortcut::activated, shortcut, [owner, id] {
      ProbeCmdUI probe(id);
      probe.DoUpdate(owner, true);
      if (probe.enabled) owner->PostCommand(id);
    });
  }
}

unsigned SelectFlags(const QAction* action) {
  unsigned flags = menuflags::kHilite;
  if (action->isSeparator()) flags |= menuflags::kSeparator;
  if (action->menu() != nullptr) flags |= menuflags::kPopup;
  return flags;
}

// Hooks a popup to its owner window.
void Connect(QMenu* menu, CWnd* owner) {
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, owner] {
    int index = 0;
    if (QWidget* parent = menu->parentWidget()) index = static_cast<int>(parent->actions().indexOf(menu->menuAction()));
    owner->OnMenuSelect(static_cast<unsigned>(index), menuflags::kPopup | menuflags::kHilite, menu->parentWidget());
    owner->OnInitMenuPopup(menu, index, false);
  });
  // Qt repeats an entry's hover to every menu and bar the popup was opened
  // from; only the one that holds the entry reports it.
  QObject::connect(menu, &QMenu::hovered, menu, [menu, owner](QAction* action) {
    if (!menu->actions().contains(action)) return;
    owner->OnMenuSelect(action->menu() ? 0 : MenuItemId(action), SelectFlags(action), menu);
  });
  QObject::connect(menu, &QMenu::aboutToHide, menu, [owner] {
    // Once no popup is left open, the menu has closed (if the window is still there).
    if (QWidget* window = owner->GetSafeHwnd())
      PostToLoop(window, [owner] {
        if (QApplication::activePopupWidget() == nullptr) owner->OnMenuSelect(0, menuflags::kClosed, nullptr);
      });
  });
  new SeparatorWatcher(menu, owner);
}

void FillMenu(QMenu* menu, const std::vector<MenuItemTemplate>& items, CWnd* owner) {
  for (const MenuItemTemplate& item : items) {
    if (item.separator) {
      menu->addSeparator();
    } else if (!item.popup.empty()) {
      QMenu* nested = menu->addMenu(item.text);
      FillMenu(nested, item.popup, owner);
      Connect(nested, owner);
    } else {
      QAction* action = menu->addAction(item.text);
      action->setProperty(kIdProperty, item.id);
      if (!item.shortcut.isEmpty()) {
        action->setShortcut(item.shortcut);
        action->setShortcutContext(Qt::WidgetShortcut);  // the window's accelerator covers the rest
      }
      const unsigned id = item.id;
      QObject::connect(action, &QAction::triggered, action, [owner, id] { owner->PostCommand(id); });
    }
  }
}

}  // namespace

unsigned MenuItemId(const QAction* action) {
  if (action == nullptr || action->isSeparator()) return 0;
  if (action->menu() != nullptr) return ids::kPopupEntry;
  return action->property(kIdProperty).toUInt();
}

QMenuBar* BuildMenuBar(const MenuTemplate& menu, CWnd* owner, QWidget* parent) {
  auto* bar = new QMenuBar(parent);
  bar->setNativeMenuBar(false);
  for (const MenuItemTemplate& popup : menu.items) {
    QMenu* m = bar->addMenu(popup.text);
    FillMenu(m, popup.popup, owner);
    Connect(m, owner);
  }
  AddAccelerators(menu.items, owner, parent);
  QObject::connect(bar, &QMenuBar::hovered, bar, [bar, owner](QAction* action) {
    const qsizetype index = bar->actions().indexOf(action);
    if (index < 0) return;  // an entry of one of its popups: that popup reports it
    owner->OnMenuSelect(static_cast<unsigned>(index), SelectFlags(action), bar);
  });
  return bar;
}

QMenu* BuildPopupMenu(const MenuItemTemplate& popup, CWnd* owner, QWidget* parent) {
  auto* menu = new QMenu(parent);
  FillMenu(menu, popup.popup, owner);
  Connect(menu, owner);
  return menu;
}

CMenuCmdUI::CMenuCmdUI(QMenu* menu, int index) : menu_(menu) {
  m_nIndex = index;
  m_nID = MenuItemId(menu->actions().value(index));
}

QAction* CMenuCmdUI::ItemAction() const {
  QAction* action = menu_->actions().value(m_nIndex);
  return (action == nullptr || action->menu() != nullptr) ? nullptr : action;
}

void CMenuCmdUI::ApplyEnable(bool on) {
  if (QAction* action = ItemAction()) action->setEnabled(on);
}

void CMenuCmdUI::ApplyCheck(int check) {
  if (QAction* action = ItemAction()) {
    action->setCheckable(true);
    action->setChecked(check != 0);
  }
}

void CMenuCmdUI::ApplyText(const QString& text) {
  if (QAction* action = ItemAction()) action->setText(text);
}

#include "menu.moc"
