#!/usr/bin/env bash
# The real program under GNOME Shell (headless Wayland, no Xwayland): a
# private system bus, a private session bus and HOME and XDG directories of
# its own, so that no user setting and no other session's service leaks in.
# gnome_shell_test.py starts the shell and runs the cases.
#   gnome_shell_test.sh PROGRAM DESKTOP_FILE UNIT_SHIM
set -uo pipefail
program=$1
desktop_file=$2
unit_shim=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 700 "$work"
system_bus_pid=
cleanup() {
  [[ -n $system_bus_pid ]] && kill "$system_bus_pid" 2>/dev/null && wait "$system_bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_STATE_HOME=$HOME/.local/state XDG_DATA_DIRS=/usr/local/share:/usr/share XDG_CONFIG_DIRS=/etc/xdg
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# Settings live in the shell's memory only: nothing read from or written to dconf.
export GSETTINGS_BACKEND=memory
export LC_ALL=${LC_ALL:-ru_RU.UTF-8}
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE DESKTOP_STARTUP_ID XDG_ACTIVATION_TOKEN

# Where /run/systemd/seats exists, the shell asks logind on the system bus
# for its seat and ends if there is no system bus at all; a bus of our own,
# with nobody on it, answers that there is no logind.
cat >"$work/system-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
EOF
dbus-daemon --nofork --config-file="$work/system-bus.conf" >"$work/system-bus.log" 2>&1 &
system_bus_pid=$!
for _ in $(seq 100); do
  [[ -S $work/system-bus ]] && break
  sleep 0.1
done
if [[ ! -S $work/system-bus ]]; then
  echo "FAIL: the private system bus did not start"
  cat "$work/system-bus.log"
  exit 1
fi
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/system-bus

# What the services the session bus starts say (the calendar server, the
# accessibility bus) goes to a log; the test's own lines and errors come here.
# The program on Wayland, then on the shell's Xwayland, each in a session of
# its own.
status=0
for mode in wayland x11; do
  mkdir -p "$work/$mode"
  # shellcheck disable=SC2016
  dbus-run-session -- bash -c 'exec /usr/bin/python3 "$@" 2>&1' bash "$here/gnome_shell_test.py" "$program" \
    "$desktop_file" "$unit_shim" "$work/$mode" "$mode" 2>"$work/$mode/session-bus.log" || status=1
done
exit $status
