#!/usr/bin/env bash
# Builds and tests the program in a Debian 13 (trixie) system made for it in
# /var/tmp/parovik-debian13 (HS_DEBIAN13_ROOT), in build-debian13/: see
# tools/debian-release.sh for the options (--labels, --prepare-only, -- CMD).
exec "$(dirname "$0")/debian-release.sh" --suite trixie --name debian13 \
  --root "${HS_DEBIAN13_ROOT:-/var/tmp/parovik-debian13}" "$@"
