#!/usr/bin/env bash
# Builds the game if needed, makes a demo game folder play/ on first use and
# starts the game in it in local mode.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
kx_ensure_packages
kx_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ ! -f play/kx50info ]; then
  build/kxsetup --sectors 500 --players 50 --bbs-type KXDEF --bbs-name "Kestrava Demo BBS" \
    --sysop "Demo Sysop" play
fi
# The drop file of a caller at the local console: the name (KX_PLAYER, else
# the login name), "Local", and four hours of seconds left.
player="${KX_PLAYER:-$(id -un 2>/dev/null || echo Player)}"
printf '%s\nLocal\n%s\n' "$player" 14400 > play/kx.def
cd play
exec ../build/kx50 COM1
