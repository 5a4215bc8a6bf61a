// A launcher as a desktop's own is one on Wayland: it maps a small window,
// waits until that window has the keyboard, asks the compositor for an
// activation token (xdg_activation_v1) with its surface, the seat and the
// serial of its last input event, and starts a command with the token in
// XDG_ACTIVATION_TOKEN. Its window stays up until the command exits, so that
// the compositor sees the token come from a live, focused client; the
// launcher exits with the command's exit code.
//
//   activation_launcher [options] -- COMMAND [ARG...]
//     --no-token      start COMMAND with no token (nor DESKTOP_STARTUP_ID),
//                     still from a focused window
//     --print-token   print the token and exit; no COMMAND
//     --app-id ID     the app_id the token is asked for
//     --title TITLE   the window's title (default "activation_launcher")
//     --size WxH      the window's size (default 160x120)
//     --timeout SEC   how long to wait for the focus and the token (default 20)
//
// The token is printed as "XDG_ACTIVATION_TOKEN=<token>" on standard output.
// Exit codes of its own: 2 for usage, 3 for no Wayland display or no needed
// global, 4 when the focus or the token did not come in time, 5 when it could
// not fork, 127 when COMMAND could not be started; otherwise the command's
// (128+N for signal N).

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

struct launcher {
  struct wl_display* display;
  struct wl_compositor* compositor;
  struct wl_shm* shm;
  struct xdg_wm_base* wm_base;
  struct wl_seat* seat;
  struct xdg_activation_v1* activation;
  struct wl_keyboard* keyboard;
  struct wl_pointer* pointer;
  struct wl_surface* surface;
  struct xdg_surface* xdg_surface;
  struct xdg_toplevel* toplevel;
  struct wl_buffer* buffer;
  int width, height;
  bool configured;  // the first configure is acknowledged and a buffer attached
  bool keyboard_focus;
  bool activated;  // the last toplevel configure had the activated state
  bool have_serial;
  uint32_t last_serial;  // of the last input event on our surfaces
  char* token;
};

static void fail(int code, const char* message) {
  fprintf(stderr, "activation_launcher: %s\n", message);
  exit(code);
}

// --- shm buffer: one solid colour, enough for a compositor to map the window.

static struct wl_buffer* make_buffer(struct launcher* l) {
  const int stride = l->width * 4;
  const size_t size = (size_t)stride * (size_t)l->height;
  int fd = memfd_create("activation_launcher", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, (off_t)size) < 0) fail(3, "cannot make a shared memory buffer");
  uint32_t* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) fail(3, "cannot map the shared memory buffer");
  for (size_t i = 0; i < size / 4; ++i) pixels[i] = 0xff3060a0u;
  munmap(pixels, size);
  struct wl_shm_pool* pool = wl_shm_create_pool(l->shm, fd, (int32_t)size);
  struct wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, l->width, l->height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

// --- xdg-shell

