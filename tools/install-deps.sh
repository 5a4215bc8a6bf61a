#!/usr/bin/env bash
# Installs the Debian packages that are missing: with "run", those that
# building and running the program need (tools/debian-packages-run.txt); with
# "test" (the default), those and what the tests need on top
# (tools/debian-packages-test.txt).
set -euo pipefail
cd "$(dirname "$0")"

lists=(debian-packages-run.txt)
case ${1:-test} in
  run) ;;
  test) lists+=(debian-packages-test.txt) ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

mapfile -t packages < <(cat "${lists[@]}" | grep -v '^\s*#' | grep -v '^\s*$')
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
((${#missing[@]} == 0)) && exit 0

echo "installing: ${missing[*]}"
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
