#!/usr/bin/env bash
# The GUI tests on a loaded machine: runs the tests of the given labels in the
# given build directories while a load generator of its own keeps every core
# busy, pass after pass, until it has seen every such test pass N times in a
# row (or once, with --once); a test that fails is reported with its output
# and its run of passes starts again. Prints the figures at the end.
#   tools/loaded.sh [--in-a-row N] [--max-passes M] [--once]
#                   [--labels 'gui|app|e2e'] [--builds 'build build-sanitize']
# Exits 0 when every test reached its N passes in a row within M passes
# (default 5 and 12), 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

in_a_row=5
max_passes=12
labels='gui|app|e2e'
builds='build build-sanitize'
while (($# > 0)); do
  case $1 in
    --in-a-row) in_a_row=$2; shift 2 ;;
    --max-passes) max_passes=$2; shift 2 ;;
    --once) in_a_row=1; max_passes=1; shift ;;
    --labels) labels=$2; shift 2 ;;
    --builds) builds=$2; shift 2 ;;
    *) echo "usage: $0 [--in-a-row N] [--max-passes M] [--once] [--labels REGEX] [--builds 'DIR...']" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d)
load_pids=()
stop_load() {
  ((${#load_pids[@]} > 0)) && kill "${load_pids[@]}" 2>/dev/null
  wait "${load_pids[@]}" 2>/dev/null || true
  load_pids=()
}
trap 'stop_load; rm -rf "$work"' EXIT

# One busy process per core, at the tests' own priority.
cores=$(nproc)
for ((i = 0; i < cores; i++)); do
  bash -c 'while :; do :; done' &
  load_pids+=($!)
done
echo "loaded: $cores busy processes on $cores cores; labels ^($labels)\$ in: $builds"

started=$SECONDS
pass=0
done=0
while ((pass < max_passes)); do
  pass=$((pass + 1))
  for build in $builds; do
    ctest --test-dir "$build" -L "^($labels)\$" -j2 --output-on-failure \
      --output-junit "$work/$pass-${build//\//_}.xml" >"$work/$pass-${build//\//_}.log" 2>&1 || true
  done
  # Each test's run of passes in a row, carried from pass to pass.
  if /usr/bin/python3 - "$work" "$pass" "$in_a_row" $builds <<'EOF'; then
import json, os, sys
import xml.etree.ElementTree as ET
work, current, in_a_row, builds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
state_file = os.path.join(work, "state.json")
state = json.load(open(state_file)) if os.path.exists(state_file) else {"row": {}, "runs": {}, "failures": {}}
for build in builds:
    tag = build.replace("/", "_")
    path = os.path.join(work, f"{current}-{tag}.xml")
    if not os.path.exists(path):
        print(f"pass {current}: {build}: no results (see its log)")
        state["row"][f"{build}: (the run)"] = 0
        continue
    for case in ET.parse(path).getroot().iter("testcase"):
        key = f"{build}: {case.get('name')}"
        if case.find("skipped") is not None:
            continue
        failed = case.find("failure") is not None or case.find("error") is not None
        state["runs"][key] = state["runs"].get(key, 0) + 1
        if failed:
            state["failures"][key] = state["failures"].get(key, 0) + 1
            state["row"][key] = 0
            print(f"pass {current}: FAILED {key}")
            out = case.find("system-out")
            if out is not None and out.text:
                print("    " + "\n    ".join(out.text.strip().splitlines()[-25:]))
        else:
            state["row"][key] = state["row"].get(key, 0) + 1
json.dump(state, open(state_file, "w"))
short = sorted(k for k, v in state["row"].items() if v < in_a_row)
print(f"pass {current}: {len(state['row']) - len(short)} of {len(state['row'])} tests have passed "
      f"{in_a_row} times in a row" + (f"; not yet: {', '.join(short[:8])}" + (" ..." if len(short) > 8 else "")
                                      if short else ""))
sys.exit(0 if not short else 1)
EOF
    done=1
    break
  fi
done
stop_load

minutes=$(((SECONDS - started + 59) / 60))
/usr/bin/python3 - "$work/state.json" "$pass" "$minutes" <<'EOF'
import json, sys
state = json.load(open(sys.argv[1]))
runs = sum(state["runs"].values())
failures = state["failures"]
print(f"loaded: {sys.argv[2]} passes in {sys.argv[3]} min, {len(state['runs'])} tests, {runs} test runs, "
      f"{sum(failures.values())} failed runs")
for key, count in sorted(failures.items()):
    print(f"  failed {count} of {state['runs'][key]}: {key}")
EOF
((done)) && exit 0
echo "loaded: not every test passed $in_a_row times in a row within $max_passes passes"
exit 1
