#pragma once

#include "platform/dialog.h"

// A modeless dialog that owns itself: it ends by destroying its window, and
// the object deletes itself once the window is gone. Create it with new and
// never delete it.
class CModelessDialog : public CDialog {
 public:
  void DoDataExchange(CDataExchange* dx) override;
  void PostNcDestroy() override;
  void OnOK() override;      // save the controls; only if that works, destroy the window
  void OnCancel() override;  // destroy the window

 protected:
  ~CModelessDialog() override = default;
};
