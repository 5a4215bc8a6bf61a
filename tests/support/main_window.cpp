/*
 * Installs the program's resources, then makes the calculation dialog app's main window and
 * creates it as start-up does; null on failure.
 */
#include "main_window.h"

#include "app/app_resources.h"
#include "app/saturation_app.h"
#include "platform/resources.h"

CSaturationDlg* OpenMainWindow(CWinApp* app) {
  ResourceSet resources;
  AddAppResources(resources);
  InstallResources(std::move(resources));
  auto* dialog = new CSaturationDlg;
  app->SetMainWnd(dialog);
  if (CSaturationApp::CreateMainDialog(dialog)) return dialog;
  // Creation failed, so app is left with no main window rather than the dialog that never came up.
  app->SetMainWnd(nullptr);
  return nullptr;
}
