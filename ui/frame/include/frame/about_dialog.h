#pragma once

#include "platform/dialog.h"
#include "platform/resources.h"

// The About box: a plain modal dialog on template 132 that only shows.
class CAboutDlg : public CDialog {
 public:
  int Run();  // modal; closes with OK, Escape or its close box
};

// Adds the frame's own resources (the About box template) to a resource set.
void AddFrameResources(ResourceSet& resources);
