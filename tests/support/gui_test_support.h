#pragma once

// Support for widget tests: the offscreen platform unless a display is asked
// for, a recorder that stands in for message boxes, a guard that fails a test
// instead of hanging when a modal box opens unexpectedly, and a way to run the
// real message loop (with its idle processing) for a while.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

#include "platform/messagebox.h"

// Call before the QApplication is made.
void UseOffscreenUnlessSet();

// Records message boxes instead of showing them.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  std::vector<MessageBoxRequest> boxes;
};

// Closes any modal window that opens while it is armed, and remembers what it
// was: a test that expects none fails instead of hanging.
class ModalGuard {
 public:
  ModalGuard();
  ~ModalGuard();
  // Titles of the modal windows that were closed, each box once.
  std::vector<QString> closed;
  // Answer to give the box; Reject by default. Called at each look while the
  // box is up, so it may answer later.
  std::function<void(QDialog*)> onModal;

 private:
  QTimer timer_;
  QPointer<QDialog> seen_;
};

// Runs the application's message loop for ms milliseconds, so idle processing
// runs as in the program. Answers the loop's exit code:
// kTimedOut when the time ran out, else the code the program asked to exit with.
// A loop running inside it when the time is up (a modal box) is left to end
// first: the time limit never closes a box.
inline constexpr int kTimedOut = -12345;
int RunLoopFor(int ms);

// Runs the application's loop (with its idle passes) until the condition
// holds, up to ms; answers whether it held.
template <class F>
bool LoopUntil(F condition, int ms = 5000) {
  QElapsedTimer waited;
  waited.start();
  while (!condition()) {
    if (waited.elapsed() > ms) return false;
    RunLoopFor(20);
  }
  return true;
}
