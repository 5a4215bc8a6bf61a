#include "platform/messagebox.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>

#include "platform/ids.h"

namespace {

MessageBoxPresenter& Presenter() {
  static MessageBoxPresenter presenter;
  return presenter;
}

// The width a window needs for its whole caption in the title bar: the caption
// in the title-bar font (in bold, as title bars mostly draw it) and room for
// the window manager's icon and its minimise, maximise and close buttons,
// about a title-bar height each.
int CaptionWidth(const QString& caption) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(caption) + 4 * (metrics.height() + 6);
}

// As on the original desktop, a box is wide enough for its whole caption,
// however short its text, so the window manager does not cut the caption
// short; never wider than the work area. The box sizes itself whenever it
// lays out, so the width goes in as a minimum of its layout.
void WidenForCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  int width = CaptionWidth(box.windowTitle());
  if (const QScreen* screen = box.screen()) width = std::min(width, screen->availableGeometry().width());
  const QMargins margins = grid->contentsMargins();
  width -= margins.left() + margins.right();
  // Across the first row, with no height: the rows keep their spacing.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), 0, 0, 1,
                std::max(1, grid->columnCount()));
}

int ShowReal(const MessageBoxRequest& request) {
  const QPointer<QWidget> parent = request.parent;
  // On the heap and watched: a command run from the box's own loop (an
  // assistive technology's press reaches the window behind a modal box) may
  // destroy the window the box stands over, and the box with it.
  const QPointer<QMessageBox> box =
      new QMessageBox(request.kind == MessageBoxKind::Application ? QMessageBox::Warning : QMessageBox::NoIcon,
                      request.caption, request.text, QMessageBox::Ok, parent);
  WidenForCaption(*box);
  box->exec();
  delete box.data();
  // The window the box stood over has the keys again, as on the desktop the
  // program came from; under X11 with no window manager nobody else gives
  // them back.
  if (parent && parent->isVisible() && !parent->isMinimized()) parent->activateWindow();
  return static_cast<int>(ids::kOk);
}

}  // namespace

int ShowMessageBox(const MessageBoxRequest& request) { return Presenter() ? Presenter()(request) : ShowReal(request); }

void SetMessageBoxPresenter(MessageBoxPresenter presenter) { Presenter() = std::move(presenter); }
