#!/usr/bin/env bash
# Builds and tests the program in a Debian 13 (trixie) system made for it:
# a minbase system in a folder (mmdebstrap), our packages installed in it by
# tools/install-deps.sh, this source tree mounted at /src, a build with our
# warnings as errors in build-debian13/ and the given CTest labels run there.
# Runs on a Debian machine as root (or through sudo); needs mmdebstrap and the
# Debian archive.
#
#   tools/debian13.sh [--root DIR] [--labels REGEX] [--prepare-only] [-- CMD...]
#
# --prepare-only makes (or updates) the system and installs the packages;
# "-- CMD..." runs a command in it instead of the build and the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)

root=${HS_DEBIAN13_ROOT:-/var/tmp/parovik-debian13}
labels='engine|cli|gui|app|e2e'
prepare_only=0
command=()
while (($#)); do
  case $1 in
    --root) root=$2; shift 2 ;;
    --labels) labels=$2; shift 2 ;;
    --prepare-only) prepare_only=1; shift ;;
    --) shift; command=("$@"); break ;;
    *) echo "usage: $0 [--root DIR] [--labels REGEX] [--prepare-only] [-- CMD...]" >&2; exit 2 ;;
  esac
done

if [[ $(id -u) -ne 0 ]]; then
  exec sudo -E "$0" --root "$root" --labels "$labels" $([[ $prepare_only == 1 ]] && echo --prepare-only) \
    ${command:+-- "${command[@]}"}
fi

if [[ ! -x $root/usr/bin/apt-get ]]; then
  command -v mmdebstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mmdebstrap
  # Never through a mount left from an earlier run (the source tree is one).
  if grep -q " $root/" /proc/mounts; then
    echo "$root: unfinished system with mounts in it; unmount them first" >&2
    exit 1
  fi
  rm -rf --one-file-system "$root"
  mmdebstrap --variant=minbase --include=ca-certificates,dbus trixie "$root" http://deb.debian.org/debian
fi

mounted=()
mount_in() { # mount_in <where inside> <mount's arguments before the folder>...
  local where=$root$1
  shift
  mkdir -p "$where"
  if ! mountpoint -q "$where"; then
    mount "$@" "$where"
    mounted=("$where" "${mounted[@]}")
  fi
}
unmount_all() {
  for m in "${mounted[@]}"; do umount -R "$m" 2>/dev/null || umount -lR "$m" || true; done
}
trap unmount_all EXIT
trap 'exit 143' INT TERM # through the EXIT trap
mount_in /proc -t proc proc
mount_in /sys --rbind /sys
mount_in /dev --rbind /dev
mount_in /src --bind "$src"

# A D-Bus machine id, as an installed system has.
[[ -s $root/etc/machine-id ]] || chroot "$root" dbus-uuidgen --ensure=/etc/machine-id
in_root() { chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb DEBIAN_FRONTEND=noninteractive \
  LANG=C.UTF-8 ${CI:+CI=$CI} "$@"; }

in_root bash -c 'apt-get update -qq && /src/tools/install-deps.sh test'
((prepare_only)) && exit 0

if ((${#command[@]})); then
  in_root bash -c 'cd /src && "$@"' bash "${command[@]}"
  exit
fi

in_root bash -c "set -e; cd /src
  cmake -S . -B build-debian13 -G Ninja -DHS_WERROR=ON -DHS_BUILD_BENCH=OFF
  cmake --build build-debian13
  ctest --test-dir build-debian13 --output-on-failure -j2 -L '$labels'"
