#include "platform/dialog_controls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

#include "control_labels.h"
#include "platform/cmdtarget.h"
#include "platform/wnd.h"

namespace {

// An edit without automatic horizontal scrolling takes no more text than fits
// its visible width, as the original did.
class VisibleWidthValidator : public QValidator {
  Q_OBJECT

 public:
  explicit VisibleWidthValidator(QLineEdit* edit) : QValidator(edit), edit_(edit) {}
  State validate(QString& input, int&) const override {
    const QMargins margins = edit_->textMargins();
    const int room = edit_->contentsRect().width() - margins.left() - margins.right() - 4;
    return edit_->fontMetrics().horizontalAdvance(input) <= room ? Acceptable : Invalid;
  }

 private:
  QLineEdit* edit_;
};

// An edit that tells its dialog when it loses the focus, once it has taken
// the loss itself (it drops its selection then, so that a failed read can
// select the whole text again). A menu, the edit's own context menu or a
// dropped list opening, or the menu bar taking the keys, is no lost focus: on
// the desktop the program came from they leave the focus and the selection
// where they are.
class DialogEdit : public QLineEdit {
  Q_OBJECT

 public:
  DialogEdit(const QString& text, QWidget* parent, const ControlNotify& notify, unsigned id)
      : QLineEdit(text, parent), notify_(notify), id_(id) {}

 protected:
  void focusOutEvent(QFocusEvent* event) override {
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::MenuBarFocusReason) {
      QFocusEvent asPopup(QEvent::FocusOut, Qt::PopupFocusReason);  // the edit keeps its selection for a popup
      QLineEdit::focusOutEvent(&asPopup);
      return;
    }
    QLineEdit::focusOutEvent(event);
    if (reason == Qt::PopupFocusReason) return;
    notify_(this, id_, notify::kKillFocus);
  }

 private:
  ControlNotify notify_;
  unsigned id_;
};

// A control clicked while an edit holds text that is no number: the click
// moves the focus, the edit's read fails and takes the focus back behind its
// message box. As on the desktop the program came from, that press does
// nothing more (no list drops down, no button is clicked).
bool PressLostItsFocus(const QWidget* control) {
  return (control->focusPolicy() & Qt::ClickFocus) && control->window()->focusWidget() != control;
}

class DialogPushButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (!PressLostItsFocus(this)) QPushButton::mousePressEvent(event);
  }
};

// A drop-down list. On the desktop the program came from the wheel goes to
// the focused control, so a list turns with the wheel only while it has the
// focus; over an unfocused list the wheel does nothing (an edit's text is
// read when the focus leaves it, and a unit change converts that value).
class DialogComboBox : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (!PressLostItsFocus(this)) QComboBox::mousePressEvent(event);
  }
  void wheelEvent(QWheelEvent* event) override {
    if (hasFocus())
      QComboBox::wheelEvent(event);
    else
      event->ignore();
  }
};

// An auto radio button. However it gets checked (a click, an arrow key in its
// group, an accessibility tool's toggle), the dialog hears one click from it,
// as from the original's buttons; the program's own changes, made with the
// button's signals blocked, tell nothing.
class DialogRadioButton : public QRadioButton {
  Q_OBJECT

 public:
  DialogRadioButton(const QString& text, QWidget* parent, const ControlNotify& notify, unsigned id)
      : QRadioButton(text, parent), notify_(notify), id_(id) {
    connect(this, &QAbstractButton::clicked, this, [this] { notify_(this, id_, notify::kClicked); });
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
      if (checked && !inClick_) notify_(this, id_, notify::kClicked);  // a click reports itself
    });
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (!PressLostItsFocus(this)) QRadioButton::mousePressEvent(event);
  }
  void nextCheckState() override {  // runs only inside a click
    inClick_ = true;
    QRadioButton::nextCheckState();
    inClick_ = false;
  }

 private:
  ControlNotify notify_;
  unsigned id_;
  bool inClick_ = false;
};

// Tab reaches a radio group at its checked button (at every button while none
// is checked); the arrow keys move within the group.
void KeepTabStopOnChecked(QButtonGroup* group) {
  const QAbstractButton* checked = group->checkedButton();
  for (QAbstractButton* button : group->buttons()) {
    const bool stop = checked == nullptr || button == checked;
    const int policy = stop ? button->focusPolicy() | Qt::TabFocus : button->focusPolicy() & ~Qt::TabFocus;
    button->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy));
  }
}

