#include "gui_test_support.h"

#include <QWidget>

void UseOffscreenUnlessSet() {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

MessageBoxRecorder::MessageBoxRecorder() {
  SetMessageBoxPresenter([this](const MessageBoxRequest& request) {
    boxes.push_back(request);
    return 1;
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxPresenter({}); }

ModalGuard::ModalGuard() {
  timer_.setInterval(50);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (dialog == nullptr || !dialog->isVisible()) return;
    closed.push_back(dialog->windowTitle());
    if (onModal)
      onModal(dialog);
    else
      dialog->reject();
  });
  timer_.start();
}

ModalGuard::~ModalGuard() { timer_.stop(); }

int RunLoopFor(int ms) {
  // The application's own loop, as the program runs it: a quit request ends
  // it with its exit code, and the next run starts afresh.
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(kTimedOut); });
  limit.start(ms);
  return QCoreApplication::exec();
}
