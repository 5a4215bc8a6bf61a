#pragma once

#include "platform/resources.h"

// The program's resources: string table, main dialog template 102, main menu
// 102, tray menu 130, icon 102 and the toolbar bitmap 102 (and the frame's own).
void AddAppResources(ResourceSet& resources);

// The title of the application and of its main window.
QString AppTitle();
