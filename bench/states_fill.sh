#!/usr/bin/env bash
# A million rows filled into the table of states as a user sees it: from the
# series asked for to the window painted with the new rows, in a real window
# on Xvfb with openbox (and offscreen for comparison). Prints the benchmark's
# figures for each.
#   bench/states_fill.sh [build-dir] [repetitions]
set -euo pipefail
build=${1:-build}
repetitions=${2:-5}
program=$build/bench/states_bench
[[ -x $program ]] || { echo "build $program first"; exit 1; }
export LC_ALL=${LC_ALL:-ru_RU.UTF-8}
args=(--benchmark_filter='BM_Fill' --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true)

echo "offscreen:"
QT_QPA_PLATFORM=offscreen "$program" "${args[@]}" 2>/dev/null | grep -E '^BM_'
echo "Xvfb + openbox:"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  QT_QPA_PLATFORM=xcb "$@"
  kill "$wm"' _ "$program" "${args[@]}" 2>/dev/null | grep -E '^BM_'
