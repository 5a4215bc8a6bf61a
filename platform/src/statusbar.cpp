#include "platform/statusbar.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>

#include "pane_accessible.h"
#include "platform/resources.h"

namespace {

constexpr int kPaneMargin = 2;  // outside a pane's border, between neighbouring panes

}  // namespace

// Status pane's command state: enabling shows the pane's text, text goes to the pane.
class CStatusCmdUI : public CCmdUI {
 public:
  explicit CStatusCmdUI(CStatusBar* bar) : bar_(bar) {}

 protected:
  void ApplyEnable(bool on) override {
    const std::uint32_t style = bar_->GetPaneStyle(m_nIndex);
    bar_->SetPaneStyle(m_nIndex, on ? style & ~panestyle::kDisabled : style | panestyle::kDisabled);
  }
  void ApplyCheck(int check) override {
    const std::uint32_t style = bar_->GetPaneStyle(m_nIndex);
    bar_->SetPaneStyle(m_nIndex, check ? style | panestyle::kPopOut : style & ~panestyle::kPopOut);
  }
  void ApplyText(const QString& text) override { bar_->SetPaneText(m_nIndex, text); }

 private:
  CStatusBar* bar_;
};

QStatusBar* CStatusBar::Bar() const { return static_cast<QStatusBar*>(GetSafeHwnd()); }

bool CStatusBar::Create(CWnd* parent, std::uint32_t style, unsigned id) {
  m_dwStyle = style;
  QWidget* host = Host(parent);
  if (host == nullptr) return false;
  auto* bar = new QStatusBar(host);
  bar->setSizeGripEnabled(false);
  AdoptWindow(bar, id);
  return true;
}

bool CStatusBar::SetIndicators(const unsigned* ids, int count) {
  panes_.assign(static_cast<std::size_t>(std::max(count, 0)), Pane{});
  bool ok = true;
  const QFontMetrics metrics(Bar() ? Bar()->font() : QApplication::font());
  for (int i = 0; i < count && ok; ++i) {
    Pane& pane = panes_[i];
    pane.id = ids[i];
    if (pane.id != 0) {
      const std::optional<QString> text = LoadString(pane.id);
      if (!text) {
        ok = false;  // this pane keeps its id; the rest stay empty
        break;
      }
      pane.text = *text;
      pane.width = metrics.horizontalAdvance(*text);
    } else {
      const QScreen* screen = QApplication::primaryScreen();
      pane.width = screen ? screen->geometry().width() / 4 : 0;
      if (i == 0) pane.style = panestyle::kStretch | panestyle::kNoBorders;
    }
  }
  Rebuild();
  return ok;
}

void CStatusBar::Rebuild() {
  QStatusBar* bar = Bar();
  if (bar == nullptr) return;
  for (Pane& pane : panes_) {
    if (pane.label == nullptr) {
      pane.label = new QLabel(bar);
      pane.label->setTextFormat(Qt::PlainText);
    } else {
      bar->removeWidget(pane.label);
    }
  }
  for (int i = 0; i < GetCount(); ++i) {
    Pane& pane = panes_[i];
    // What the pane is, for a screen reader, and what its showing nothing
    // means; marked as a pane before its name makes Qt ask for its accessible.
    ReadAsStatusPane(pane.label, Resources().AccessibleEmptyText(pane.id).value_or(QString()));
    pane.label->setAccessibleName(Resources().AccessibleName(pane.id).value_or(QString()));
    StatusPaneChanged(pane.label);
    const bool stretch = pane.style & panestyle::kStretch;
    pane.label->setFrameStyle((pane.style & panestyle::kNoBorders) ? QFrame::NoFrame : QFrame::Panel | QFrame::Sunken);
    // The bar's own border and gap around the text: a margin outside the
    // frame, the frame, and half an average character between the frame and
    // the text on each side, which also leaves room for glyphs drawn a little
    // wider at fractional scales. The gap is the text's indent from the left
    // (a label would otherwise take half an "x" there, out of this room).
    const int gap = (pane.label->fontMetrics().averageCharWidth() + 1) / 2;
    const int frame = 2 * (pane.label->frameWidth() + kPaneMargin + gap);
    pane.label->setIndent(gap);
    pane.label->setContentsMargins(kPaneMargin, 0, kPaneMargin, 0);
    const int text = std::max(pane.width, pane.label->fontMetrics().horizontalAdvance(pane.reserved));
    if (stretch) {
      pane.label->setMinimumWidth(text + frame);
      pane.label->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
      pane.label->setFixedWidth(text + frame);
    }
    bar->addWidget(pane.label, stretch ? 1 : 0);
    pane.label->show();
    Show(i);
  }
}

