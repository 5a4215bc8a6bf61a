#!/usr/bin/env bash
# Installs the Debian packages that are missing: with "run", those that
# building and running the program need (tools/debian-packages-run.txt); with
# "test" (the default), those and what the tests need on top
# (tools/debian-packages-test.txt).
#
# A line "a | b" takes the first of its packages that this release's archive
# has (trayer is gone from Debian testing, stalonetray is not in Debian 12).
# A package counts as there when it is installed or when an installed package
# provides it (libqt6opengl6-dev is only provided from Debian 13 on: asking
# dpkg for it by name would install again at every start).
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

mapfile -t lines < <(cat "${lists[@]}" | sed 's/#.*//' | grep -v '^\s*$')

# What is installed, by name and by what it provides.
declare -A present=()
while read -r status name provides; do
  [[ $status == installed ]] || continue
  present[$name]=1
  for p in ${provides//,/ }; do
    [[ $p == \(* || $p == *\) || $p == = ]] && continue
    present[$p]=1
  done
done < <(dpkg-query -W -f='${db:Status-Status} ${Package} ${Provides}\n' 2>/dev/null)

missing=()
choices=()
for line in "${lines[@]}"; do
  read -ra names <<<"${line//|/ }"
  satisfied=0
  for name in "${names[@]}"; do [[ -n ${present[$name]:-} ]] && satisfied=1; done
  ((satisfied)) && continue
  if ((${#names[@]} == 1)); then missing+=("${names[0]}"); else choices+=("${names[*]}"); fi
done
((${#missing[@]} + ${#choices[@]} == 0)) && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
"${sudo[@]}" apt-get update
for choice in "${choices[@]}"; do
  picked=
  for name in $choice; do
    if [[ -n $(apt-cache show --no-all-versions "$name" 2>/dev/null) ]]; then
      picked=$name
      break
    fi
  done
  if [[ -z $picked ]]; then
    echo "none of these packages is in this release's archive: $choice" >&2
    exit 1
  fi
  missing+=("$picked")
done
echo "installing: ${missing[*]}"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
