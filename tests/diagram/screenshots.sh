#!/usr/bin/env bash
# Screenshots of the window «Диаграмма» on Xvfb, at scales 1 and 2, light and
# dark, to look at by eye:
#   tests/diagram/screenshots.sh [build-dir] [out-dir]
# Needs xvfb-run and ImageMagick's import.
set -euo pipefail
build=${1:-build}
out=${2:-/var/tmp/diagram-shots}
demo=$build/tests/diagram/diagram_demo
[[ -x $demo ]] || { echo "build $demo first"; exit 1; }
mkdir -p "$out"
export LC_ALL=${LC_ALL:-ru_RU.UTF-8}
unset QT_QPA_PLATFORMTHEME
for scale in 1 2; do
  for look in light dark; do
    flags=()
    [[ $look == dark ]] && flags=(--dark)
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
      QT_SCALE_FACTOR=$1 "$2" "${@:4}" & pid=$!
      sleep 2.5
      import -window root "$3"
      kill $pid' _ "$scale" "$demo" "$out/diagram-scale$scale-$look.png" "${flags[@]}"
    echo "$out/diagram-scale$scale-$look.png"
  done
done
