#include "platform/post.h"

void PostQuitMessage(int exitCode) {
  PostToLoop(QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); });
}
