#!/usr/bin/env bash
# Saving the table where the system refuses: a folder the user may not write
# to and a full disk. Each must name the reason, leave no file behind and
# keep an existing file as it was. As root the folder case runs as "nobody"
# (root writes anywhere); the full disk is a 64 KiB tmpfs in a mount
# namespace of its own (unshare -rm, for root and users alike).
#   save_faults_test.sh PROBE       exit 77 (skipped) without namespaces
set -uo pipefail
probe=$(readlink -f -- "${@: -1}")
failed=0

# check NAME STATUS OUTPUT EXPECTED FOLDER (save_faults_check.sh).
source "$(dirname "${BASH_SOURCE[0]}")/../support/save_faults_check.sh"

if [[ ${1:-} == --inside-full ]]; then
  # In the private mount namespace: PROBE is $2, the mount point $3.
  probe=$2 folder=$3
  mount -t tmpfs -o size=64k tmpfs "$folder" || exit 77
  echo "old contents" >"$folder/old.csv"
  output=$("$probe" "$folder/old.csv" 100000)
  check "full disk" $? "$output" "на диске не хватило места" "$folder"
  # A table smaller than the write buffer on a disk already full: its bytes
  # fail only when flushed, and must still leave the old file as it was.
  head -c 1M /dev/zero >"$folder/filler" 2>/dev/null
  output=$("$probe" "$folder/old.csv" 5)
  status=$?
  rm -f "$folder/filler"
  check "full disk, a small table" $status "$output" "на диске не хватило места" "$folder"
  umount "$folder"
  exit $failed
fi

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
export LC_ALL=C

# A folder without write permission.
mkdir "$work/locked"
echo "old contents" >"$work/locked/old.csv"
chmod 555 "$work/locked"
if ((EUID == 0)); then
  cp "$probe" "$work/probe"
  chmod 755 "$work/probe"
  run=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups "$work/probe")
else
  run=("$probe")
fi
output=$("${run[@]}" "$work/locked/old.csv" 1000)
check "folder without write permission" $? "$output" "нет права на запись в папку «$work/locked»" "$work/locked"

# A full disk.
mkdir "$work/full"
if unshare -rm true 2>/dev/null; then
  unshare -rm bash "$0" --inside-full "$probe" "$work/full"
  status=$?
  if ((status == 77)); then
    echo "skip full disk: no tmpfs in a user namespace here"
  elif ((status != 0)); then
    failed=1
  fi
else
  echo "skip full disk: no user namespaces here"
  ((failed == 0)) && exit 77
fi
exit $failed
