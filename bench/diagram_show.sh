#!/usr/bin/env bash
# The diagram window's first show (loading its module, making it, showing it
# until both charts are painted), one new process a run, on Xvfb and on the
# offscreen platform. Prints the medians of each phase.
#   bench/diagram_show.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-15}
program=$build/bench/diagram_show
module=$build/app/parovik_diagram.so
[[ -x $program && -f $module ]] || { echo "build $program and $module first"; exit 1; }
export LC_ALL=${LC_ALL:-ru_RU.UTF-8}

median() { LC_ALL=C sort -n | LC_ALL=C awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

report() {
  local name=$1 file=$2
  printf '%s (%s runs, median ms): load %s, construct %s, show and paint %s, total %s; slowest total %s\n' \
    "$name" "$runs" "$(cut -d' ' -f1 "$file" | median)" "$(cut -d' ' -f2 "$file" | median)" \
    "$(cut -d' ' -f3 "$file" | median)" "$(cut -d' ' -f4 "$file" | median)" "$(cut -d' ' -f4 "$file" | LC_ALL=C sort -n | tail -1)"
}

offscreen=$(mktemp) xvfb=$(mktemp)
trap 'rm -f "$offscreen" "$xvfb"' EXIT
for ((i = 0; i < runs; i++)); do
  QT_QPA_PLATFORM=offscreen "$program" "$module" >>"$offscreen"
done
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
  for ((i = 0; i < $1; i++)); do QT_QPA_PLATFORM=xcb "$2" "$3"; done' _ "$runs" "$program" "$module" >>"$xvfb"
report offscreen "$offscreen"
report Xvfb "$xvfb"
