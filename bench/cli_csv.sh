#!/usr/bin/env bash
# How long parovik-cli takes to write a long series as CSV: 1,000,000 states
# (the most a series may have) from 1000 Pa to 22 MPa, to /dev/null, several
# runs; prints each run's wall time and peak memory, then the median and the
# rate. The target is 1 s or less per million rows; nothing here fails on a
# time, the figures are for reading.
#   bench/cli_csv.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
program=$build/app/cli/parovik-cli
[[ -x $program ]] || { echo "build $program first (cmake --build $build --target parovik-cli)"; exit 1; }
args=(--pressure --from 1000 --to 22000000 --count 1000000 --csv)

# The output is checked once: a header and a million lines.
lines=$("$program" "${args[@]}" | wc -l)
[[ $lines -eq 1000001 ]] || { echo "expected 1000001 lines, got $lines"; exit 1; }
bytes=$("$program" "${args[@]}" | wc -c)

echo "parovik-cli ${args[*]} > /dev/null"
echo "$(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg); $((bytes / 1000000)) MB of CSV"
stats=$(mktemp)
trap 'rm -f "$stats"' EXIT
times=()
for ((i = 1; i <= runs; i++)); do
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$stats" "$program" "${args[@]}" >/dev/null
  ms=$((($(date +%s%N) - start) / 1000000))
  times+=("$ms")
  printf 'run %d: %4d ms, peak RSS %d KiB\n' "$i" "$ms" "$(tail -1 "$stats")"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
best=$(printf '%s\n' "${times[@]}" | sort -n | head -1)
echo "median $median ms, best $best ms: $((1000000 * 1000 / median)) rows/s (target: 1,000,000 rows in <= 1000 ms)"
