#include "platform/dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QValidator>
#include <QWheelEvent>

#include "control_labels.h"
#include "platform/controlbars.h"
#include "platform/ids.h"
#include "platform/menu.h"

DialogUnits DialogUnits::ForFont(const QFont& font) {
  const QFontMetrics metrics(font);
  // The average width of the 52 Latin letters, rounded, and the font height.
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(letters / 26 + 1) / 2, metrics.height()};
}

namespace {
// a * b / c rounded to the nearest integer.
int MulDiv(int a, int b, int c) { return static_cast<int>((static_cast<long long>(a) * b * 2 + c) / (2LL * c)); }
}  // namespace

QRect DialogUnits::ToPixels(const QRect& du) const {
  return {MulDiv(du.x(), cx, 4), MulDiv(du.y(), cy, 8), MulDiv(du.width(), cx, 4), MulDiv(du.height(), cy, 8)};
}

QSize DialogUnits::ToPixels(const QSize& du) const { return {MulDiv(du.width(), cx, 4), MulDiv(du.height(), cy, 8)}; }

QFont TemplateFont(const DialogTemplate& dialog) {
  QFont font(dialog.fontFamily.isEmpty() ? QApplication::font().family() : dialog.fontFamily);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(dialog.fontPointSize > 0 ? dialog.fontPointSize : 8);
  return font;
}

void SetEditReadOnly(QWidget* widget, bool readOnly) {
  auto* edit = qobject_cast<QLineEdit*>(widget);
  if (edit == nullptr) return;
  edit->setReadOnly(readOnly);
  QPalette palette = edit->palette();
  const QPalette parent = edit->parentWidget() ? edit->parentWidget()->palette() : QApplication::palette();
  palette.setBrush(QPalette::Base, readOnly ? parent.window() : parent.base());
  edit->setPalette(palette);
}

// --- DialogWindow ---------------------------------------------------------

DialogWindow::DialogWindow(CDialog* owner, QWidget* parent) : QDialog(parent), owner_(owner), client_(new QWidget(this)) {}

void DialogWindow::SetMenuBar(QMenuBar* bar) {
  menuBar_ = bar;
  SetClientSize(client_->size());
}

void DialogWindow::SetClientSize(const QSize& size) {
  const int menuHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
  client_->resize(size);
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

void DialogWindow::accept() { owner_->PostCommand(ids::kOk); }
void DialogWindow::reject() { owner_->PostCommand(ids::kCancel); }

// --- CDataExchange ----------------------------------------------------------

QWidget* CDataExchange::PrepareCtrl(int id) {
  QWidget* control = m_pDlgWnd->GetDlgItem(id);
  m_lastControl = control;
  return control;
}

// The control that failed gets the focus, with its whole text selected.
void CDataExchange::Fail() {
  m_failed = true;
  if (!m_lastControl) return;
  m_lastControl->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(m_lastControl.data())) edit->selectAll();
}

// --- controls ----------------------------------------------------------------

namespace {

// An edit without automatic horizontal scrolling takes no more text than fits
// its visible width, as the original did.
class VisibleWidthValidator : public QValidator {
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
// where they are. Nothing is read from a window on its way out.
class DialogEdit : public QLineEdit {
 public:
  DialogEdit(const QString& text, QWidget* parent, CDialog* dialog, unsigned id)
      : QLineEdit(text, parent), dialog_(dialog), id_(id) {}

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
    if (CWnd::FromWidget(window()) != dialog_ || dialog_->IsDestroying()) return;
    dialog_->NotifyFromControl(id_, notify::kKillFocus);
  }

 private:
  CDialog* dialog_;
  unsigned id_;
};

// A control clicked while an edit holds text that is no number: the click
// moves the focus, the edit's read fails and takes the focus back behind its
// message box. As on the desktop the program came from, that press does
// nothing more (no list drops down, no button is clicked).
template <class Control>
class ClickNeedsFocus : public Control {
 public:
  using Control::Control;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if ((this->focusPolicy() & Qt::ClickFocus) && this->window()->focusWidget() != this) return;
    Control::mousePressEvent(event);
  }
};

// A drop-down list. On the desktop the program came from the wheel goes to
// the focused control, so a list turns with the wheel only while it has the
// focus; over an unfocused list the wheel does nothing (an edit's text is
// read when the focus leaves it, and a unit change converts that value).
class DialogComboBox : public ClickNeedsFocus<QComboBox> {
 public:
  using ClickNeedsFocus<QComboBox>::ClickNeedsFocus;

