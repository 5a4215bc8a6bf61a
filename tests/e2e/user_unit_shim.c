/* Preloaded into GNOME Shell by the GNOME test: the shell then takes itself
 * for a unit of the user's service manager, as it is in a real GNOME session,
 * and asks that manager (our stand-in on the test's session bus) whether IBus
 * has a unit of its own. Without this the shell forks ibus-daemon itself, with
 * JavaScript run in the forked child before exec, which now and then
 * deadlocks there, and the shell never finishes starting. */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

int sd_pid_get_user_unit(pid_t pid, char** unit);

int sd_pid_get_user_unit(pid_t pid, char** unit) {
  if (unit == NULL) {
    return -EINVAL;
  }
  if (pid != 0 && pid != getpid()) {
    return -ENODATA;
  }
  *unit = strdup("org.gnome.Shell@wayland.service");
  return *unit != NULL ? 0 : -ENOMEM;
}
