#!/usr/bin/env bash
# Installs what building and running need and is missing, builds the program
# and starts it (needs a display). A build directory of its own: the tests'
# (build/) needs the test packages to configure.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh run
cmake -S . -B build-run -G Ninja -DHS_BUILD_TESTS=OFF -DHS_BUILD_BENCH=OFF
cmake --build build-run --target parovik
exec build-run/app/parovik "$@"
