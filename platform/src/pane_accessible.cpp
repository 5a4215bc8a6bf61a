/*
 * Gives each label marked as a status pane an accessible object of its own, through a factory
 * installed once. Its name joins the label's accessible name with what it shows or, while it shows
 * nothing, the stored text for that case. Its text interface carries only the shown text.
 * StatusPaneChanged keeps the last name said on the label and raises a name-change event only when
 * that differs.
 */
#include "pane_accessible.h"

#include <QAccessibleWidget>
#include <QLabel>

#include <algorithm>

namespace {

constexpr char kPaneProperty[] = "hsStatusPane";
constexpr char kEmptyProperty[] = "hsStatusPaneWhenEmpty";
constexpr char kSaidProperty[] = "hsStatusPaneSaid";

// What the pane says: what it is, and what it shows or what its showing
// nothing means.
QString Said(const QLabel* label) {
  QString what = label->accessibleName();
  QString shown = label->text().trimmed();
  // Whitespace alone counts as showing nothing: text " ", whenEmpty "off" and name "Caps Lock"
  // give "Caps Lock: off".
  if (shown.isEmpty()) shown = label->property(kEmptyProperty).toString();
  if (shown.isEmpty()) return what;
  if (what.isEmpty()) return shown;
  return what + QStringLiteral(": ") + shown;
}

class PaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit PaneAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText), label_(label) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return Said(label_);
    if (t == QAccessible::Value) return Shown();
    return QAccessibleWidget::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // What the pane shows, read-only, no caret and no selection.
  QString text(int start, int end) const override { return Shown().mid(start, std::max(0, end - start)); }
  int characterCount() const override { return static_cast<int>(Shown().size()); }
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  // One attribute run spanning the whole text, with no attributes in it.
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  QString Shown() const { return label_->text(); }
  QLabel* label_;
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  auto* label = className == QLatin1String("QLabel") ? qobject_cast<QLabel*>(object) : nullptr;
  // Returning null for an unmarked label leaves it to the other factories and Qt's default
  // accessible.
  if (label == nullptr || !label->property(kPaneProperty).toBool()) return nullptr;
  return new PaneAccessible(label);
}

}  // namespace

void ReadAsStatusPane(QLabel* label, const QString& whenEmpty) {
  // The initializer of this function-local static runs once, so the factory goes in on the first
  // call only.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
  label->setProperty(kPaneProperty, true);
  label->setProperty(kEmptyProperty, whenEmpty);
}

void StatusPaneChanged(QLabel* label) {
  // Screen readers keep an object's name until told it changed; told once
  // per change of what is said (the clock's every second).
  const QString said = Said(label);
  // The stored string starts empty, so an empty first name records and tells nothing.
  if (label->property(kSaidProperty).toString() == said) return;
  label->setProperty(kSaidProperty, said);
  // The name is recorded even when no assistive technology is active, so one starting later hears
  // only of later changes.
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(label, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}
