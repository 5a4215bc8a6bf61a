/*
 * Makes a QDialog that holds a client widget under an optional menu bar; every size it is given is
 * a client size, and the window is fixed to that size plus the menu's height, with LayOut placing
 * both parts. Enter, Escape, accept and reject never close the window themselves: each posts a
 * command to the owning CWnd.
 */
#include "platform/dialog_window.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>

#include "platform/ids.h"
#include "platform/wnd.h"

DialogWindow::DialogWindow(CWnd* owner, QWidget* parent) : QDialog(parent), owner_(owner), client_(new QWidget(this)) {}

void DialogWindow::SetMenuBar(QMenuBar* bar) {
  menuBar_ = bar;
  SetClientSize(client_->size());
}

void DialogWindow::SetClientSize(const QSize& size) {
  const int menuHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
  client_->resize(size);
  // Example: a 200x100 client under a 22-pixel menu bar fixes the window at 200x122, and LayOut
  // then puts the client at y 22.
  setFixedSize(size.width(), size.height() + menuHeight);
  LayOut();
}

QRect DialogWindow::WindowRect() const { return {pos(), size()}; }

void DialogWindow::SetWindowRect(const QRect& rect) {
  move(rect.topLeft());
  const int menuHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
  SetClientSize({rect.width(), rect.height() - menuHeight});
}

void DialogWindow::LayOut() {
  const int menuHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
  if (menuBar_) menuBar_->setGeometry(0, 0, width(), menuHeight);
  client_->setGeometry(0, menuHeight, width(), height() - menuHeight);
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOut();
}

// Enter presses the focused push button, else the default one, else sends OK;
// Escape sends Cancel. Commands are posted, so a handler may destroy the window.
void DialogWindow::keyPressEvent(QKeyEvent* event) {
  // Ctrl, Alt or any modifier other than keypad or Shift leaves the key to QDialog.
  if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
    QDialog::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled()) {
        button->click();
      } else {
        unsigned id = ids::kOk;
        for (QPushButton* b : client_->findChildren<QPushButton*>())
          if (b->isDefault()) id = CWnd::ControlId(b);
        owner_->PostCommand(id);
      }
      return;
    }
    case Qt::Key_Escape:
      owner_->PostCommand(ids::kCancel);
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

// QDialog's own closing paths only post commands here, so the owner's command handler decides
// whether the window ends.
void DialogWindow::accept() { owner_->PostCommand(ids::kOk); }
void DialogWindow::reject() { owner_->PostCommand(ids::kCancel); }