// One control of the template as its widget, and the rectangle it takes.
QWidget* MakeControl(const ControlTemplate& control, unsigned id, QWidget* client, QButtonGroup*& radioGroup,
                     QRect& rect, const ControlNotify& notify) {
  switch (control.kind) {
    case ControlKind::Static: {
      auto* label = new QLabel(control.text, client);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::Icon: {
      auto* label = new QLabel(client);
      const QIcon icon = Resources().Icon(control.iconId);
      label->setPixmap(icon.pixmap(32, 32));
      rect.setSize({32, 32});
      return label;
    }
    case ControlKind::GroupBox: {
      auto* box = new QGroupBox(control.text, client);
      // Like the original, a group box is only a picture: clicks go through
      // it (unless it holds controls: AdoptIntoGroupBoxes).
      box->setAttribute(Qt::WA_TransparentForMouseEvents);
      box->setFocusPolicy(Qt::NoFocus);
      return box;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      auto* button = new DialogPushButton(control.text, client);
      button->setAutoDefault(false);
      button->setDefault(control.kind == ControlKind::DefPushButton);
      if (control.style & ctlstyle::kLeftText) button->setStyleSheet(QStringLiteral("text-align: left;"));
      QObject::connect(button, &QPushButton::clicked, button,
                       [button, id, notify] { notify(button, id, notify::kClicked); });
      return button;
    }
    case ControlKind::AutoRadioButton: {
      auto* radio = new DialogRadioButton(control.text, client, notify, id);
      if (radioGroup == nullptr) {
        // One checked button at most: checking one clears the rest.
        radioGroup = new QButtonGroup(client);
        QObject::connect(radioGroup, &QButtonGroup::buttonToggled, radioGroup,
                         [group = radioGroup] { KeepTabStopOnChecked(group); });
      }
      radioGroup->addButton(radio);
      return radio;
    }
    case ControlKind::Edit: {
      auto* edit = new DialogEdit(control.text, client, notify, id);
      SetEditReadOnly(edit, control.style & ctlstyle::kReadOnly);
      edit->setFrame(control.style & ctlstyle::kBorder);
      if (!(control.style & ctlstyle::kAutoHScroll)) edit->setValidator(new VisibleWidthValidator(edit));
      return edit;
    }
    case ControlKind::DropDownList: {
      auto* combo = new DialogComboBox(client);
      combo->setEditable(false);
      // The template height is the dropped list's; the closed box is one line.
      rect.setHeight(combo->sizeHint().height());
      // Only the user's choice notifies; the program selects with signals blocked.
      QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                       [combo, id, notify] { notify(combo, id, notify::kSelChange); });
      return combo;
    }
  }
  return nullptr;
}

// A control whose centre lies in a group box's frame is the group's, as in a
// plain Qt window: a screen reader finds it under the group's caption and
// reads the caption as the focus enters the group. Clicks then reach the
// controls through the box; where the box is empty they end there.
void AdoptIntoGroupBoxes(const std::vector<PlacedControl>& placed) {
  for (const PlacedControl& group : placed) {
    auto* box = qobject_cast<QGroupBox*>(group.widget);
    if (box == nullptr) continue;
    bool adopted = false;
    for (const PlacedControl& control : placed) {
      QWidget* widget = control.widget;
      if (qobject_cast<QGroupBox*>(widget) != nullptr || widget->parentWidget() != box->parentWidget() ||
          !box->geometry().contains(widget->geometry().center()))
        continue;
      const QPoint at = widget->pos() - box->pos();
      widget->setParent(box);
      widget->move(at);
      widget->show();
      adopted = true;
    }
    if (adopted) box->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  }
}

}  // namespace

void SetEditReadOnly(QWidget* widget, bool readOnly) {
  auto* edit = qobject_cast<QLineEdit*>(widget);
  if (edit == nullptr) return;
  edit->setReadOnly(readOnly);
  QPalette palette = edit->palette();
  const QPalette parent = edit->parentWidget() ? edit->parentWidget()->palette() : QApplication::palette();
  palette.setBrush(QPalette::Base, readOnly ? parent.window() : parent.base());
  edit->setPalette(palette);
}

DialogControls CreateDialogControls(const DialogTemplate& dialog, QWidget* client, const DialogUnits& units,
                                    const ControlNotify& notify) {
  DialogControls controls;
  std::vector<QWidget*> tabStops;
  QButtonGroup* radioGroup = nullptr;
  std::vector<PlacedControl> placed;
  for (const ControlTemplate& control : dialog.controls) {
    if (control.style & ctlstyle::kGroup) radioGroup = nullptr;
    const unsigned id = control.id < 0 ? 0 : static_cast<unsigned>(control.id);
    QRect rect = units.ToPixels(control.rect);
    QWidget* widget = MakeControl(control, id, client, radioGroup, rect, notify);
    if (widget == nullptr) continue;
    if (control.kind == ControlKind::Static || control.kind == ControlKind::AutoRadioButton) {
      // This desktop's fonts are wider than the ones the template was laid out
      // for: a label grows to its text rather than cut it off.
      const QSize needed = widget->sizeHint();
      rect.setWidth(std::max(rect.width(), needed.width()));
      rect.setHeight(std::max(rect.height(), needed.height()));
    }
    widget->setGeometry(rect);
    CWnd::SetControlId(widget, id);
    if (control.id >= 0) controls.byId[control.id] = widget;
    controls.inOrder.emplace_back(widget);
    if (control.id > 0)
      if (std::optional<QString> name = Resources().AccessibleName(static_cast<unsigned>(control.id))) {
        widget->setAccessibleName(*name);
        // Qt on Linux reads a list's current item as its name: what the list
        // is then reaches a screen reader as its description.
        if (control.kind == ControlKind::DropDownList) widget->setAccessibleDescription(*name);
      }
    placed.push_back({widget, control.rect});
    if (control.kind == ControlKind::Static || control.kind == ControlKind::Icon ||
        control.kind == ControlKind::GroupBox) {
      widget->setFocusPolicy(Qt::NoFocus);
    } else {
      widget->setFocusPolicy((control.style & ctlstyle::kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
      if (control.style & ctlstyle::kTabStop) tabStops.push_back(widget);
    }
    widget->show();
  }
  AdoptIntoGroupBoxes(placed);
  for (std::size_t i = 1; i < tabStops.size(); ++i) QWidget::setTabOrder(tabStops[i - 1], tabStops[i]);
  LabelControlsFromLayout(placed);
  return controls;
}

#include "dialog_controls.moc"
