#include "main_window.h"

#include "app/app_resources.h"
#include "app/saturation_app.h"
#include "platform/resources.h"

CSaturationDlg* OpenMainWindow(CWinApp* app) {
  ResourceSet resources;
  AddAppResources(resources);
  InstallResources(std::move(resources));
  auto* dialog = new CSaturationDlg;
  app->m_pMainWnd = dialog;
  if (CSaturationApp::CreateMainDialog(dialog)) return dialog;
  app->m_pMainWnd = nullptr;
  return nullptr;
}
