# The fuzz build (-DKX_FUZZ=ON, configured with clang in build-fuzz/ by
# tools/fuzz.sh): every game source instrumented for libFuzzer's coverage and
# built with AddressSanitizer and UndefinedBehaviorSanitizer; the targets in
# tests/fuzz link libFuzzer itself. Included from the top CMakeLists.txt.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KX_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
set(KX_BENCH OFF CACHE BOOL "" FORCE)
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow
                    -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined,float-cast-overflow)

# clang 14 with the libstdc++ of g++ 12 has no std::source_location (it needs
# a builtin that came with clang 15); the shim in tests/fuzz/compat stands in.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
#include <source_location>
int main() { return static_cast<int>(std::source_location::current().line()); }
]] KX_HAVE_SOURCE_LOCATION)
if(NOT KX_HAVE_SOURCE_LOCATION)
  include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/tests/fuzz/compat)
endif()
