#pragma once

// Toggle states of the lock keys. On X11 they are the keyboard's Caps Lock,
// Num Lock and Scroll Lock indicators (XKB). On Wayland they are the locked
// modifiers the compositor last sent the program's own keyboard object (at
// every keyboard focus and change while focused; Scroll Lock has none, so it
// counts as off). Elsewhere, and on Wayland until the compositor has sent
// them, the lock modifiers carried by the last key event the program received
// stand in, and without either a toggle counts as off.

#include <functional>

enum class LockKey { CapsLock, NumLock, ScrollLock };

bool IsKeyToggled(LockKey key);

// Where a window reads toggle states from: IsKeyToggled, unless a window is
// given another source (a test's stand-in for the keyboard).
using KeyToggleSource = std::function<bool(LockKey)>;

// Notes the native modifier mask of a key event (the fallback source).
void NoteKeyEventModifiers(unsigned nativeModifiers);
