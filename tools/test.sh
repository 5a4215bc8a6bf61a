#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, both builds with our
# warnings as errors (HS_WERROR):
#  1. the main build (g++): unit tests in "C" and ru_RU.UTF-8, the table
#     generator check, a benchmark smoke run;
#  2. the sanitizer build (clang, AddressSanitizer + UndefinedBehaviorSanitizer):
#     every test again, with bounded fuzzing runs and a two-minute monkey
#     (tools/soak.sh);
#  3. the sanitizer build's end-to-end tests once more, with every core kept
#     busy by a load generator (tools/loaded.sh --once).
# A test whose tools are missing stops configuring (HS_REQUIRE_TEST_TOOLS).
# First the quick checks of the sources: their format, and every Qt
# connection to a function naming its context object.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh test

tools/check-format.sh
tools/check-connect.py

cmake -S . -B build -G Ninja -DHS_WERROR=ON -DHS_REQUIRE_TEST_TOOLS=ON
cmake --build build
ctest --test-dir build --output-on-failure -j2

CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja \
  -DHS_SANITIZE=ON -DHS_FUZZ=ON -DHS_BUILD_BENCH=OFF -DHS_WERROR=ON -DHS_REQUIRE_TEST_TOOLS=ON
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j2

tools/loaded.sh --once --builds build-sanitize --labels e2e