 protected:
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
class DialogRadioButton : public ClickNeedsFocus<QRadioButton> {
 public:
  DialogRadioButton(const QString& text, QWidget* parent, CDialog* dialog, unsigned id)
      : ClickNeedsFocus<QRadioButton>(text, parent), dialog_(dialog), id_(id) {
    connect(this, &QAbstractButton::clicked, this, [this] { dialog_->NotifyFromControl(id_, notify::kClicked); });
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
      if (checked && !inClick_) dialog_->NotifyFromControl(id_, notify::kClicked);  // a click reports itself
    });
  }

 protected:
  void nextCheckState() override {  // runs only inside a click
    inClick_ = true;
    QRadioButton::nextCheckState();
    inClick_ = false;
  }

 private:
  CDialog* dialog_;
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

}  // namespace

void CDialog::NotifyFromControl(unsigned id, unsigned notifyCode) {
  if (m_inUpdateData) return;
  // A click may end the dialog, so it is queued and runs outside the button;
  // a lost focus or a new selection is handled at once, in the order the user
  // made them (the value typed is read before the unit changes).
  if (notifyCode == notify::kClicked)
    PostCommand(id, notifyCode);
  else
    SendCommand(id, notifyCode);
}

void CDialog::ComboAddString(int id, const QString& text) {
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id))) {
    const QSignalBlocker quiet(combo);
    combo->addItem(text);
  }
}

void CDialog::ComboSetCurSel(int id, int index) {
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id))) {
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
  }
}

// --- CDialog ----------------------------------------------------------------

const MessageMap* CDialog::ThisMessageMap() {
  static const MessageMapEntry entries[] = {
      OnCommand<&CDialog::OnOK>(ids::kOk),
      OnCommand<&CDialog::OnCancel>(ids::kCancel),
  };
  static const MessageMap map{&CWnd::ThisMessageMap, entries};
  return &map;
}

DialogWindow* CDialog::Window() const { return static_cast<DialogWindow*>(GetSafeHwnd()); }

QWidget* CDialog::ClientArea() const { return Window() ? Window()->Client() : nullptr; }

QWidget* CDialog::GetDlgItem(int id) const {
  const auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second.data();
}

bool CDialog::CreateWindowFromTemplate(unsigned templateId, CWnd* parent) {
  const DialogTemplate* dialog = Resources().Dialog(templateId);
  if (dialog == nullptr || GetSafeHwnd() != nullptr) return false;

  QWidget* owner = parent ? parent->GetSafeHwnd() : nullptr;
  auto* window = new DialogWindow(this, owner);
  // A window with an owner is a dialog of the owner's: transient for it, so
  // the window manager minimises and raises the two together.
  Qt::WindowFlags flags = (owner ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
  if (dialog->style & dlgstyle::kCaption) flags |= Qt::WindowTitleHint;
  if (dialog->style & dlgstyle::kSysMenu) flags |= Qt::WindowSystemMenuHint;
  if (dialog->style & dlgstyle::kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  window->setWindowFlags(flags);
  window->setWindowTitle(dialog->title);
  Attach(window);

  const QFont font = TemplateFont(*dialog);
  window->Client()->setFont(font);
  m_units = DialogUnits::ForFont(font);
  if (dialog->menuId != 0)
    if (const MenuTemplate* menu = Resources().Menu(dialog->menuId))
      window->SetMenuBar(BuildMenuBar(*menu, this, window));
  window->SetClientSize(m_units.ToPixels(dialog->size));
  CreateControls(*dialog);
  return true;
}

void CDialog::CreateControls(const DialogTemplate& dialog) {
  QWidget* client = ClientArea();
  QWidget* previousTabStop = nullptr;
  QButtonGroup* radioGroup = nullptr;
  std::vector<PlacedControl> placed;
  for (const ControlTemplate& control : dialog.controls) {
    QWidget* widget = nullptr;
    const bool group = control.style & ctlstyle::kGroup;
    if (group) radioGroup = nullptr;
    const unsigned id = control.id < 0 ? 0 : static_cast<unsigned>(control.id);
    QRect rect = m_units.ToPixels(control.rect);
    switch (control.kind) {
      case ControlKind::Static: {
        auto* label = new QLabel(control.text, client);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
      }
      case ControlKind::Icon: {
        auto* label = new QLabel(client);
        const QIcon icon = Resources().Icon(control.iconId);
        label->setPixmap(icon.pixmap(32, 32));
        rect.setSize({32, 32});
        widget = label;
        break;
      }
      case ControlKind::GroupBox: {
        auto* box = new QGroupBox(control.text, client);
        // Like the original, a group box is only a picture: clicks go through it.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        widget = box;
        break;
      }
      case ControlKind::PushButton:
      case ControlKind::DefPushButton: {
        auto* button = new ClickNeedsFocus<QPushButton>(control.text, client);
        button->setAutoDefault(false);
        button->setDefault(control.kind == ControlKind::DefPushButton);
        if (control.style & ctlstyle::kLeftText) button->setStyleSheet(QStringLiteral("text-align: left;"));
        QObject::connect(button, &QPushButton::clicked, button, [this, id] { NotifyFromControl(id, notify::kClicked); });
        widget = button;
        break;
      }
      case ControlKind::AutoRadioButton: {
        auto* radio = new DialogRadioButton(control.text, client, this, id);
        if (radioGroup == nullptr) {
          // One checked button at most: checking one clears the rest.
          radioGroup = new QButtonGroup(client);
          QObject::connect(radioGroup, &QButtonGroup::buttonToggled, radioGroup,
                           [radioGroup] { KeepTabStopOnChecked(radioGroup); });
        }
        radioGroup->addButton(radio);
        widget = radio;
        break;
      }
      case ControlKind::Edit: {
        auto* edit = new DialogEdit(control.text, client, this, id);
        SetEditReadOnly(edit, control.style & ctlstyle::kReadOnly);
        edit->setFrame(control.style & ctlstyle::kBorder);
        if (!(control.style & ctlstyle::kAutoHScroll)) edit->setValidator(new VisibleWidthValidator(edit));
        widget = edit;
        break;
      }
      case ControlKind::DropDownList: {
        auto* combo = new DialogComboBox(client);
        combo->setEditable(false);
        // The template height is the dropped list's; the closed box is one line.
        rect.setHeight(combo->sizeHint().height());
        // Only the user's choice notifies; the program selects with signals blocked.
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                         [this, id] { NotifyFromControl(id, notify::kSelChange); });
        widget = combo;
        break;
      }
    }
    if (control.kind == ControlKind::Static || control.kind == ControlKind::AutoRadioButton) {
      // This desktop's fonts are wider than the ones the template was laid out
      // for: a label grows to its text rather than cut it off.
      const QSize needed = widget->sizeHint();
      rect.setWidth(std::max(rect.width(), needed.width()));
      rect.setHeight(std::max(rect.height(), needed.height()));
    }
    widget->setGeometry(rect);
    SetControlId(widget, id);
    if (control.id >= 0) m_controls[control.id] = widget;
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
      if (control.style & ctlstyle::kTabStop) {
        if (previousTabStop) QWidget::setTabOrder(previousTabStop, widget);
        previousTabStop = widget;
      }
    }
    widget->show();
  }
  LabelControlsFromLayout(placed);
}

