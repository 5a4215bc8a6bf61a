#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it (needs a display).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target parovik
exec build/app/parovik "$@"
