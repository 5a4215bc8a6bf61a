#!/usr/bin/env bash
# parovik-cli needs no graphical session: it links no graphical library
# (ldd), runs with no display and with a display that is not there, makes no
# socket and leaves nothing in the runtime directory (where the window keeps
# its one-instance socket), and a reader closing its output early (| head -1)
# ends it quietly with exit code 0.
#   tests/cli/no_display_test.sh path/to/parovik-cli
set -uo pipefail
program=$1
passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

libraries=$(ldd "$program") || fail "ldd $program"
if grep -Ei 'libQt6(Gui|Widgets|Network|DBus|XcbQpa|WaylandClient)|libX11|libxcb|libwayland|libEGL|libGL|libxkbcommon|libdbus' \
    <<<"$libraries"; then
  fail "a graphical library is linked"
else
  pass
fi

runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT

# No display at all, then one that is set but not there.
for display in none absent; do
  if [[ $display == none ]]; then
    run=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime")
  else
    run=(env DISPLAY=:97531 WAYLAND_DISPLAY=wayland-97531 XDG_RUNTIME_DIR="$runtime")
  fi
  out=$("${run[@]}" "$program" --temperature 100 2>"$runtime.err")
  rc=$?
  lines=$(printf '%s\n' "$out" | grep -c .)
  if [[ $rc -eq 0 && $lines -eq 2 && ! -s $runtime.err ]]; then pass; else fail "display $display: exit $rc, $out $(cat "$runtime.err")"; fi
  rm -f "$runtime.err"
done

# A reader that stops after one line: quiet, exit code 0 even under pipefail.
err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --pressure --from 1000 --to 22000000 --count 200000 --csv \
  2>&1 >/dev/null | cat; exit "${PIPESTATUS[0]}")
rc=$?
if [[ $rc -eq 0 && -z $err ]]; then pass; else fail "output to /dev/null: exit $rc, $err"; fi
errfile=$(mktemp)
first=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --table 2>"$errfile" | head -1)
statuses=("${PIPESTATUS[@]}")
if [[ ${statuses[0]} -eq 0 && ! -s $errfile && $first == *"t, °С"* ]]; then
  pass
else
  fail "--table | head -1: exit ${statuses[0]}, $(cat "$errfile")"
fi
env -u DISPLAY -u WAYLAND_DISPLAY "$program" --pressure --from 1000 --to 22000000 --count 1000000 2>"$errfile" | head -1 >/dev/null
statuses=("${PIPESTATUS[@]}")
if [[ ${statuses[0]} -eq 0 && ! -s $errfile ]]; then pass; else fail "series | head -1: exit ${statuses[0]}, $(cat "$errfile")"; fi
rm -f "$errfile"

# Nothing left in the runtime directory: no instance socket, no lock.
if [[ -z $(ls -A "$runtime") ]]; then pass; else fail "left in XDG_RUNTIME_DIR: $(ls -A "$runtime")"; fi

# No socket made, no connection tried (where strace may trace).
if command -v strace >/dev/null && strace -f -qq -o /dev/null true 2>/dev/null; then
  trace=$(mktemp)
  env -u DISPLAY -u WAYLAND_DISPLAY strace -f -qq -e trace=socket,connect,bind -o "$trace" \
    "$program" --table --json >/dev/null 2>&1
  if [[ -s $trace ]]; then fail "sockets: $(cat "$trace")"; else pass; fi
  rm -f "$trace"
else
  echo "strace cannot trace here: the socket check is left out"
fi

echo "no display: $passed passed, $failed failed"
((failed == 0))
