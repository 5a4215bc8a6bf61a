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
// The About box's line naming the program and its version is the set's string
// frameids::kAboutProgramString, read here: add the program's strings first.
void AddFrameResources(ResourceSet& resources);
