#!/usr/bin/env bash
# End-to-end test of the real program on a real X server (run it under
# dbus-run-session, xvfb-run and with_atspi.sh): it starts with exactly one
# window of its title, a second start exits 0 and leaves one window, and
# closing the window ends the program with exit code 0.
set -uo pipefail
# shellcheck source=xdo_search.sh
source "$(dirname "${BASH_SOURCE[0]}")/xdo_search.sh"

program=$1
here=$(cd "$(dirname "$0")" && pwd)
title='Расчет свойств воды и пара на линии насыщения'
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
export LC_ALL=${LC_ALL:-ru_RU.UTF-8}
failures=0
pid=

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }
cleanup() {
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT

windows() { xdo_search --onlyvisible --name "^${title}\$"; }

wait_for_windows() {  # count, seconds
  local want=$1 deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    [[ $(windows | wc -l) -eq $want ]] && return 0
    sleep 0.2
  done
  return 1
}

"$program" &
pid=$!
if wait_for_windows 1 20; then pass "one window titled \"$title\""; else fail "no single window ($(windows | wc -l))"; fi

start=$(date +%s%N)
timeout 20 "$program"
rc=$?
elapsed=$((($(date +%s%N) - start) / 1000000))
if [[ $rc -eq 0 ]]; then pass "second start exits 0 (${elapsed} ms)"; else fail "second start exit code $rc"; fi
# Nothing to wait for: a second window, had anything opened one, would be up
# within half a second; none may come.
sleep 0.5
count=$(windows | wc -l)
if [[ $count -eq 1 ]]; then pass "still one window"; else fail "$count windows after the second start"; fi
if kill -0 "$pid" 2>/dev/null; then pass "first instance still runs"; else fail "first instance gone"; fi

# Close it as a user of a screen reader does: the toolbar's exit button,
# found by its accessible name and pressed through AT-SPI.
closed=no
if /usr/bin/python3 "$here/atspi_press.py" 'Выход'; then
  for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then closed=yes; break; fi
    sleep 0.1
  done
fi
if [[ $closed == yes ]]; then
  wait "$pid"
  rc=$?
  pid=
  if [[ $rc -eq 0 ]]; then pass "closing the window ends the program with 0"; else fail "exit code $rc after closing"; fi
else
  fail "the window did not close"
fi

if ((failures == 0)); then echo "e2e: 5 passed, 0 failed"; exit 0; fi
echo "e2e: $failures failed"
exit 1
