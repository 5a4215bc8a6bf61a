#!/usr/bin/env bash
# The file writer where the system refuses: each fault must be told in its own
# Russian words (WriteFailureReason), leave no file behind and keep an
# existing file as it was. A folder or a file the user may not write to (as
# root: run as "nobody", since root writes anywhere), a file-size limit, and in
# a mount namespace of its own (unshare -rm, for root and users alike) a full
# disk and a read-only file system, each a small tmpfs; parovik-cli on the
# full disk too.
#   save_faults_test.sh PROBE CLI       exit 77 (skipped) when nothing could run
set -uo pipefail
probe=$(readlink -f -- "$1")
cli=$(readlink -f -- "$2")
failed=0

# check NAME STATUS OUTPUT EXPECTED FOLDER (save_faults_check.sh).
source "$(dirname "${BASH_SOURCE[0]}")/../support/save_faults_check.sh"

if [[ ${1:-} == --inside ]]; then
  # In the private mount namespace: PROBE, CLI, then two empty folders.
  probe=$2 cli=$3 full=$4 readonly=$5
  mount -t tmpfs -o size=64k tmpfs "$full" || exit 77
  echo "old contents" >"$full/old.csv"
  output=$("$probe" "$full/old.csv" 100000)
  check "full disk" $? "$output" "на диске не хватило места" "$full"
  # A few bytes on a disk already full: they fail only when the file is
  # written out, and must still leave the old file as it was.
  head -c 1M /dev/zero >"$full/filler" 2>/dev/null
  output=$("$probe" "$full/old.csv" 100)
  status=$?
  # parovik-cli's output on the same full disk (its errors go elsewhere).
  cli_err=$("$cli" --table 2>&1 >"$full/cli.txt")
  cli_status=$?
  rm -f "$full/filler" "$full/cli.txt"
  check "full disk, a few bytes" $status "$output" "на диске не хватило места" "$full"
  if [[ $cli_status -eq 1 && $cli_err == "parovik-cli: не удалось записать вывод: на диске не хватило места" ]]; then
    echo "ok parovik-cli on a full disk"
  else
    echo "FAIL parovik-cli on a full disk: exit status $cli_status, «$cli_err»"
    failed=1
  fi
  umount "$full"

  mount -t tmpfs -o size=64k tmpfs "$readonly" || exit 77
  echo "old contents" >"$readonly/old.csv"
  mount -o remount,ro "$readonly" || exit 77
  output=$("$probe" "$readonly/old.csv" 100)
  check "read-only file system" $? "$output" "файловая система только для чтения" "$readonly"
  umount "$readonly"
  exit $failed
fi

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
export LC_ALL=C

if ((EUID == 0)); then
  cp "$probe" "$work/probe"
  chmod 755 "$work/probe"
  as_user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups "$work/probe")
else
  as_user=("$probe")
fi

# A folder without write permission.
mkdir "$work/locked"
echo "old contents" >"$work/locked/old.csv"
chmod 555 "$work/locked"
output=$("${as_user[@]}" "$work/locked/old.csv" 1000)
check "folder without write permission" $? "$output" "нет права на запись в папку «$work/locked»" "$work/locked"

# A file without write permission, in a folder open to all.
mkdir "$work/open"
echo "old contents" >"$work/open/old.csv"
chmod 444 "$work/open/old.csv"
chmod 777 "$work/open"
output=$("${as_user[@]}" "$work/open/old.csv" 1000)
check "file without write permission" $? "$output" "нет права на запись в этот файл" "$work/open"

# A file-size limit of 1 KiB (ulimit -f counts 1024-byte blocks).
mkdir "$work/limited"
echo "old contents" >"$work/limited/old.csv"
output=$(ulimit -f 1 && "$probe" "$work/limited/old.csv" 100000)
check "file-size limit" $? "$output" "файл слишком велик" "$work/limited"

mkdir "$work/full" "$work/readonly"
if unshare -rm true 2>/dev/null; then
  unshare -rm bash "$0" --inside "$probe" "$cli" "$work/full" "$work/readonly"
  status=$?
  if ((status == 77)); then
    echo "skip full disk, read-only file system: no tmpfs in a user namespace here"
  elif ((status != 0)); then
    failed=1
  fi
else
  echo "skip full disk, read-only file system: no user namespaces here"
fi
exit $failed
