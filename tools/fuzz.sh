#!/usr/bin/env bash
# Builds the drop-file fuzzer with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of its own (build-fuzz/, apart
# from the g++ builds), and runs it.
#
#   tools/fuzz.sh [SECONDS]     run for SECONDS (default 60)
#
# Seeds come from tests/fuzz/corpus/ (read only); inputs the fuzzer finds go to
# build-fuzz/corpus/, so later runs start from them. A crash leaves its input in
# build-fuzz/artifacts/ and the script exits non-zero; reproduce it with
#   build-fuzz/drop_files_fuzz build-fuzz/artifacts/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
. tools/packages.sh
KX_PACKAGES=(clang libclang-rt-dev)
kx_ensure_packages

out=build-fuzz
cxx=${KX_FUZZ_CXX:-clang++}
mkdir -p "$out/corpus" "$out/artifacts"

sources=(
  tests/fuzz/drop_files_fuzz.cc
  door/drop_files.cc
  store/codec.cc
  store/numbers.cc
  store/record_file.cc
  store/run_error.cc
)
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -Wall -Wextra -Wpedantic -Werror -I.
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)

# clang 14 with the libstdc++ of g++ 12 has no std::source_location (it needs
# a builtin that came with clang 15); give it one made of the builtins it has.
if ! printf '#include <source_location>\nint main() { return static_cast<int>(std::source_location::current().line()); }\n' |
    "$cxx" -std=c++20 -x c++ - -o /dev/null 2>/dev/null; then
  mkdir -p "$out/compat"
  cat >"$out/compat/source_location" <<'SHIM'
// std::source_location for compilers that lack it, from their location builtins.
#pragma once
namespace std {
struct source_location {
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           unsigned line = __builtin_LINE(),
                                           unsigned column = __builtin_COLUMN()) noexcept {
    source_location here;
    here.file_ = file;
    here.function_ = function;
    here.line_ = line;
    here.column_ = column;
    return here;
  }
  constexpr source_location() noexcept = default;
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return column_; }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  unsigned line_ = 0;
  unsigned column_ = 0;
};
}  // namespace std
SHIM
  flags+=(-isystem "$out/compat")
fi

# Rebuild when a source or header is newer than the fuzzer.
binary=$out/drop_files_fuzz
if [ ! -x "$binary" ] || [ -n "$(find door store tests/fuzz -newer "$binary" \( -name '*.cc' -o -name '*.h' \) -print -quit)" ]; then
  echo "Building $binary with $cxx"
  "$cxx" "${flags[@]}" "${sources[@]}" -o "$binary"
fi

echo "Fuzzing the drop-file readers for $seconds s"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$binary" "$out/corpus" tests/fuzz/corpus \
  -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/artifacts/" -print_final_stats=1
