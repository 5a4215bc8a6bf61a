#pragma once

#include "platform/app.h"
#include "ui/saturation_dlg.h"

// Installs the program's resources and opens the real calculation window as
// the main window of app, created the way start-up does; null if it failed.
CSaturationDlg* OpenMainWindow(CWinApp* app);
