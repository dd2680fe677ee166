#!/usr/bin/env bash
# Builds one flavour of the project into build/FLAVOUR (or KT90_BUILD_DIR):
#   native   the Linux programs, the simulator and the tests
#   asan     the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan     the same under ThreadSanitizer
#   fuzz     the libFuzzer targets (clang)
#   win32    the product: the 32-bit Windows program (MinGW-w64 i686)
#   win64    the same Windows program for 64-bit Wine (tests on kernels without 32-bit support)
# Arguments after the flavour go to CMake, e.g. -DKT90_FIRMWARE_DIR=/path/to/vendor/images.
# Warnings are errors here; a plain CMake build leaves them warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-native}
[ $# -gt 0 ] && shift
jobs=${JOBS:-2}
out=${KT90_BUILD_DIR:-build/$flavour}
hexcheck=$PWD/build/native/tools/kt90-hexcheck
# A cross build checks its images with a native kt90-hexcheck, built first when missing.
host_tools() {
  [ -x "$hexcheck" ] && return
  cmake -S . -B build/native -G Ninja -DKT90_WERROR=ON >/dev/null
  ninja -C build/native -j "$jobs" kt90-hexcheck
}
case "$flavour" in
  native) args=() ;;
  asan) args=(-DKT90_SANITIZE=address) ;;
  tsan) args=(-DKT90_SANITIZE=thread) ;;
  fuzz) args=(-DKT90_SANITIZE=fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  # Its objects leave the build folder's name out: ccache gives them to a build of the
  # same sources in another folder (one with another image set).
  win32) host_tools; args=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake "-DKT90_HEXCHECK=$hexcheck"
                           -DKT90_REPRODUCIBLE=ON) ;;
  win64) host_tools; args=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake "-DKT90_HEXCHECK=$hexcheck") ;;
  *) echo "build.sh: unknown flavour '$flavour'" >&2; exit 2 ;;
esac
source scripts/ccache.sh
launcher=()
[ -n "$ccache_found" ] && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$out" -G Ninja -DKT90_WERROR=ON "${launcher[@]}" "${args[@]}" "$@" ${KT90_CMAKE_ARGS:-}
ninja -C "$out" -j "$jobs"
