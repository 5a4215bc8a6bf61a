#pragma once

#include "frame/frame_ids.h"

// Resource, control and command ids of the calculation window.
namespace rid {

inline constexpr unsigned kMainDialog = 102;  // dialog template, main menu, icon, toolbar bitmap
inline constexpr unsigned kTrayMenu = 130;

// Controls of template 102.
inline constexpr int kEditHSteam = 1011;
inline constexpr int kEditHWater = 1012;
inline constexpr int kEditTemperature = 1013;
inline constexpr int kEditPressure = 1014;
inline constexpr int kRadioTemperature = 1015;
inline constexpr int kRadioPressure = 1016;
inline constexpr int kEditSWater = 1017;
inline constexpr int kEditSSteam = 1018;
inline constexpr int kComboPressureUnit = 1027;
inline constexpr int kComboTemperatureUnit = 1028;

// Commands.
inline constexpr unsigned kCalculate = 32772;
inline constexpr unsigned kRestore = 32773;
inline constexpr unsigned kHide = 32775;
inline constexpr unsigned kTrayExit = 32777;
inline constexpr unsigned kCalculator = 32780;
inline constexpr unsigned kCopyResults = 32781;
inline constexpr unsigned kStatesTable = 32782;
inline constexpr unsigned kDiagram = 32783;
inline constexpr unsigned kAbout = frameids::kAbout;

// Status panes (the frame answers them).
inline constexpr unsigned kPaneCaps = frameids::kPaneCaps;
inline constexpr unsigned kPaneNum = frameids::kPaneNum;
inline constexpr unsigned kPaneScroll = frameids::kPaneScroll;
inline constexpr unsigned kPaneClock = frameids::kPaneClock;

}  // namespace rid
