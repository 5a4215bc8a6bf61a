#include "gui_test_support.h"

#include <QThread>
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
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (dialog == nullptr || !dialog->isVisible()) return;
    if (dialog != seen_) closed.push_back(dialog->windowTitle());
    seen_ = dialog;
    if (onModal)
      onModal(dialog);
    else
      dialog->reject();
  });
  timer_.start();
}

ModalGuard::~ModalGuard() { timer_.stop(); }

int RunLoopFor(int ms) {
  // The application's own loop, as the program runs it: a quit request
  // (QCoreApplication::exit) ends it with its exit code, and the next run
  // starts afresh. The time limit ends this loop alone: exit() would end every
  // loop running inside it too (a modal box, a wait for the window manager),
  // closing a box the test is still to answer. So while such a loop runs the
  // limit waits for it to return, and only then ends the outer one.
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &limit, [&limit] {
    if (QThread::currentThread()->loopLevel() > 1) {
      limit.start(5);
      return;
    }
    QCoreApplication::exit(kTimedOut);
  });
  limit.start(ms);
  return QCoreApplication::exec();
}
