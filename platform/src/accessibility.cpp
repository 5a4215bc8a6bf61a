#include "accessibility.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QValidator>

#include <algorithm>

#include "platform/dialog_window.h"

#if HS_HAVE_QPA
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#endif

namespace {

// A line edit as a screen reader reads it: its text, caret and selection, and
// the whole text as one run with no attributes of its own.
class EditAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
 public:
  explicit EditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Shown();
    return QAccessibleWidget::text(t);
  }
  void setText(QAccessible::Text t, const QString& text) override {
    if (t == QAccessible::Value)
      Replace(text);
    else
      QAccessibleWidget::setText(t, text);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (Edit()->isReadOnly())
      state.readOnly = true;
    else
      state.editable = true;
    state.passwordEdit = Edit()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // --- text ---
  QString text(int start, int end) const override { return Shown().mid(start, std::max(0, end - start)); }
  int characterCount() const override { return static_cast<int>(Shown().size()); }
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }
  int cursorPosition() const override { return Edit()->cursorPosition(); }
  void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
  int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !Edit()->hasSelectedText()) return;
    *start = Edit()->selectionStart();
    *end = *start + static_cast<int>(Edit()->selectedText().size());
  }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) Edit()->deselect();
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) Edit()->setSelection(start, end - start);
  }
  // A character's box on the screen: the caret's rectangle tells where the
  // (possibly scrolled) text starts, the font how far in the character is.
  QRect characterRect(int offset) const override {
    const QString shown = Shown();
    if (offset < 0 || offset >= shown.size()) return {};
    const QFontMetrics metrics(Edit()->font());
    const QRect caret = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int origin = caret.center().x() - metrics.horizontalAdvance(shown.left(Edit()->cursorPosition()));
    const QRect box(origin + metrics.horizontalAdvance(shown.left(offset)), caret.top(),
                    metrics.horizontalAdvance(shown.at(offset)), caret.height());
    return {Edit()->mapToGlobal(box.topLeft()), box.size()};
  }
  int offsetAtPoint(const QPoint& point) const override {
    return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
  }
  void scrollToSubstring(int start, int end) override {
    Edit()->setCursorPosition(end);
    Edit()->setCursorPosition(start);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    return QAccessibleTextInterface::textBeforeOffset(AtCaret(offset), type, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    return QAccessibleTextInterface::textAfterOffset(AtCaret(offset), type, start, end);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    return QAccessibleTextInterface::textAtOffset(AtCaret(offset), type, start, end);
  }

  // --- editable text: as the user could type it, so never into a read-only
  // edit and only what its validator takes ---
  void deleteText(int start, int end) override { Replace(Edit()->text().remove(start, end - start)); }
  void insertText(int offset, const QString& text) override { Replace(Edit()->text().insert(offset, text)); }
  void replaceText(int start, int end, const QString& text) override {
    Replace(Edit()->text().replace(start, end - start, text));
  }

 private:
  QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
  // Nothing of a hidden text is read out.
  QString Shown() const { return Edit()->echoMode() == QLineEdit::Normal ? Edit()->text() : QString(); }
  int AtCaret(int offset) const { return offset == -2 ? cursorPosition() : offset; }
  void Replace(QString text) {
    if (Edit()->isReadOnly()) return;
    if (const QValidator* validator = Edit()->validator()) {
      int position = 0;
      if (validator->validate(text, position) != QValidator::Acceptable) return;
    }
    Edit()->setText(text);
  }
};

// A dialog's window, called by its title also while it is minimised (Qt
// would call it by its icon text then, which ours do not have, and a screen
// reader would find a window with no name).
class WindowAccessible : public QAccessibleWidget {
 public:
  WindowAccessible(QWidget* window, QAccessible::Role role) : QAccessibleWidget(window, role) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->isMinimized() && widget()->accessibleName().isEmpty())
      return widget()->windowTitle();
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (className == QLatin1String("DialogWindow"))
    if (auto* window = qobject_cast<DialogWindow*>(object))
      return new WindowAccessible(window, window->parentWidget() ? QAccessible::Dialog : QAccessible::Window);
  if (className == QLatin1String("QLineEdit"))
    if (auto* edit = qobject_cast<QLineEdit*>(object)) return new EditAccessible(edit);
  return nullptr;
}

