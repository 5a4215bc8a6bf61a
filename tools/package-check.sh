#!/usr/bin/env bash
# Builds the Debian package, installs it, checks what it installed and that
# the installed program opens its window (under xvfb-run), then removes it.
# Needs root (or sudo) for apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
app_id=io.github.parovik.Parovik

cmake -S . -B build -G Ninja
cmake --build build
(cd build && rm -f parovik_*.deb && cpack -G DEB)
deb=$(ls build/parovik_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Depends

DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "./$deb"
trap 'DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y parovik >/dev/null' EXIT

failures=0
check() { if "$@"; then echo "PASS: $*"; else echo "FAIL: $*"; failures=$((failures + 1)); fi; }
check test -x /usr/bin/parovik
check test -x /usr/bin/parovik-cli
check bash -c "/usr/bin/parovik-cli --pressure 2 --unit MPa | grep -q '^ *212.37 '"
check desktop-file-validate /usr/share/applications/$app_id.desktop
check appstreamcli validate --no-net /usr/share/metainfo/$app_id.metainfo.xml
# The diagram window's module, in libdir/parovik, with every library it needs.
module=$(dpkg -L parovik | grep -E '/parovik/parovik_diagram\.so$' || true)
check test -n "$module"
check test -f "$module"
[[ -n $module ]] && check bash -c "ldd '$module' >/dev/null && ! ldd '$module' | grep -q 'not found'"
for icon in 16x16/apps/$app_id.png 32x32/apps/$app_id.png scalable/apps/$app_id.svg; do
  check test -s /usr/share/icons/hicolor/$icon
done

runtime=$(mktemp -d)
chmod 700 "$runtime"
# shellcheck disable=SC2016
if XDG_RUNTIME_DIR=$runtime LC_ALL=ru_RU.UTF-8 xvfb-run -a -s "-noreset -screen 0 1024x768x24" bash -c '
    /usr/bin/parovik & pid=$!
    for _ in $(seq 100); do
      if xdotool search --onlyvisible --name "^Расчет свойств воды и пара на линии насыщения\$" >/dev/null 2>&1; then
        kill $pid; exit 0
      fi
      sleep 0.1
    done
    kill $pid; exit 1'; then
  echo "PASS: the installed program opens its window"
else
  echo "FAIL: the installed program showed no window"
  failures=$((failures + 1))
fi
rm -rf "$runtime"

echo "package check: $((failures == 0 ? 1 : 0)) passed, $failures failed"
((failures == 0))
