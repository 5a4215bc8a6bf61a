#pragma once

// Ids the frame itself answers.
namespace frameids {
inline constexpr unsigned kAbout = 40003;
inline constexpr unsigned kAboutTemplate = 132;
// The program's string of the same id names it and its version in the About
// box: the program, not the frame, knows both.
inline constexpr unsigned kAboutProgramString = kAboutTemplate;
inline constexpr unsigned kTimerId = 1;
inline constexpr int kTimerPeriodMs = 1000;
inline constexpr unsigned kFirstSystemPrompt = 0xEF00;  // prompts standing for system commands
inline constexpr unsigned kSystemCommandEnd = 0xF1F0;
inline constexpr unsigned kPaneCaps = 59137;
inline constexpr unsigned kPaneNum = 59138;
inline constexpr unsigned kPaneScroll = 59139;
inline constexpr unsigned kPaneClock = 59142;
}  // namespace frameids
