#!/usr/bin/env bash
# Builds and tests the program in a Debian testing system made for it in
# /var/tmp/parovik-debian-testing (HS_DEBIAN_TESTING_ROOT), in
# build-debian-testing/: see tools/debian-release.sh for the options. Not in
# CI's run (CI stays under an hour); run it before a release.
exec "$(dirname "$0")/debian-release.sh" --suite testing --name debian-testing \
  --root "${HS_DEBIAN_TESTING_ROOT:-/var/tmp/parovik-debian-testing}" "$@"
