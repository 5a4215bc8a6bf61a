#pragma once

// A small main window on the frame, with its own template, menu, strings and
// a few commands, and an application object with a command of its own.

#include <QString>

#include <vector>

#include "frame/modeless_main.h"
#include "platform/app.h"

namespace testids {
inline constexpr unsigned kTemplate = 500;
inline constexpr unsigned kBitmap = 500;
inline constexpr unsigned kTitle = 57344;
inline constexpr unsigned kDialogCommand = 0x8101;      // handled by the dialog
inline constexpr unsigned kAppCommand = 0x8100;         // handled by the application only
inline constexpr unsigned kBothCommand = 0x8102;        // handled by both; the dialog's wins
inline constexpr unsigned kNestedFirst = 0x8103;        // first item of a nested popup, state handler only
inline constexpr unsigned kNoHandler = 0x8105;          // nobody handles it
inline constexpr unsigned kSystemRange = 0xF100;        // system-command range, no handler
inline constexpr unsigned kPastSystemPrompts = 0xF1F0;  // system range, but its own prompt id
inline constexpr unsigned kLowCommand = 0x7000;         // below the range routed to the application
inline constexpr unsigned kNoString = 0x8106;           // handled, but has no string
inline constexpr unsigned kClockPane = frameids::kPaneClock;
inline constexpr int kEdit = 1001;
inline constexpr int kButton = 1002;
inline constexpr int kLabel = 1003;
}  // namespace testids

class TestApp : public CWinApp {
 public:
  std::vector<unsigned> commands;  // what reached the application's handlers
  void OnAppCommand(unsigned id) { commands.push_back(id); }
  HS_DECLARE_MESSAGE_MAP()
};

class TestDlg : public CModelessMain {
 public:
  static int liveCount;                   // objects alive; the frame must delete its own
  static std::vector<unsigned> commands;  // what reached the dialog's handlers
  static int nestedUpdates;               // runs of the nested popup's first-item state handler
  static int clockUpdates;                // runs of the clock pane's state handler

  TestDlg() { ++liveCount; }
  bool CreateDefault();

  // A window that gets no timer, or no status bar, as when the desktop refuses them.
  bool failTimers = false;
  bool failStatusBar = false;
  unsigned SetTimer(unsigned id, int periodMs) override {
    return failTimers ? 0 : CModelessMain::SetTimer(id, periodMs);
  }

  void OnDialogCommand(unsigned id) { commands.push_back(id); }
  void OnUpdateNested(CCmdUI*) { ++nestedUpdates; }
  void OnUpdateClock(CCmdUI* ui) {
    ++clockUpdates;
    ui->SetText(QString::number(clockUpdates));
    ui->Enable(true);
  }

  HS_DECLARE_MESSAGE_MAP()

 protected:
  ~TestDlg() override { --liveCount; }
  bool CreateStatusBar() override { return !failStatusBar && CModelessMain::CreateStatusBar(); }
};

// Installs the test resources (strings, template 500, menu 500, bitmap, icon).
void InstallTestResources(bool withIcon = true, unsigned omitString = 0);

extern const unsigned kTestIndicators[5];
extern const unsigned kTestButtons[9];
