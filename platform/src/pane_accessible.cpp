#include "pane_accessible.h"

#include <QAccessibleWidget>
#include <QLabel>

#include <algorithm>

namespace {

constexpr char kPaneProperty[] = "hsStatusPane";

class PaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit PaneAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText), label_(label) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Shown();
    return QAccessibleWidget::text(t);  // the name given to the pane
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
  if (label == nullptr || !label->property(kPaneProperty).toBool()) return nullptr;
  return new PaneAccessible(label);
}

}  // namespace

void ReadAsStatusPane(QLabel* label) {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
  label->setProperty(kPaneProperty, true);
}
