// One run of the program's main paths, for a leak check under valgrind:
// start, a calculation in each mode, a unit change, the About box, closing.
// Exits 0 when the scenario ran through.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

#include "gui_test_support.h"
#include "main_window.h"
#include "ui/resource_ids.h"

int main(int argc, char** argv) {
  UseOffscreenUnlessSet();
  QApplication application(argc, argv);
  int code = 1;
  {
    CWinApp app;
    app.AttachToEventLoop();
    MessageBoxRecorder boxes;
    ModalGuard guard;  // closes the About box
    CSaturationDlg* dlg = OpenMainWindow(&app);
    if (dlg == nullptr) return 2;
    RunLoopFor(100);
    dlg->SendCommand(rid::kCalculate);  // temperature mode
    dlg->SendCommand(rid::kRadioPressure);
    qobject_cast<QComboBox*>(dlg->GetDlgItem(rid::kComboPressureUnit))->setCurrentIndex(2);  // МПа
    qobject_cast<QLineEdit*>(dlg->GetDlgItem(rid::kEditPressure))->setText(QStringLiteral("2"));
    dlg->SendCommand(rid::kCalculate);  // pressure mode
    dlg->SendCommand(rid::kAbout);      // modal, closed by the guard
    dlg->Window()->close();             // the close box
    code = RunLoopFor(5000);
    std::printf("scenario ended with %d, %zu message boxes, %zu modal boxes closed\n", code, boxes.boxes.size(),
                guard.closed.size());
    app.DetachFromEventLoop();
  }
  return code == 0 ? 0 : 1;
}
