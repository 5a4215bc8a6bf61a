#pragma once

// Identifiers and style bits shared between the platform layer and the windows
// built on it. The values are the program's own resource and command ids.

#include <cstdint>

namespace ids {

// Dialog commands.
inline constexpr unsigned kOk = 1;
inline constexpr unsigned kCancel = 2;

// Framework strings and commands.
inline constexpr unsigned kAppTitle = 57344;     // 0xE000, the application title string
inline constexpr unsigned kIdleMessage = 57345;  // 0xE001, " "
inline constexpr unsigned kAppExit = 57665;
inline constexpr unsigned kHelp = 57670;
inline constexpr unsigned kViewToolbar = 59392;    // 0xE800, also the toolbar's control id
inline constexpr unsigned kViewStatusBar = 59393;  // 0xE801, also the status bar's control id
inline constexpr unsigned kFirstControlBar = 59392;
inline constexpr unsigned kLastControlBar = 59647;

// Ids up to and including this are routed on to the application object.
inline constexpr unsigned kFirstRoutedToApp = 0x8000;
inline constexpr unsigned kLastRoutedToApp = 0xEFFF;
// From here on ids are system commands, never disabled for want of a handler.
inline constexpr unsigned kFirstSystemCommand = 0xF000;

// Menu item id of an entry that opens a nested popup.
inline constexpr unsigned kPopupEntry = 0xFFFFFFFFu;

}  // namespace ids

// Menu-select flags, as the prompt protocol reads them.
namespace menuflags {
inline constexpr unsigned kPopup = 0x0010;
inline constexpr unsigned kMenuBarBreak = 0x0020;
inline constexpr unsigned kMenuBreak = 0x0040;
inline constexpr unsigned kHilite = 0x0080;
inline constexpr unsigned kSeparator = 0x0800;
inline constexpr unsigned kClosed = 0xFFFF;
}  // namespace menuflags

// Control-bar style bits.
namespace barstyle {
inline constexpr std::uint32_t kSizeDynamic = 0x0004;
inline constexpr std::uint32_t kTooltips = 0x0010;
inline constexpr std::uint32_t kFlyBy = 0x0020;
inline constexpr std::uint32_t kAlignTop = 0x2000;
inline constexpr std::uint32_t kAlignBottom = 0x8000;
inline constexpr std::uint32_t kBorderTop = 0x0200;
inline constexpr std::uint32_t kBorderBottom = 0x0800;
}  // namespace barstyle

// Status pane style bits.
namespace panestyle {
inline constexpr std::uint32_t kNoBorders = 0x00000100;
inline constexpr std::uint32_t kPopOut = 0x00000200;
inline constexpr std::uint32_t kDisabled = 0x04000000;
inline constexpr std::uint32_t kStretch = 0x08000000;
}  // namespace panestyle