static void wm_base_ping(void* data, struct xdg_wm_base* wm_base, uint32_t serial) {
  (void)data;
  xdg_wm_base_pong(wm_base, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {.ping = wm_base_ping};

static void xdg_surface_configure(void* data, struct xdg_surface* xdg_surface, uint32_t serial) {
  struct launcher* l = data;
  xdg_surface_ack_configure(xdg_surface, serial);
  if (!l->buffer) l->buffer = make_buffer(l);
  // Every configure is answered by a commit; the size stays ours.
  wl_surface_attach(l->surface, l->buffer, 0, 0);
  wl_surface_damage(l->surface, 0, 0, l->width, l->height);
  wl_surface_commit(l->surface);
  l->configured = true;
}
static const struct xdg_surface_listener xdg_surface_listener = {.configure = xdg_surface_configure};

static void toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t width, int32_t height,
                               struct wl_array* states) {
  (void)toplevel;
  (void)width;
  (void)height;
  struct launcher* l = data;
  l->activated = false;
  const uint32_t* state;
  wl_array_for_each(state, states) {
    if (*state == XDG_TOPLEVEL_STATE_ACTIVATED) l->activated = true;
  }
}
static void toplevel_close(void* data, struct xdg_toplevel* toplevel) {
  (void)data;
  (void)toplevel;
  // The command's run decides when we go; a close request changes nothing.
}
static const struct xdg_toplevel_listener toplevel_listener = {.configure = toplevel_configure,
                                                               .close = toplevel_close};

// --- input: only the serials and the keyboard focus matter.

static void note_serial(struct launcher* l, uint32_t serial) {
  l->last_serial = serial;
  l->have_serial = true;
}

static void keyboard_keymap(void* data, struct wl_keyboard* keyboard, uint32_t format, int32_t fd, uint32_t size) {
  (void)data;
  (void)keyboard;
  (void)format;
  (void)size;
  close(fd);
}
static void keyboard_enter(void* data, struct wl_keyboard* keyboard, uint32_t serial, struct wl_surface* surface,
                           struct wl_array* keys) {
  (void)keyboard;
  (void)keys;
  struct launcher* l = data;
  if (surface != l->surface) return;
  l->keyboard_focus = true;
  note_serial(l, serial);
}
static void keyboard_leave(void* data, struct wl_keyboard* keyboard, uint32_t serial, struct wl_surface* surface) {
  (void)keyboard;
  (void)serial;
  struct launcher* l = data;
  if (surface == l->surface) l->keyboard_focus = false;
}
static void keyboard_key(void* data, struct wl_keyboard* keyboard, uint32_t serial, uint32_t time, uint32_t key,
                         uint32_t state) {
  (void)keyboard;
  (void)time;
  (void)key;
  (void)state;
  note_serial(data, serial);
}
static void keyboard_modifiers(void* data, struct wl_keyboard* keyboard, uint32_t serial, uint32_t depressed,
                               uint32_t latched, uint32_t locked, uint32_t group) {
  (void)data;
  (void)keyboard;
  (void)serial;
  (void)depressed;
  (void)latched;
  (void)locked;
  (void)group;
}
static void keyboard_repeat_info(void* data, struct wl_keyboard* keyboard, int32_t rate, int32_t delay) {
  (void)data;
  (void)keyboard;
  (void)rate;
  (void)delay;
}
static const struct wl_keyboard_listener keyboard_listener = {.keymap = keyboard_keymap,
                                                              .enter = keyboard_enter,
                                                              .leave = keyboard_leave,
                                                              .key = keyboard_key,
                                                              .modifiers = keyboard_modifiers,
                                                              .repeat_info = keyboard_repeat_info};

static void pointer_enter(void* data, struct wl_pointer* pointer, uint32_t serial, struct wl_surface* surface,
                          wl_fixed_t x, wl_fixed_t y) {
  (void)pointer;
  (void)surface;
  (void)x;
  (void)y;
  (void)data;
  (void)serial;
}
static void pointer_leave(void* data, struct wl_pointer* pointer, uint32_t serial, struct wl_surface* surface) {
  (void)data;
  (void)pointer;
  (void)serial;
  (void)surface;
}
static void pointer_motion(void* data, struct wl_pointer* pointer, uint32_t time, wl_fixed_t x, wl_fixed_t y) {
  (void)data;
  (void)pointer;
  (void)time;
  (void)x;
  (void)y;
}
static void pointer_button(void* data, struct wl_pointer* pointer, uint32_t serial, uint32_t time, uint32_t button,
                           uint32_t state) {
  (void)pointer;
  (void)time;
  (void)button;
  (void)state;
  note_serial(data, serial);
}
static void pointer_axis(void* data, struct wl_pointer* pointer, uint32_t time, uint32_t axis, wl_fixed_t value) {
  (void)data;
  (void)pointer;
  (void)time;
  (void)axis;
  (void)value;
}
static const struct wl_pointer_listener pointer_listener = {.enter = pointer_enter,
                                                            .leave = pointer_leave,
                                                            .motion = pointer_motion,
                                                            .button = pointer_button,
                                                            .axis = pointer_axis};

static void seat_capabilities(void* data, struct wl_seat* seat, uint32_t caps) {
  struct launcher* l = data;
  if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !l->keyboard) {
    l->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(l->keyboard, &keyboard_listener, l);
  }
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && !l->pointer) {
    l->pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(l->pointer, &pointer_listener, l);
  }
}
static void seat_name(void* data, struct wl_seat* seat, const char* name) {
  (void)data;
  (void)seat;
  (void)name;
}
static const struct wl_seat_listener seat_listener = {.capabilities = seat_capabilities, .name = seat_name};

// --- globals

static void registry_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                            uint32_t version) {
  struct launcher* l = data;
  if (strcmp(interface, wl_compositor_interface.name) == 0) {
    l->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
  } else if (strcmp(interface, wl_shm_interface.name) == 0) {
    l->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
  } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
    l->wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    xdg_wm_base_add_listener(l->wm_base, &wm_base_listener, l);
  } else if (strcmp(interface, wl_seat_interface.name) == 0 && !l->seat) {
    // Version 4: the keyboard's repeat_info, and none of the pointer's later
    // events (frame, axis_source...) we would have to answer.
    l->seat = wl_registry_bind(registry, name, &wl_seat_interface, version < 4 ? version : 4);
    wl_seat_add_listener(l->seat, &seat_listener, l);
  } else if (strcmp(interface, xdg_activation_v1_interface.name) == 0) {
    l->activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
  }
}
static void registry_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}
static const struct wl_registry_listener registry_listener = {.global = registry_global,
                                                              .global_remove = registry_global_remove};

