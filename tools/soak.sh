#!/usr/bin/env bash
# The monkey (tools/soak.py) on a display of its own: Xvfb with openbox as the
# window manager and trayer as the notification area. Meant for the sanitizer
# build's program, where any report of the sanitizers is a fault; the memory
# run (--memory) is judged on the main build's, whose resident size is the
# program's own rather than mostly the sanitizers' bookkeeping.
#   tools/soak.sh PROGRAM [--minutes M] [--seed S] [--memory]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")
shift
# Leaks are the valgrind tests' business: at exit Qt leaves some behind on purpose.
# For the memory run the sanitizer's quarantine of freed memory is kept small
# (16 MB, filled in the first minute): at its default 256 MB it alone would
# grow the resident size for minutes.
default_asan=detect_leaks=0
[[ " $* " == *" --memory "* ]] && default_asan+=:quarantine_size_mb=16
export ASAN_OPTIONS=${ASAN_OPTIONS:-$default_asan}
export LC_ALL=${LC_ALL:-ru_RU.UTF-8}
exec xvfb-run -a -s "-noreset -screen 0 1280x800x24" bash "$here/../tests/e2e/with_tray.sh" --wm \
  /usr/bin/python3 "$here/soak.py" "$program" "$@"
