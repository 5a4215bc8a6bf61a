#include <cstdio>
#include <cstdlib>

#include "app/saturation_app.h"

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
  return RunApplication(argc, argv);
}
