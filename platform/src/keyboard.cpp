#include "platform/keyboard.h"

#include <QGuiApplication>

#include <string_view>

#if HS_HAVE_XKB
#include <X11/XKBlib.h>

#include "x11_display.h"
#endif

#if HS_HAVE_WAYLAND
#include <qpa/qplatformnativeinterface.h>
#include <unistd.h>
#include <wayland-client.h>

#include "platform/post.h"
#endif

namespace {

unsigned g_lastNativeModifiers = 0;

[[maybe_unused]] const char* IndicatorName(LockKey key) {
  switch (key) {
    case LockKey::CapsLock:
      return "Caps Lock";
    case LockKey::NumLock:
      return "Num Lock";
    case LockKey::ScrollLock:
      return "Scroll Lock";
  }
  return "";
}

// Modifier bits of an X11 key event, and of the XKB state a Wayland
// compositor sends: Lock for Caps Lock, Mod2 for Num Lock (the usual
// mapping); Scroll Lock has no modifier.
bool FromModifiers(LockKey key, unsigned modifiers) {
  constexpr unsigned kLockMask = 1u << 1;
  constexpr unsigned kMod2Mask = 1u << 4;
  switch (key) {
    case LockKey::CapsLock:
      return modifiers & kLockMask;
    case LockKey::NumLock:
      return modifiers & kMod2Mask;
    case LockKey::ScrollLock:
      return false;
  }
  return false;
}

#if HS_HAVE_WAYLAND
// On Wayland the compositor tells a client the lock state only through its
// wl_keyboard objects, at keyboard focus and whenever it changes while the
// client has the focus; Qt 6.4 keeps that to itself until the next key event.
// So the program holds a wl_keyboard of its own on Qt's connection (the
// compositor sends enter and modifiers to every keyboard object of the client
// that owns the focused surface), bound from the first seat as Qt's is.
struct WaylandLocks {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  bool known = false;  // a modifiers event has come
  unsigned locked = 0;
};

WaylandLocks g_wayland;

void OnKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
void OnEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void OnLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void OnKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t locked, uint32_t) {
  const bool changed = !g_wayland.known || locked != g_wayland.locked;
  g_wayland.known = true;
  g_wayland.locked = locked;
  // Nothing else may be going on: an empty message gets the panes an idle pass.
  if (changed) PostToLoop(QCoreApplication::instance(), [] {});
}
void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnEnter, OnLeave, OnKey, OnModifiers, OnRepeatInfo};

void OnSeatCapabilities(void*, wl_seat* seat, uint32_t capabilities) {
  const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  if (hasKeyboard && !g_wayland.keyboard) {
    g_wayland.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(g_wayland.keyboard, &kKeyboardListener, nullptr);
  } else if (!hasKeyboard && g_wayland.keyboard) {
    wl_keyboard_release(g_wayland.keyboard);  // seat version >= 3, asked for below
    g_wayland.keyboard = nullptr;
    g_wayland.known = false;
  }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {OnSeatCapabilities, OnSeatName};

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  if (g_wayland.seat || std::string_view(interface) != wl_seat_interface.name || version < 3) return;
  g_wayland.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 3));
  wl_seat_add_listener(g_wayland.seat, &kSeatListener, nullptr);
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// Starts listening on the application's Wayland connection, once; the
// answers come through Qt's own dispatching of the connection's events.
void ListenToWaylandLocks() {
  if (!qApp || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
  if (display == nullptr || display == g_wayland.display) return;
  // A new connection (a new application object): the old objects went with the old one.
  g_wayland = WaylandLocks{};
  g_wayland.display = display;
  g_wayland.registry = wl_display_get_registry(display);
  wl_registry_add_listener(g_wayland.registry, &kRegistryListener, nullptr);
  wl_display_flush(display);
}
#endif

}  // namespace

bool IsKeyToggled(LockKey key) {
#if HS_HAVE_XKB
  if (Display* display = ApplicationX11Display()) {
    const Atom name = XInternAtom(display, IndicatorName(key), True);
    Bool on = False;
    if (name != None && XkbGetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr)) return on;
    return false;
  }
#endif
#if HS_HAVE_WAYLAND
  ListenToWaylandLocks();
  if (g_wayland.keyboard && g_wayland.known) return FromModifiers(key, g_wayland.locked);
#endif
  return FromModifiers(key, g_lastNativeModifiers);
}

void NoteKeyEventModifiers(unsigned nativeModifiers) { g_lastNativeModifiers = nativeModifiers; }
