#pragma once

// A control bar: a child window docked along the top or bottom edge of its
// parent's client area (see CWnd::RepositionBars), with its bar style.

#include <cstdint>

#include "platform/ids.h"
#include "platform/wnd.h"

class CControlBar : public CWnd {
 public:
  std::uint32_t GetBarStyle() const { return m_dwStyle; }
  void SetBarStyle(std::uint32_t style) { m_dwStyle = style; }
  // Height the bar takes along its edge (0 for a hidden or missing bar).
  int BarHeight() const;
  bool IsDockedBottom() const { return (m_dwStyle & barstyle::kAlignBottom) != 0; }

  // Brings the bar's commands up to date against target.
  virtual void OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) = 0;

  // A shown bar takes its strip along its edge.
  bool OnSizeParent(QRect& rect, bool queryOnly) override;

 protected:
  // Takes over a freshly made bar window: the desktop's font rather than the
  // dialog's, control id id, shown.
  void AdoptWindow(QWidget* bar, unsigned id);
  // The window a bar of parent's goes into (its client area), or null.
  static QWidget* Host(CWnd* parent) { return parent ? parent->ClientWidget() : nullptr; }
  std::uint32_t m_dwStyle = 0;
};
