#pragma once

// Control bars docked along an edge of a dialog's client area: a status bar
// of text panes and a toolbar of image buttons, on Qt's status bar and toolbar.

#include <QPixmap>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <vector>

#include "platform/ids.h"
#include "platform/wnd.h"

class QAction;
class QLabel;
class QStatusBar;
class QToolBar;

class CControlBar : public CWnd {
 public:
  std::uint32_t GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(std::uint32_t style) { m_dwStyle = style; }
  // Height the bar takes along its edge (0 for a hidden or missing bar).
  int BarHeight() const;
  bool IsDockedBottom() const { return (m_dwStyle & barstyle::kAlignBottom) != 0; }

  // Brings the bar's commands up to date against target.
  virtual void OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) = 0;

  // Makes the creation of the bar with this control id fail, for tests.
  static void FailCreationForTesting(unsigned controlId, bool fail);

 protected:
  static bool CreationFails(unsigned controlId);
  std::uint32_t m_dwStyle = 0;
};

class CStatusBar : public CControlBar {
 public:
  bool Create(CWnd* parent, std::uint32_t style, unsigned id);
  // Sets one pane per id: a non-zero id takes its string as text, and the
  // text's extent in the bar's font as width; id 0 is a message pane. Stops at
  // a missing string and answers false.
  bool SetIndicators(const unsigned* ids, int count);

  int GetCount() const { return static_cast<int>(panes_.size()); }
  unsigned GetItemID(int index) const;
  int CommandToIndex(unsigned id) const;  // -1 when no pane has the id
  void GetPaneInfo(int index, unsigned& id, std::uint32_t& style, int& width) const;
  void SetPaneInfo(int index, unsigned id, std::uint32_t style, int width);
  std::uint32_t GetPaneStyle(int index) const;
  void SetPaneStyle(int index, std::uint32_t style);
  // Makes the pane on screen wide enough for this text as well, in the bar's
  // font, whatever width it has: for a pane whose texts are wider than the
  // string it is measured on. Its own width stays as it is.
  void ReservePaneText(int index, const QString& widest);
  QString GetPaneText(int index) const;  // the pane's text, shown or not
  bool SetPaneText(int index, const QString& text);
  // What the pane shows on screen (a disabled pane shows nothing).
  QString ShownPaneText(int index) const;

  // The window text of a status bar is the text of the pane whose id is 0.
  void SetWindowText(const QString& text) override;

  void OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) override;

  QStatusBar* Bar() const;

 private:
  struct Pane {
    unsigned id = 0;
    std::uint32_t style = 0;
    int width = 0;
    QString text;
    QString reserved;  // the widest text the pane is to hold whole
    QLabel* label = nullptr;
  };
  void Show(int index);
  void Rebuild();
  std::vector<Pane> panes_;
};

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
