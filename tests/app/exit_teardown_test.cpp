// A quit that leaves the main window up (as "Выход" from the notification
// icon does) still tears everything down while the Qt application exists:
// the window, its child windows and the server later starts ask.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "app/saturation_app.h"
#include "platform/app.h"
#include "platform/wnd.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
  if (!ok) ++g_failures;
}

QString SocketFileIn(const QString& dir) {
  for (const QFileInfo& entry : QDir(dir).entryInfoList(QDir::System | QDir::Files))
    if (entry.fileName().endsWith(QStringLiteral(".socket"))) return entry.filePath();
  return {};
}

class QuittingApp : public CSaturationApp {
 public:
  bool InitInstance() override {
    if (!CSaturationApp::InitInstance()) return false;
    window_ = MainWnd()->GetSafeHwnd();
    socket_ = SocketFileIn(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    children_ = window_->findChildren<QWidget*>().size();
    PostQuitMessage(0);  // the window is not closed first
    return true;
  }
  void ExitInstance() override {
    CSaturationApp::ExitInstance();
    // Still inside the application's life.
    Check(qApp != nullptr, "the Qt application still exists during the teardown");
    Check(window_.isNull(), "the main window is destroyed");
    Check(QApplication::topLevelWidgets().isEmpty(), "no top-level window is left");
    Check(!socket_.isEmpty() && !QFileInfo::exists(socket_), "the server is closed and its socket gone");
    tornDown_ = true;
  }
  bool tornDown_ = false;
  qsizetype children_ = 0;

 private:
  QPointer<QWidget> window_;
  QString socket_;
};

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir runtime;
  if (!runtime.isValid()) return 2;
  QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QuittingApp app;
  const int code = RunApplication(argc, argv);
  Check(code == 0, "the program ends with 0");
  Check(app.tornDown_, "the teardown ran");
  Check(app.children_ > 0, "the window had child windows");
  std::printf("exit teardown: %d failed\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
