#include "platform/keyboard.h"

#include <QGuiApplication>

#if HS_HAVE_XKB
#include <X11/XKBlib.h>
#endif

namespace {

std::function<bool(LockKey)>& TestSource() {
  static std::function<bool(LockKey)> source;
  return source;
}

unsigned g_lastNativeModifiers = 0;

[[maybe_unused]] const char* IndicatorName(LockKey key) {
  switch (key) {
    case LockKey::CapsLock: return "Caps Lock";
    case LockKey::NumLock: return "Num Lock";
    case LockKey::ScrollLock: return "Scroll Lock";
  }
  return "";
}

// Modifier bits of an X11 key event: Lock for Caps Lock, Mod2 for Num Lock
// (the usual mapping); Scroll Lock has no modifier.
bool FromModifiers(LockKey key) {
  constexpr unsigned kLockMask = 1u << 1;
  constexpr unsigned kMod2Mask = 1u << 4;
  switch (key) {
    case LockKey::CapsLock: return g_lastNativeModifiers & kLockMask;
    case LockKey::NumLock: return g_lastNativeModifiers & kMod2Mask;
    case LockKey::ScrollLock: return false;
  }
  return false;
}

}  // namespace

bool IsKeyToggled(LockKey key) {
  if (TestSource()) return TestSource()(key);
#if HS_HAVE_XKB
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (Display* display = x11 ? x11->display() : nullptr) {
    const Atom name = XInternAtom(display, IndicatorName(key), True);
    Bool on = False;
    if (name != None && XkbGetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr)) return on;
    return false;
  }
#endif
  return FromModifiers(key);
}

void SetKeyToggleSourceForTesting(std::function<bool(LockKey)> source) { TestSource() = std::move(source); }

void NoteKeyEventModifiers(unsigned nativeModifiers) { g_lastNativeModifiers = nativeModifiers; }
