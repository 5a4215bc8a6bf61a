#pragma once

// A toolbar of image buttons, on Qt's toolbar: one button per command id,
// each taking the next image of a strip; a click posts the command to the
// bar's owner, which also gives the tooltips and the status prompts.

#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

#include "platform/controlbar.h"

class QAction;
class QToolBar;

class CToolBar : public CControlBar {
 public:
  bool Create(CWnd* parent, std::uint32_t style, unsigned id);
  // Loads the strip of 16x15 button images.
  bool LoadBitmap(unsigned bitmapId);
  // One button per non-zero id, taking the next image of the strip; 0 is a separator.
  bool SetButtons(const unsigned* ids, int count);

  int GetCount() const { return static_cast<int>(ids_.size()); }
  unsigned GetItemID(int index) const;
  QAction* ButtonAction(int index) const;
  QWidget* ButtonWidget(int index) const;  // the button under the pointer, for tests
  // What a screen reader calls the button of a command: its tooltip, or
  // where the command has none, its menu item's text.
  QString ButtonName(unsigned id) const;

  void OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) override;

  QToolBar* Bar() const;

  static constexpr QSize kImageSize{16, 15};

 private:
  friend class ButtonWatcher;
  QPixmap strip_;
  std::vector<unsigned> ids_;
  std::vector<QPointer<QAction>> actions_;
};