// --- token

static void token_done(void* data, struct xdg_activation_token_v1* token, const char* value) {
  (void)token;
  struct launcher* l = data;
  l->token = strdup(value);
}
static const struct xdg_activation_token_v1_listener token_listener = {.done = token_done};

// --- event loop with a deadline; SIGCHLD wakes it through a pipe.

static int child_pipe[2] = {-1, -1};

static void on_sigchld(int sig) {
  (void)sig;
  const int saved = errno;
  const char byte = 0;
  ssize_t ignored = write(child_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

// Dispatches events until done(l) holds or the deadline passes (a deadline of
// 0 waits for ever); returns whether done(l) holds. A child's end also returns.
static bool run_until(struct launcher* l, bool (*done)(struct launcher*), double deadline, bool* child_ended) {
  while (!done(l)) {
    while (wl_display_prepare_read(l->display) != 0) wl_display_dispatch_pending(l->display);
    if (wl_display_flush(l->display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(l->display);
      fail(3, "the connection to the compositor broke");
    }
    int timeout_ms = -1;
    if (deadline > 0) {
      const double left = deadline - now();
      if (left <= 0) {
        wl_display_cancel_read(l->display);
        return false;
      }
      timeout_ms = (int)(left * 1000) + 1;
    }
    struct pollfd fds[2] = {{.fd = wl_display_get_fd(l->display), .events = POLLIN},
                            {.fd = child_pipe[0], .events = POLLIN}};
    const int n = poll(fds, 2, timeout_ms);
    if (n < 0 && errno != EINTR) {
      wl_display_cancel_read(l->display);
      fail(3, "poll failed");
    }
    if (n > 0 && (fds[0].revents & POLLIN)) {
      if (wl_display_read_events(l->display) < 0) fail(3, "the connection to the compositor broke");
    } else {
      wl_display_cancel_read(l->display);
      if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR))) fail(3, "the compositor closed the connection");
    }
    if (wl_display_dispatch_pending(l->display) < 0) fail(3, "the connection to the compositor broke");
    if (n > 0 && (fds[1].revents & POLLIN)) {
      char buf[16];
      while (read(child_pipe[0], buf, sizeof buf) > 0) {
      }
      if (child_ended) *child_ended = true;
      return done(l);
    }
  }
  return true;
}

static bool is_focused(struct launcher* l) { return l->configured && l->keyboard_focus && l->have_serial; }
static bool has_token(struct launcher* l) { return l->token != NULL; }
static bool never(struct launcher* l) {
  (void)l;
  return false;
}

// Everything made here goes before the connection does.
static void tear_down(struct launcher* l, struct wl_registry* registry) {
  if (l->buffer) wl_buffer_destroy(l->buffer);
  xdg_toplevel_destroy(l->toplevel);
  xdg_surface_destroy(l->xdg_surface);
  wl_surface_destroy(l->surface);
  if (l->keyboard) wl_keyboard_destroy(l->keyboard);
  if (l->pointer) wl_pointer_destroy(l->pointer);
  if (l->activation) xdg_activation_v1_destroy(l->activation);
  wl_seat_destroy(l->seat);
  xdg_wm_base_destroy(l->wm_base);
  wl_shm_destroy(l->shm);
  wl_compositor_destroy(l->compositor);
  wl_registry_destroy(registry);
  wl_display_roundtrip(l->display);
  wl_display_disconnect(l->display);
  free(l->token);
}

static void usage(void) {
  fprintf(stderr,
          "usage: activation_launcher [--no-token] [--app-id ID] [--title TITLE] [--size WxH] [--timeout SEC] -- "
          "COMMAND [ARG...]\n"
          "       activation_launcher --print-token [--app-id ID] [--title TITLE] [--size WxH] [--timeout SEC]\n");
  exit(2);
}

