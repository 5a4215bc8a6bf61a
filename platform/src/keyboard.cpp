#include "platform/keyboard.h"

#include <QGuiApplication>

#include <string_view>

#if HS_HAVE_XKB
#include <QAbstractNativeEventFilter>
#include <QPointer>

#include <X11/XKBlib.h>

#include <cstdint>
#include <cstring>

#include "platform/post.h"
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

#if HS_HAVE_XKB
// On X11 the server tells every client that asks when an indicator changes,
// whichever client has the focus. The states are read once and then kept from
// those events: asking the server on each idle pass cost three round trips a
// second (each waking both of the program's X threads) while the clock ticks.
class XkbIndicators : public QAbstractNativeEventFilter {
 public:
  // Answers whether the states are known (read and watched) on display.
  bool Watch(Display* display) {
    if (display == display_ && qApp == app_) return known_;
    display_ = display;
    app_ = qApp;
    known_ = false;
    int opcode = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventBase_, &error, &major, &minor)) return false;
    for (const LockKey key : {LockKey::CapsLock, LockKey::NumLock, LockKey::ScrollLock}) {
      const Atom name = XInternAtom(display, IndicatorName(key), True);
      int index = -1;
      if (name == None || !XkbGetNamedIndicator(display, name, &index, nullptr, nullptr, nullptr)) index = -1;
      index_[static_cast<int>(key)] = index;
    }
    // Selected before the states are read, so that no change falls between.
    if (!XkbSelectEventDetails(display, XkbUseCoreKbd, XkbIndicatorStateNotify, XkbAllIndicatorsMask,
                               XkbAllIndicatorsMask))
      return false;
    unsigned state = 0;
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success) return false;
    state_ = state;
    app_->installNativeEventFilter(this);
    known_ = true;
    return true;
  }

  bool On(LockKey key) const {
    const int index = index_[static_cast<int>(key)];
    return index >= 0 && index < 32 && ((state_ >> index) & 1u);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (!known_ || type != "xcb_generic_event_t") return false;
    // XKB's events share one code; the kind is the second byte. An indicator
    // event carries the whole state at offset 12, in the client's byte order.
    const auto* bytes = static_cast<const unsigned char*>(message);
    if ((bytes[0] & 0x7f) != eventBase_ || bytes[1] != XkbIndicatorStateNotify) return false;
    std::uint32_t state = 0;
    std::memcpy(&state, bytes + 12, sizeof state);
    if (state != state_) {
      state_ = state;
      // Nothing else may be going on: an empty message gets the panes an idle pass.
      PostToLoop(QCoreApplication::instance(), [] {});
    }
    return false;
  }

 private:
  Display* display_ = nullptr;
  QPointer<QCoreApplication> app_;
  bool known_ = false;
  int eventBase_ = -1;
  int index_[3] = {-1, -1, -1};
  std::uint32_t state_ = 0;
};

// Never destroyed: a filter's destructor looks for the event dispatcher,
// which is gone by the time static objects are.
XkbIndicators& Xkb() {
  static auto* indicators = new XkbIndicators;
  return *indicators;
}
#endif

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
  if (Display* display = ApplicationX11Display()) return Xkb().Watch(display) && Xkb().On(key);
#endif
#if HS_HAVE_WAYLAND
  ListenToWaylandLocks();
  if (g_wayland.keyboard && g_wayland.known) return FromModifiers(key, g_wayland.locked);
#endif
  return FromModifiers(key, g_lastNativeModifiers);
}

void NoteKeyEventModifiers(unsigned nativeModifiers) { g_lastNativeModifiers = nativeModifiers; }
