#!/usr/bin/env bash
# The real program on sway (headless, no Xwayland), with waybar's tray where
# the scenario wants one; sway_test.py starts the desktop and drives it.
#   sway_test.sh SCENARIO PROGRAM [LAUNCHER]
# sway refuses to run as root: run as root (as CI does), the whole desktop,
# the program and the driver run as "nobody", from copies in a directory of
# their own, since the build tree may lie where only root may enter. Each run
# has a private runtime directory, home and D-Bus session with the
# accessibility bus.
set -uo pipefail
if (($# < 2)); then
  echo "usage: sway_test.sh SCENARIO PROGRAM [LAUNCHER]" >&2
  exit 2
fi
scenario=$1
program=$2
launcher=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

if ((EUID == 0)); then
  work=$(mktemp -d /tmp/hs-sway-e2e.XXXXXX)
  chmod 755 "$work"
  trap 'rm -rf "$work"' EXIT
  cp "$program" "$work/parovik"
  cp "$here/sway_test.sh" "$here/sway_test.py" "$here/atspi_util.py" "$work/"
  args=("$scenario" "$work/parovik")
  if [[ -n $launcher ]]; then
    cp "$launcher" "$work/activation_launcher"
    args+=("$work/activation_launcher")
  fi
  chmod -R a+rX "$work"
  user=nobody
  uid=$(id -u "$user") gid=$(id -g "$user") || {
    echo "FAIL: no user $user to run sway as"
    exit 1
  }
  setpriv --reuid="$uid" --regid="$gid" --clear-groups bash "$work/sway_test.sh" "${args[@]}"
  exit $?
fi

args=("$scenario" "$program")
[[ -n $launcher ]] && args+=("$launcher")
runtime=$(mktemp -d /tmp/hs-sway-run.XXXXXX)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
mkdir -p "$runtime/home"
export XDG_RUNTIME_DIR=$runtime HOME=$runtime/home XDG_CONFIG_HOME=$runtime/home/.config
export XDG_CACHE_HOME=$runtime/home/.cache XDG_DATA_HOME=$runtime/home/.local/share
export LC_ALL=${LC_ALL:-ru_RU.UTF-8}
# Nothing of the caller's desktop: the test's sway is the only display.
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK I3SOCK QT_QPA_PLATFORM XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
unset DBUS_SESSION_BUS_ADDRESS XDG_ACTIVATION_TOKEN DESKTOP_STARTUP_ID
# Qt joins the accessibility bus only once it exists, so it is started first.
# shellcheck disable=SC2016
dbus-run-session -- bash -c '
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
    { echo "FAIL: the accessibility bus did not start"; exit 1; }
  exec /usr/bin/python3 "$@"' bash "$here/sway_test.py" "${args[@]}" 2>&1 |
  grep --line-buffered -v -e '^dbus-daemon\[[0-9]*\]' -e '^SpiRegistry daemon'
exit "${PIPESTATUS[0]}"
