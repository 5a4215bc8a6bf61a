// Opens the test window on the frame and runs it, for looking at it by hand
// (for example under xvfb-run with a screenshot); not a test.
#include <QApplication>

#include "test_dialog.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  InstallTestResources();
  TestApp app;
  auto* dlg = new TestDlg;
  app.SetMainWnd(dlg);
  if (!dlg->CreateDefault()) return 1;
  return app.Run();
}
