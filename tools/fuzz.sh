#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own (build-fuzz/,
# configured with -DKX_FUZZ=ON, apart from the g++ builds), and runs each.
#
#   tools/fuzz.sh [SECONDS [TARGET...]]   SECONDS per target (default 60)
#
# Targets: drop_files (the five drop-file readers), records (every record
# decoder, the singles, fixed texts, the connection table and the
# configuration check), sign_on (a whole call on a mutated galaxy).
# Every target first runs all of tests/fuzz/corpus/<target>/ (its seeds and
# the inputs of faults found and mended), then fuzzes; what it finds goes to
# build-fuzz/corpus/<target>/, so later runs start from it. A crash, a hang or
# a failed check leaves its input in build-fuzz/artifacts/ and the script
# exits non-zero; reproduce it with
#   build-fuzz/<target>_fuzz build-fuzz/artifacts/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(drop_files records sign_on)
. tools/packages.sh
KX_PACKAGES+=(clang libclang-rt-dev)
kx_ensure_packages

out=build-fuzz
jobs=${KX_FUZZ_JOBS:-$(nproc)}
if [ ! -f "$out/CMakeCache.txt" ]; then
  cmake -S . -B "$out" -G Ninja -DKX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="${KX_FUZZ_CXX:-clang++}"
fi
cmake --build "$out" -j "$jobs" --target $(printf '%s_fuzz ' "${targets[@]}")

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The sign-on target's game folder, kept out of /tmp.
export TMPDIR=$PWD/$out/tmp
mkdir -p "$out/artifacts" "$TMPDIR"
declare -A max_len=([drop_files]=8192 [records]=1024 [sign_on]=512)
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t"
  echo "Fuzzing $t for $seconds s"
  log=$out/$t.log
  if ! "$out/${t}_fuzz" "$out/corpus/$t" "tests/fuzz/corpus/$t" \
      -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$out/artifacts/$t-" -print_final_stats=1 >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz target $t failed; its input is in $out/artifacts/, the whole output in $log" >&2
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)|^#[0-9]+ +DONE' "$log" || true
done
