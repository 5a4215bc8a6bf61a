#include <cstdio>
#include <cstdlib>

#include "app/saturation_app.h"
#include "platform/display_startup.h"

// The one application object, made before the program's entry runs.
static CSaturationApp theApp;

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
  // Without a graphical session Qt would abort; say so plainly instead. A
  // platform named explicitly (offscreen, say) needs none.
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "parovik: this program needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set)\n");
    return 1;
  }
  // A display that is set but cannot be reached: one line and exit 1 as well,
  // and Wayland falling back to X11 without a word.
  GuardDisplayStartup("parovik");
  return RunApplication(argc, argv);
}
