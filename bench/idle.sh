#!/usr/bin/env bash
# What the program costs while it waits, against a bare Qt 6 dialog whose
# clock label a one-second timer updates (baseline_dialog --clock), both
# running side by side on one Xvfb with openbox and an XEmbed tray:
#   1. both windows shown, for SECONDS seconds: context switches (all threads,
#      voluntary and not: each is a wake-up or a preemption) and CPU time;
#   2. the program hidden in the notification area («Программа → Спрятать»
#      by keys), for SECONDS seconds: its wake-ups a second.
# Prints the figures and the ratios ours / baseline.
#   bench/idle.sh [build-dir] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-20}
ours=$build/app/parovik
base=$build/bench/baseline_dialog
title='Расчет свойств воды и пара на линии насыщения'
[[ -x $ours && -x $base ]] || { echo "build $ours and $base first"; exit 1; }
[[ -z ${DISPLAY:-} ]] && exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime LC_ALL=${LC_ALL:-ru_RU.UTF-8}
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

wait_for() {  # wait_for SECONDS COMMAND...: polls the command until it succeeds
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

openbox >/dev/null 2>&1 &
pids+=($!)
wait_for 10 xprop -root _NET_SUPPORTING_WM_CHECK
bash "$(dirname "$0")/../tests/e2e/xembed_tray.sh" --edge bottom >/dev/null 2>&1 &
pids+=($!)
wait_for 10 /usr/bin/python3 "$(dirname "$0")/../tests/e2e/tray_owned.py"

"$ours" >/dev/null 2>&1 &
ours_pid=$!
pids+=("$ours_pid")
"$base" --clock >/dev/null 2>&1 &
base_pid=$!
pids+=("$base_pid")
wait_for 30 xdotool search --onlyvisible --name "^$title\$"
wait_for 30 xdotool search --onlyvisible --name '^Baseline dialog$'
sleep 3  # start-up work (fonts, accessibility probing) done before measuring

# "<context switches> <CPU ms>" of a process so far, over all its threads.
sample() {
  local pid=$1 switches=0 n ticks
  for status in /proc/"$pid"/task/*/status; do
    while read -r key n; do
      [[ $key == voluntary_ctxt_switches: || $key == nonvoluntary_ctxt_switches: ]] && switches=$((switches + n))
    done <"$status" 2>/dev/null || true
  done
  # utime and stime, fields 14 and 15 (the name in field 2 holds no blank here).
  ticks=$(awk '{print $14 + $15}' /proc/"$pid"/stat)
  echo "$switches $((ticks * 1000 / $(getconf CLK_TCK)))"
}

read -r o_sw0 o_cpu0 < <(sample "$ours_pid")
read -r b_sw0 b_cpu0 < <(sample "$base_pid")
sleep "$seconds"
read -r o_sw1 o_cpu1 < <(sample "$ours_pid")
read -r b_sw1 b_cpu1 < <(sample "$base_pid")
o_sw=$((o_sw1 - o_sw0)) o_cpu=$((o_cpu1 - o_cpu0))
b_sw=$((b_sw1 - b_sw0)) b_cpu=$((b_cpu1 - b_cpu0))
echo "shown, $seconds s, clock ticking:"
LC_ALL=C awk -v o="$o_sw" -v b="$b_sw" -v s="$seconds" \
  'BEGIN {printf "  context switches: ours %d (%.1f/s), baseline %d (%.1f/s), ratio %.2f\n", o, o / s, b, b / s, o / (b ? b : 1)}'
LC_ALL=C awk -v o="$o_cpu" -v b="$b_cpu" \
  'BEGIN {printf "  CPU time: ours %d ms, baseline %d ms, ratio %.2f\n", o, b, o / (b ? b : 1)}'

# «Программа → Спрятать» by keys: Alt takes the menu bar, Down opens the
# first menu on its first item, Return chooses it.
window=$(xdotool search --onlyvisible --name "^$title\$" | head -1)
xdotool windowactivate --sync "$window"
xdotool key --clearmodifiers Alt_L
sleep 0.3
xdotool key Down
sleep 0.3
xdotool key Return
if ! wait_for 10 bash -c "! xdotool search --onlyvisible --name '^$title\$'"; then
  echo "the window did not go into the notification area" >&2
  exit 1
fi
sleep 2
read -r o_sw0 o_cpu0 < <(sample "$ours_pid")
sleep "$seconds"
read -r o_sw1 o_cpu1 < <(sample "$ours_pid")
echo "hidden in the notification area, $seconds s:"
LC_ALL=C awk -v o="$((o_sw1 - o_sw0))" -v c="$((o_cpu1 - o_cpu0))" -v s="$seconds" \
  'BEGIN {printf "  context switches: ours %d (%.2f/s), CPU time %d ms\n", o, o / s, c}'
