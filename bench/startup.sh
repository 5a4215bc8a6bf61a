#!/usr/bin/env bash
# Start-up figures of the real program against a bare Qt 6 dialog of the same
# size and widgets, measured alternately in the same run on Xvfb: the time from
# process start until its window is mapped, and the peak resident memory of a
# run from start to close. Prints the medians and the ratios ours / baseline.
#   bench/startup.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-15}
ours=$build/app/parovik
base=$build/bench/baseline_dialog
[[ -x $ours && -x $base ]] || { echo "build $ours and $base first"; exit 1; }
[[ -z ${DISPLAY:-} ]] && exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$@"

# A login session's runtime directory (/run/user/UID) is a tmpfs: the single
# instance's lock file is synced to disk when written, which costs nothing
# there and tens of ms on a disk.
runtime=$(mktemp -d -p "$( [[ -d /dev/shm && -w /dev/shm ]] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime LC_ALL=${LC_ALL:-ru_RU.UTF-8}
trap 'rm -rf "$runtime"' EXIT

# One run: prints "<ms to mapped> <peak RSS in KiB>".
measure() {
  local program=$1 title=$2 stats start pid ms
  stats=$(mktemp)
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$stats" "$program" &
  pid=$!
  local deadline=$((SECONDS + 30))
  until xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1; do
    if ((SECONDS >= deadline)) || ! kill -0 "$pid" 2>/dev/null; then
      echo "$program showed no window" >&2
      exit 1
    fi
    sleep 0.005
  done
  ms=$((($(date +%s%N) - start) / 1000000))
  sleep 0.3
  pkill -TERM -P "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$ms $(tail -1 "$stats")"
  rm -f "$stats"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

ours_ms=() ours_kb=() base_ms=() base_kb=()
for ((i = 0; i < runs; i++)); do
  read -r ms kb < <(measure "$ours" 'Расчет свойств воды и пара на линии насыщения')
  ours_ms+=("$ms") ours_kb+=("$kb")
  read -r ms kb < <(measure "$base" 'Baseline dialog')
  base_ms+=("$ms") base_kb+=("$kb")
done

m_ours_ms=$(printf '%s\n' "${ours_ms[@]}" | median)
m_base_ms=$(printf '%s\n' "${base_ms[@]}" | median)
m_ours_kb=$(printf '%s\n' "${ours_kb[@]}" | median)
m_base_kb=$(printf '%s\n' "${base_kb[@]}" | median)
echo "runs: $runs each, alternating"
LC_ALL=C awk -v o="$m_ours_ms" -v b="$m_base_ms" \
  'BEGIN {printf "time to window mapped (median): ours %s ms, baseline %s ms, ratio %.2f\n", o, b, o / b}'
LC_ALL=C awk -v o="$m_ours_kb" -v b="$m_base_kb" \
  'BEGIN {printf "peak resident memory (median): ours %s KiB, baseline %s KiB, ratio %.2f\n", o, b, o / b}'
