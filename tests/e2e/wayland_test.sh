#!/usr/bin/env bash
# The real program on Wayland: weston as the compositor, a private D-Bus
# session with the accessibility bus, and wayland_atspi.py reading and driving
# the window through AT-SPI.
#   wayland_test.sh PROGRAM             a headless weston; no X display at all
#   wayland_test.sh --keyboard PROGRAM  run under xvfb-run: weston on the X
#     display, whose keyboard is the seat's (xdotool types into weston's
#     window); the program itself has no DISPLAY. Checks the lock-key panes.
#   wayland_test.sh --diagram [--scale N] [--shot FILE.png] PROGRAM
#     a headless weston (output scale N): the diagram window; with --shot,
#     weston runs with --debug (which lets weston-screenshooter take the
#     output's picture while the diagram shows a state) and the pixman
#     renderer (the headless default draws nothing).
set -uo pipefail
scenario=calculation
backend=headless-backend.so
weston_options=()
shot=
if [[ $1 == --keyboard ]]; then
  scenario=locks
  backend=x11-backend.so
  export HS_X_DISPLAY=$DISPLAY
  shift
elif [[ $1 == --diagram ]]; then
  scenario=diagram
  shift
  while [[ $1 == --scale || $1 == --shot ]]; do
    case $1 in
      --scale) weston_options+=("--scale=$2") ;;
      --shot) shot=$(realpath -m "$2") weston_options+=(--debug --use-pixman) ;;
    esac
    shift 2
  done
fi
program=$1
here=$(cd "$(dirname "$0")" && pwd)
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
export LC_ALL=${LC_ALL:-ru_RU.UTF-8}
unset QT_QPA_PLATFORM XDG_SESSION_TYPE
socket=wl-hs-e2e
weston_pid=
cleanup() {
  [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT

weston --no-config --backend=$backend --socket=$socket --idle-time=0 "${weston_options[@]}" >"$runtime/weston.log" 2>&1 &
weston_pid=$!
unset DISPLAY
for _ in $(seq 100); do
  [[ -S $runtime/$socket ]] && break
  sleep 0.1
done
if [[ ! -S $runtime/$socket ]]; then
  echo "FAIL: weston did not start"
  cat "$runtime/weston.log"
  exit 1
fi
export WAYLAND_DISPLAY=$socket

# Qt joins the accessibility bus only once it exists, so it is started first.
# shellcheck disable=SC2016
dbus-run-session -- bash -c '
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
    { echo "FAIL: the accessibility bus did not start"; exit 1; }
  exec /usr/bin/python3 "$@"' bash "$here/wayland_atspi.py" $scenario "$program" "$runtime/protocol.log" \
  ${shot:+"$shot"} 2>&1 |
  grep -v -e '^dbus-daemon\[[0-9]*\]' -e '^SpiRegistry daemon'
exit "${PIPESTATUS[0]}"
