#!/usr/bin/env bash
# Runs a command with a runtime directory of its own (XDG_RUNTIME_DIR),
# removed afterwards. Meant in front of dbus-run-session: the accessibility
# bus's launcher puts its socket in the runtime directory, and with none set
# in ~/.cache/at-spi/bus, one path for every session of the user, so that two
# tests run at once (two builds, two checkouts) took over each other's bus.
set -uo pipefail
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
"$@"
status=$?
rm -rf "$runtime"
exit $status
