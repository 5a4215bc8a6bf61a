#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over our sources (engine,
# platform, ui, app, bench; not the tests, not generated files) as the build
# compiles them, two at a time, and fails on any finding.
#   tools/tidy.sh [build-dir]      default: build (configured here if it is not)
# CLANG_TIDY names another binary; TIDY_JOBS another number of parallel runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
clang_tidy=${CLANG_TIDY:-clang-tidy}
jobs=${TIDY_JOBS:-2}

if ! command -v "$clang_tidy" >/dev/null; then
  echo "tidy: $clang_tidy not found (Debian package clang-tidy)" >&2
  exit 2
fi
# The compile commands (and the headers CMake generates) come with configuring.
[[ -f $build/compile_commands.json ]] || cmake -S . -B "$build" -G Ninja >/dev/null

mapfile -t files < <(python3 - "$build/compile_commands.json" "$root" <<'EOF'
import json, os, sys
database, root = sys.argv[1], sys.argv[2]
ours = tuple(os.path.join(root, d) + os.sep for d in ("engine", "platform", "ui", "app", "bench"))
for entry in json.load(open(database)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(ours) and path.endswith(".cpp"):
        print(path)
EOF
)
if ((${#files[@]} == 0)); then
  echo "tidy: no sources of ours in $build/compile_commands.json" >&2
  exit 2
fi

# Each file's findings go to a file of their own and are shown in a fixed
# order, whatever order the parallel runs end in.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export clang_tidy build logs root
status=0
printf '%s\n' "${files[@]}" | xargs -d '\n' -P "$jobs" -n 1 bash -c '
  log=$logs/$(printf %s "${1#"$root"/}" | tr / _).log
  "$clang_tidy" -p "$build" --quiet --warnings-as-errors="*" "$1" >"$log" 2>&1 || { echo "$1" >"$log.failed"; }
' _ || status=$?

failed=0
for file in "${files[@]}"; do
  log=$logs/$(printf %s "${file#"$root"/}" | tr / _).log
  if [[ -f $log.failed ]]; then
    failed=$((failed + 1))
    # clang-tidy's own count of suppressed findings in other people's headers is no news.
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^[0-9]+ warnings? treated as errors?$' "$log" || true
  fi
done
if ((failed > 0 || status != 0)); then
  echo "tidy: findings in $failed of ${#files[@]} files"
  exit 1
fi
echo "tidy: ${#files[@]} files, no findings"
