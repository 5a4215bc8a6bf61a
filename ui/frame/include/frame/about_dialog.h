#pragma once

#include "platform/dialog.h"
#include "platform/resources.h"

// The About box: a plain modal dialog on template 132 that only shows.
class CAboutDlg : public CDialog {
 public:
  // Modal, as a window of parent's; closes with OK, Escape or its close box.
  int Run(CWnd* parent);
};

// Adds the frame's own resources (the About box template) to a resource set.
void AddFrameResources(ResourceSet& resources);
