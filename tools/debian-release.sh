#!/usr/bin/env bash
# Builds and tests the program in a system of another Debian release made
# for it (tools/debian13.sh: trixie; tools/debian-testing.sh: testing): a
# minbase system in a folder (mmdebstrap), our packages installed in it by
# tools/install-deps.sh, this source tree mounted at /src, a build with our
# warnings as errors in build-<name>/ and the given CTest labels run there.
# Runs on a Debian machine as root (or through sudo); needs mmdebstrap and the
# Debian archive.
#
#   tools/debian-release.sh --suite SUITE --name NAME [--root DIR] [--labels REGEX]
#                           [--prepare-only] [-- CMD...]
#
# --prepare-only makes (or updates) the system and installs the packages;
# "-- CMD..." runs a command in it instead of the build and the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)

suite=
name=
root=
labels='engine|cli|gui|app|e2e'
prepare_only=0
command=()
while (($#)); do
  case $1 in
    --suite) suite=$2; shift 2 ;;
    --name) name=$2; shift 2 ;;
    --root) root=$2; shift 2 ;;
    --labels) labels=$2; shift 2 ;;
    --prepare-only) prepare_only=1; shift ;;
    --) shift; command=("$@"); break ;;
    *) echo "usage: $0 --suite SUITE --name NAME [--root DIR] [--labels REGEX] [--prepare-only] [-- CMD...]" >&2; exit 2 ;;
  esac
done
if [[ -z $suite || -z $name ]]; then
  echo "usage: $0 --suite SUITE --name NAME [--root DIR] [--labels REGEX] [--prepare-only] [-- CMD...]" >&2
  exit 2
fi
root=${root:-/var/tmp/parovik-$name}

if [[ $(id -u) -ne 0 ]]; then
  exec sudo -E "$0" --suite "$suite" --name "$name" --root "$root" --labels "$labels" $([[ $prepare_only == 1 ]] && echo --prepare-only) \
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
  # A copy of the archive may serve a Release file past its "Valid-Until"
  # (testing's runs out within a week): the system is a test bed, not a
  # machine to keep up to date, so take it as it is.
  mmdebstrap --variant=minbase --include=ca-certificates,dbus --aptopt='Acquire::Check-Valid-Until "false"' \
    "$suite" "$root" http://deb.debian.org/debian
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
# (testing leaves an empty one, which dbus-uuidgen refuses to fill).
if [[ ! -s $root/etc/machine-id ]]; then
  rm -f "$root/etc/machine-id"
  chroot "$root" dbus-uuidgen --ensure=/etc/machine-id
fi
in_root() { chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb DEBIAN_FRONTEND=noninteractive \
  LANG=C.UTF-8 ${CI:+CI=$CI} "$@"; }

in_root bash -c 'apt-get update -qq && /src/tools/install-deps.sh test'
((prepare_only)) && exit 0

if ((${#command[@]})); then
  in_root bash -c 'cd /src && "$@"' bash "${command[@]}"
  exit
fi

in_root bash -c "set -e; cd /src
  cmake -S . -B build-$name -G Ninja -DHS_WERROR=ON -DHS_REQUIRE_TEST_TOOLS=ON -DHS_BUILD_BENCH=OFF
  cmake --build build-$name
  ctest --test-dir build-$name --output-on-failure -j2 -L '$labels'"
