#pragma once

// A status bar of text panes, on Qt's status bar: one pane per indicator id,
// the pane with id 0 taking the window text (the prompt).

#include <QString>

#include <cstdint>
#include <vector>

#include "platform/controlbar.h"

class QLabel;
class QStatusBar;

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