// Passing the other events on to the platform needs Qt's private Gui
// headers; without them every event goes as Qt sends it.
#if HS_HAVE_QPA
QAccessible::UpdateHandler previousHandler = nullptr;

// Qt's focus change ends with a focus event for the widget it gave the focus
// to, even when a handler of that change (an edit's lost focus, with its
// message box) has meanwhile moved the focus on: that event tells of a focus
// nobody has. Menus tell of their items, which never hold the focus
// themselves.
bool TellsOfAFocusNobodyHas(const QAccessibleEvent* event) {
  if (event->type() != QAccessible::Focus || event->child() >= 0) return false;
  auto* widget = qobject_cast<QWidget*>(event->object());
  if (widget == nullptr || qobject_cast<QMenu*>(widget) != nullptr || qobject_cast<QMenuBar*>(widget) != nullptr)
    return false;
  return QApplication::focusWidget() != widget;
}

void PassOn(QAccessibleEvent* event) {
  if (previousHandler != nullptr) {
    previousHandler(event);
    return;
  }
  if (QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration())
    if (QPlatformAccessibility* accessibility = integration->accessibility())
      accessibility->notifyAccessibilityUpdate(event);
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
// A focus given back for a moment is no focus either: when a message box
// closes, Qt gives the focus back to where it was, and the handler that
// showed the box then moves it on (to the field at fault) before returning.
// Qt 6.8 (not 6.4) sometimes tells the first of those without telling it
// lost again, and Orca then reads a control the user never reached. So a
// widget's focus is told once the handler under way is done, if the widget
// still has it. (Qt 6.4 tells both, and Orca 43 wants the focus told first.)
void TellFocusWhenSettled(QWidget* widget) {
  QMetaObject::invokeMethod(
      widget,
      [widget] {
        if (QApplication::focusWidget() != widget) return;
        QAccessibleEvent focus(widget, QAccessible::Focus);
        PassOn(&focus);
      },
      Qt::QueuedConnection);
}
#endif

void Update(QAccessibleEvent* event) {
  if (TellsOfAFocusNobodyHas(event)) return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  if (event->type() == QAccessible::Focus && event->child() < 0 && QApplication::activeModalWidget() == nullptr)
    if (auto* widget = qobject_cast<QWidget*>(event->object()); widget != nullptr && widget->window() != widget &&
                                                                qobject_cast<QMenu*>(widget) == nullptr &&
                                                                qobject_cast<QMenuBar*>(widget) == nullptr) {
      TellFocusWhenSettled(widget);
      return;
    }
#endif
  PassOn(event);
}
#endif

// Qt's bridge to the screen reader may join once the window is already up
// and focused (it connects to the accessibility bus in the background): what
// it was not there to tell is lost, and a screen reader that runs first
// would never hear the window's title and focus. Once the bridge is active,
// and done setting itself up (it does so right after telling it is active),
// the active window and the focus are told as they are.
void TellWhatIsActive() {
  if (!QAccessible::isActive()) return;
  if (QWidget* window = QApplication::activeWindow()) {
    QAccessible::State changed;
    changed.active = true;
    QAccessibleStateChangeEvent event(window, changed);
    QAccessible::updateAccessibility(&event);
  }
  if (QWidget* focus = QApplication::focusWidget()) {
    QAccessibleEvent event(focus, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
  }
}

class JoinObserver : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool active) override {
    if (active && QCoreApplication::instance() != nullptr)
      QMetaObject::invokeMethod(QCoreApplication::instance(), TellWhatIsActive, Qt::QueuedConnection);
  }
};

}  // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    static JoinObserver observer;
    QAccessible::installActivationObserver(&observer);
    QAccessible::installFactory(Factory);
#if HS_HAVE_QPA
    previousHandler = QAccessible::installUpdateHandler(Update);
#endif
    return true;
  }();
  (void)installed;
}
