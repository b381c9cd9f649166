#!/usr/bin/env bash
# Builds everything and runs every test: once in a normal build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
kx_ensure_packages

jobs=$(nproc)
kx_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure -j "$jobs"
# Four kx50 nodes on one galaxy for fifteen seconds, their clock passing
# midnight after five; fails when the files are left with a stale, doubled or
# missing listing, a lost ship, an error, gold or goods from nowhere, or a
# daily maintenance that did not run exactly once.
build/kx_soak --nodes 4 --seconds 15 --seed 1 --midnight-at 5

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
kx_build build-asan -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_BENCH=OFF
ctest --test-dir build-asan --output-on-failure -j "$jobs"
# A short run of each fuzz target (clang's libFuzzer, a build of its own).
tools/fuzz.sh 15
echo "All tests passed (normal and sanitizer builds, multi-node soak, fuzz targets)."
