#pragma once

#include <memory>

#include "platform/app.h"

class SingleInstance;

// The application object: one instance per user and display session; creates
// the calculation window as the main window.
class CSaturationApp : public CWinApp {
 public:
  CSaturationApp();
  ~CSaturationApp() override;
  bool InitInstance() override;
  void ExitInstance() override;

  // Creates the main window with the program's template, status panes and
  // toolbar buttons.
  static bool CreateMainDialog(class CSaturationDlg* dialog);

  // Name of the main window's class, part of the single-instance key.
  static constexpr const char* kMainWindowClass = "CSaturationDlg";

 private:
  std::unique_ptr<SingleInstance> m_instance;
};