void CDialog::FocusFirstControl() {
  for (QWidget* child : ClientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->focusPolicy() & Qt::TabFocus && child->isEnabled()) {
      child->setFocus(Qt::TabFocusReason);
      return;
    }
}

bool CDialog::Create(unsigned templateId, CWnd* parent) {
  if (!CreateWindowFromTemplate(templateId, parent)) return false;
  QPointer<QWidget> window = GetSafeHwnd();
  const bool focusFirst = OnInitDialog();
  if (!window) return false;  // destroyed during its initialisation
  if (Resources().Dialog(templateId)->style & dlgstyle::kVisible) window->show();
  if (focusFirst) FocusFirstControl();
  return true;
}

int CDialog::DoModal(unsigned templateId, CWnd* parent) {
  if (!CreateWindowFromTemplate(templateId, parent)) return -1;
  m_modal = true;
  DialogWindow* window = Window();
  window->setModal(true);
  if (OnInitDialog()) FocusFirstControl();
  const int result = window->exec();
  m_modal = false;
  DestroyWindow();
  return result;
}

void CDialog::EndDialog(int result) {
  if (m_modal && Window()) Window()->done(result);
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

bool CDialog::UpdateData(bool saveAndValidate) {
  const bool outer = !m_inUpdateData;
  m_inUpdateData = true;
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  if (outer) m_inUpdateData = false;
  return !dx.Failed();
}

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(static_cast<int>(ids::kOk));
}

void CDialog::OnCancel() { EndDialog(static_cast<int>(ids::kCancel)); }

// The close box and Alt+F4 are a Cancel, queued like the original's.
void CDialog::OnClose() { PostCommand(ids::kCancel); }

QRect CDialog::RepositionBars(unsigned first, unsigned last, bool queryOnly) {
  QWidget* client = ClientArea();
  if (client == nullptr) return {};
  QRect left = client->rect();
  for (QObject* child : client->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    auto* bar = dynamic_cast<CControlBar*>(CWnd::FromWidget(widget));
    if (bar == nullptr || widget->isHidden()) continue;
    const unsigned id = bar->GetDlgCtrlID();
    if (id < first || id > last) continue;
    const int height = bar->BarHeight();
    QRect place;
    if (bar->IsDockedBottom()) {
      place = QRect(left.left(), left.bottom() + 1 - height, left.width(), height);
      left.setBottom(left.bottom() - height);
    } else {
      place = QRect(left.left(), left.top(), left.width(), height);
      left.setTop(left.top() + height);
    }
    if (!queryOnly) widget->setGeometry(place);
  }
  return left;
}