void CStatusBar::Show(int index) {
  Pane& pane = panes_[index];
  if (pane.label == nullptr) return;
  const QString shown = (pane.style & panestyle::kDisabled) ? QString() : pane.text;
  if (pane.label->text() == shown) return;
  pane.label->setText(shown);
  StatusPaneChanged(pane.label);
}

unsigned CStatusBar::GetItemID(int index) const { return (index >= 0 && index < GetCount()) ? panes_[index].id : 0; }

int CStatusBar::CommandToIndex(unsigned id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (panes_[i].id == id) return i;
  return -1;
}

void CStatusBar::GetPaneInfo(int index, unsigned& id, std::uint32_t& style, int& width) const {
  if (index < 0 || index >= GetCount()) return;
  id = panes_[index].id;
  style = panes_[index].style;
  width = panes_[index].width;
}

void CStatusBar::SetPaneInfo(int index, unsigned id, std::uint32_t style, int width) {
  if (index < 0 || index >= GetCount()) return;
  Pane& pane = panes_[index];
  const bool layoutChanged =
      ((pane.style ^ style) & (panestyle::kStretch | panestyle::kNoBorders)) || pane.width != width;
  pane.id = id;
  pane.style = style;
  pane.width = width;
  if (layoutChanged)
    Rebuild();
  else
    Show(index);
}

std::uint32_t CStatusBar::GetPaneStyle(int index) const {
  return (index >= 0 && index < GetCount()) ? panes_[index].style : 0;
}

void CStatusBar::SetPaneStyle(int index, std::uint32_t style) {
  if (index < 0 || index >= GetCount() || panes_[index].style == style) return;
  SetPaneInfo(index, panes_[index].id, style, panes_[index].width);
}

void CStatusBar::ReservePaneText(int index, const QString& widest) {
  if (index < 0 || index >= GetCount() || panes_[index].reserved == widest) return;
  panes_[index].reserved = widest;
  Rebuild();
}

QString CStatusBar::GetPaneText(int index) const {
  return (index >= 0 && index < GetCount()) ? panes_[index].text : QString();
}

bool CStatusBar::SetPaneText(int index, const QString& text) {
  if (index < 0 || index >= GetCount()) return false;
  if (panes_[index].text == text) return true;
  panes_[index].text = text;
  Show(index);
  return true;
}

QString CStatusBar::ShownPaneText(int index) const {
  return (index >= 0 && index < GetCount() && panes_[index].label) ? panes_[index].label->text() : QString();
}

void CStatusBar::SetWindowText(const QString& text) {
  const int index = CommandToIndex(0);
  if (index >= 0) SetPaneText(index, text);
}

void CStatusBar::OnUpdateCmdUI(CCmdTarget* target, bool) {
  // A pane is never disabled for want of a handler: it keeps its state.
  CStatusCmdUI ui(this);
  for (int i = 0; i < GetCount(); ++i) {
    if (panes_[i].id == 0) continue;
    ui.m_nID = panes_[i].id;
    ui.m_nIndex = i;
    // The bar's own tables first (it has no entries for panes), then the target's.
    if (!OnCmdMsg(ui.m_nID, Code::Update, &ui)) ui.DoUpdate(target, false);
  }
}
