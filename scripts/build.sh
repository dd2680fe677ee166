#!/usr/bin/env bash
# Builds one flavour of the project into build/FLAVOUR:
#   native   the Linux programs, the simulator and the tests
#   asan     the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan     the same under ThreadSanitizer
#   fuzz     the libFuzzer targets (clang)
#   win32    the product: the 32-bit Windows program (MinGW-w64 i686)
#   win64    the same Windows program for 64-bit Wine (tests on kernels without 32-bit support)
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-native}
jobs=${JOBS:-2}
host_tools() {
  [ -x build/native/tools/kt90-hexcheck ] || { cmake -S . -B build/native -G Ninja >/dev/null && ninja -C build/native -j "$jobs" kt90-hexcheck; }
  echo "-DKT90_HEXCHECK=$PWD/build/native/tools/kt90-hexcheck"
}
case "$flavour" in
  native) args=() ;;
  asan) args=(-DKT90_SANITIZE=address) ;;
  tsan) args=(-DKT90_SANITIZE=thread) ;;
  fuzz) args=(-DKT90_SANITIZE=fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  win32) args=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake "$(host_tools)") ;;
  win64) args=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake "$(host_tools)") ;;
  *) echo "build.sh: unknown flavour '$flavour'" >&2; exit 2 ;;
esac
cmake -S . -B "build/$flavour" -G Ninja "${args[@]}" ${KT90_CMAKE_ARGS:-}
ninja -C "build/$flavour" -j "$jobs"
