#include "control_labels.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <optional>

namespace {

// On one row: the two overlap by at least half the lower one's height.
bool SameRow(const QRect& a, const QRect& b) {
  const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
  return overlap * 2 >= std::min(a.height(), b.height());
}

// The nearest control on the row, to the left (side < 0) or to the right.
const PlacedControl* Neighbour(const std::vector<PlacedControl>& controls, const PlacedControl& of, int side) {
  const PlacedControl* nearest = nullptr;
  std::optional<int> gap;
  for (const PlacedControl& other : controls) {
    if (other.widget == of.widget || !SameRow(other.rect, of.rect)) continue;
    const int distance = side < 0 ? of.rect.left() - other.rect.right() : other.rect.left() - of.rect.right();
    if (distance <= 0) continue;  // not beside it on that side
    if (!gap || distance < *gap) {
      gap = distance;
      nearest = &other;
    }
  }
  return nearest;
}

// A text label, not a picture.
QLabel* TextLabel(QWidget* widget) {
  auto* label = qobject_cast<QLabel*>(widget);
  return label && !label->text().isEmpty() ? label : nullptr;
}

}  // namespace

QString WithoutMnemonic(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(u'&');
  text.replace(u'\x01', u'&');
  return text.trimmed();
}

void LabelControlsFromLayout(const std::vector<PlacedControl>& controls) {
  for (const PlacedControl& control : controls) {
    QWidget* widget = control.widget;
    if (!qobject_cast<QLineEdit*>(widget) && !qobject_cast<QComboBox*>(widget)) continue;
    if (const PlacedControl* left = Neighbour(controls, control, -1); left && widget->accessibleName().isEmpty()) {
      if (QLabel* label = TextLabel(left->widget))
        label->setBuddy(widget);
      else if (auto* button = qobject_cast<QAbstractButton*>(left->widget))
        widget->setAccessibleName(WithoutMnemonic(button->text()));
    }
    if (const PlacedControl* right = Neighbour(controls, control, +1);
        right && widget->accessibleDescription().isEmpty())
      if (QLabel* unit = TextLabel(right->widget)) widget->setAccessibleDescription(unit->text());
  }
}
