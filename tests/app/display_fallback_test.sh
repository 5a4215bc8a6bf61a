#!/usr/bin/env bash
# Run on an X server (xvfb-run): where Wayland cannot be used (no compositor
# behind WAYLAND_DISPLAY, or no Qt Wayland plugin) the program opens its
# window on X11, with nothing on stderr; Wayland named explicitly in
# QT_QPA_PLATFORM is honoured, with no fallback.
set -uo pipefail
program=$1
qt_platforms=$2  # the directory of Qt's platform plugins
work=$(mktemp -d)
chmod 700 "$work"
pid=
cleanup() {
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
passed=0
failed=0
wl=wl-hs-5x-none

source "$(dirname "$0")/without_wayland_plugin.sh"
without_wayland_plugin=$(copy_without_wayland_plugin "$program" "$qt_platforms" "$work")

windows() { xdotool search --onlyvisible --class '^parovik$' 2>/dev/null | wc -l; }

# name | environment | program
cases=(
  "no compositor|WAYLAND_DISPLAY=$wl|$program"
  "no compositor, in a Wayland session|WAYLAND_DISPLAY=$wl XDG_SESSION_TYPE=wayland|$program"
  "no Wayland plugin|WAYLAND_DISPLAY=$wl XDG_SESSION_TYPE=wayland|$without_wayland_plugin"
)
n=0
for case in "${cases[@]}"; do
  IFS='|' read -r name environment binary <<<"$case"
  n=$((n + 1))
  runtime=$work/run$n
  mkdir -m 700 "$runtime"
  # shellcheck disable=SC2086
  env -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE XDG_RUNTIME_DIR="$runtime" $environment "$binary" 2>"$work/stderr$n" &
  pid=$!
  shown=0
  for _ in $(seq 100); do
    if [[ $(windows) -eq 1 ]]; then shown=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
  if [[ $shown -eq 1 && ! -s $work/stderr$n ]]; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name: window shown: $shown; stderr:"
    cat "$work/stderr$n"
    failed=$((failed + 1))
  fi
  # The next case starts with no window of ours left (one left over would
  # count as the next case's window).
  for _ in $(seq 50); do [[ $(windows) -eq 0 ]] && break; sleep 0.1; done
  if [[ $(windows) -ne 0 ]]; then
    echo "FAIL: $name: the window is still up 5 s after the program was ended"
    failed=$((failed + 1))
    break
  fi
done

output=$(env -u XDG_SESSION_TYPE XDG_RUNTIME_DIR="$work" WAYLAND_DISPLAY=$wl QT_QPA_PLATFORM=wayland \
           timeout 20 "$program" 2>&1 >/dev/null)
rc=$?
if [[ $rc -eq 1 && $output == "parovik: cannot open a window: the Wayland display $wl cannot be reached" ]]; then
  passed=$((passed + 1))
else
  echo "FAIL: Wayland named explicitly: exit code $rc, stderr: $output"
  failed=$((failed + 1))
fi

echo "display fallback: $passed passed, $failed failed"
((failed == 0))
