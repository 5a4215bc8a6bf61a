#pragma once

// Message boxes behind one seam: the program shows them through
// ShowMessageBox, over the parent its caller names, and tests replace the
// presenter to record the texts instead of opening a modal box.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

enum class MessageBoxKind {
  Application,  // OK button, warning icon
  Plain,        // OK button, no icon
};

struct MessageBoxRequest {
  QPointer<QWidget> parent;
  QString text;
  QString caption;
  MessageBoxKind kind;
};

using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;

// Shows a box (modal, its own loop) and answers the button pressed (1 = OK).
int ShowMessageBox(const MessageBoxRequest& request);
// Replaces the presenter; an empty function restores the real boxes.
void SetMessageBoxPresenter(MessageBoxPresenter presenter);
