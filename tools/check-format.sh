#!/usr/bin/env bash
# Fails, listing the files, when a C++ source of ours differs from what
# clang-format makes of it with the repository's .clang-format.
#   tools/check-format.sh [dir...]     default: every source directory
# To fix a listed file: clang-format -i <file>. CLANG_FORMAT names another binary.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
  echo "check-format: $clang_format not found (Debian package clang-format)" >&2
  exit 2
fi
dirs=("$@")
((${#dirs[@]} > 0)) || dirs=(engine platform ui app tests bench)

# Tracked and new files alike, never what a build directory holds.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- "${dirs[@]}" |
    grep -E '\.(h|cpp)$' | sort -u)
else
  mapfile -t files < <(find "${dirs[@]}" -name '*.h' -o -name '*.cpp' | sort)
fi
existing=()
for file in "${files[@]}"; do
  [[ -f $file ]] && existing+=("$file")  # not one deleted but still in the index
done
files=("${existing[@]}")
((${#files[@]} > 0)) || { echo "check-format: no sources in ${dirs[*]}" >&2; exit 2; }

# One run over all files: a process per file costs far more than the formatting.
status=0
output=$("$clang_format" --dry-run --Werror "${files[@]}" 2>&1) || status=$?
mapfile -t unformatted < <(grep -E '^.+:[0-9]+:[0-9]+: error: .*\[-Wclang-format-violations\]$' <<<"$output" |
  sed -E 's/:[0-9]+:[0-9]+: error: .*//' | sort -u)
if ((status != 0 && ${#unformatted[@]} == 0)); then
  echo "check-format: $clang_format failed:" >&2
  echo "$output" >&2
  exit 2
fi

if ((${#unformatted[@]} > 0)); then
  echo "check-format: ${#unformatted[@]} of ${#files[@]} files are not formatted (clang-format -i <file>):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