int main(int argc, char** argv) {
  bool no_token = false, print_only = false;
  const char* app_id = NULL;
  const char* title = "activation_launcher";
  double timeout = 20;
  struct launcher l = {.width = 160, .height = 120};
  int i = 1;
  for (; i < argc; ++i) {
    const char* a = argv[i];
    if (strcmp(a, "--") == 0) {
      ++i;
      break;
    } else if (strcmp(a, "--no-token") == 0) {
      no_token = true;
    } else if (strcmp(a, "--print-token") == 0) {
      print_only = true;
    } else if (strcmp(a, "--app-id") == 0 && i + 1 < argc) {
      app_id = argv[++i];
    } else if (strcmp(a, "--title") == 0 && i + 1 < argc) {
      title = argv[++i];
    } else if (strcmp(a, "--size") == 0 && i + 1 < argc) {
      if (sscanf(argv[++i], "%dx%d", &l.width, &l.height) != 2 || l.width <= 0 || l.height <= 0) usage();
    } else if (strcmp(a, "--timeout") == 0 && i + 1 < argc) {
      timeout = atof(argv[++i]);
      if (timeout <= 0) usage();
    } else {
      usage();
    }
  }
  char** command = argv + i;
  const bool have_command = i < argc;
  if (print_only == have_command || (print_only && no_token)) usage();

  if (pipe2(child_pipe, O_CLOEXEC | O_NONBLOCK) < 0) fail(3, "pipe failed");
  struct sigaction sa = {.sa_handler = on_sigchld, .sa_flags = SA_RESTART | SA_NOCLDSTOP};
  sigemptyset(&sa.sa_mask);
  sigaction(SIGCHLD, &sa, NULL);

  l.display = wl_display_connect(NULL);
  if (!l.display) fail(3, "cannot connect to the Wayland display (WAYLAND_DISPLAY)");
  struct wl_registry* registry = wl_display_get_registry(l.display);
  wl_registry_add_listener(registry, &registry_listener, &l);
  wl_display_roundtrip(l.display);
  if (!l.compositor || !l.shm || !l.wm_base || !l.seat)
    fail(3,
         "the compositor lacks wl_compositor, wl_shm, "
         "xdg_wm_base or wl_seat");
  if (!l.activation && !no_token) fail(3, "the compositor has no xdg_activation_v1");

  l.surface = wl_compositor_create_surface(l.compositor);
  l.xdg_surface = xdg_wm_base_get_xdg_surface(l.wm_base, l.surface);
  xdg_surface_add_listener(l.xdg_surface, &xdg_surface_listener, &l);
  l.toplevel = xdg_surface_get_toplevel(l.xdg_surface);
  xdg_toplevel_add_listener(l.toplevel, &toplevel_listener, &l);
  xdg_toplevel_set_title(l.toplevel, title);
  xdg_toplevel_set_app_id(l.toplevel, "activation_launcher");
  wl_surface_commit(l.surface);

  const double deadline = now() + timeout;
  if (!run_until(&l, is_focused, deadline, NULL)) fail(4, "the window did not get the keyboard focus in time");
  // The focus is there; one roundtrip more lets a configure with the
  // activated state that came with it be read, for the log's sake.
  wl_display_roundtrip(l.display);
  fprintf(stderr, "activation_launcher: focused (serial %u, activated state %s)\n", l.last_serial,
          l.activated ? "yes" : "no");

  if (!no_token) {
    struct xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(l.activation);
    xdg_activation_token_v1_add_listener(token, &token_listener, &l);
    xdg_activation_token_v1_set_serial(token, l.last_serial, l.seat);
    xdg_activation_token_v1_set_surface(token, l.surface);
    if (app_id) xdg_activation_token_v1_set_app_id(token, app_id);
    xdg_activation_token_v1_commit(token);
    if (!run_until(&l, has_token, deadline, NULL)) fail(4, "no activation token came in time");
    xdg_activation_token_v1_destroy(token);
    printf("XDG_ACTIVATION_TOKEN=%s\n", l.token);
    fflush(stdout);
  }
  if (print_only) {
    tear_down(&l, registry);
    return 0;
  }

  const pid_t pid = fork();
  if (pid < 0) fail(5, "fork failed");
  if (pid == 0) {
    signal(SIGCHLD, SIG_DFL);
    unsetenv("DESKTOP_STARTUP_ID");
    if (no_token) {
      unsetenv("XDG_ACTIVATION_TOKEN");
    } else {
      setenv("XDG_ACTIVATION_TOKEN", l.token, 1);
    }
    execvp(command[0], command);
    fprintf(stderr, "activation_launcher: cannot start %s: %s\n", command[0], strerror(errno));
    _exit(127);
  }

  // Keep the window answering the compositor while the command runs.
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) fail(5, "waitpid failed");
    bool ended = false;
    run_until(&l, never, 0, &ended);
  }
  tear_down(&l, registry);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}
