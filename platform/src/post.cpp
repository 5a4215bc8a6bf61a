/*
 * Asks the application's loop, through PostToLoop, to exit with the given code.
 */
#include "platform/post.h"

#include <QCoreApplication>

void PostQuitMessage(int exitCode) {
  PostToLoop(QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); });
}
