#pragma once

// Posting: work handed to the message loop, to run after what is already
// queued. A posted call belongs to a context object and is dropped if that
// object is gone by the time the loop reaches it.

#include <QMetaObject>
#include <QObject>

#include <utility>

template <class F>
void PostToLoop(QObject* context, F&& fn) {
  QMetaObject::invokeMethod(context, std::forward<F>(fn), Qt::QueuedConnection);
}

// Asks the message loop to end with the exit code, after what is already queued.
void PostQuitMessage(int exitCode);
