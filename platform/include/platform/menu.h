#pragma once

// Menus made from menu resources. Every item carries its command id; a choice
// is posted to the owning window as a command, opening a popup asks the owner
// for its command states, and moving over items drives the owner's prompt.

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/cmdtarget.h"
#include "platform/resources.h"

class CWnd;

QMenuBar* BuildMenuBar(const MenuTemplate& menu, CWnd* owner, QWidget* parent);
QMenu* BuildPopupMenu(const MenuItemTemplate& popup, CWnd* owner, QWidget* parent);

// Id of a menu entry: 0 for a separator, ids::kPopupEntry for an entry that
// opens a nested popup, otherwise its command id.
unsigned MenuItemId(const QAction* action);

// Command state of one menu item, by position in its popup.
class CMenuCmdUI : public CCmdUI {
 public:
  CMenuCmdUI(QMenu* menu, int index);

 protected:
  void ApplyEnable(bool on) override;
  void ApplyCheck(int check) override;
  void ApplyText(const QString& text) override;

 private:
  QAction* ItemAction() const;  // null for an entry that opens a nested popup
  QMenu* menu_;
};
