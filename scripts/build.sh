#!/usr/bin/env bash
# Builds one flavour (a preset of CMakePresets.json: native, asan, tsan, fuzz, win32,
# win64, release, plain) into build/FLAVOUR, or KT90_BUILD_DIR; arguments after the
# flavour go to CMake, e.g. -DKT90_FIRMWARE_DIR=/path/to/vendor/images. The Windows
# builds check their images with the native build's kt90-hexcheck, built first.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-native}
[ $# -gt 0 ] && shift
source scripts/ccache.sh
case "$flavour" in win32|win64) [ -x build/native/tools/kt90-hexcheck ] || bash "$0" native ;; esac
cmake --preset "$flavour" ${KT90_BUILD_DIR:+-B "$KT90_BUILD_DIR"} "$@" >/dev/null
cmake --build "${KT90_BUILD_DIR:-build/$flavour}" -j "${JOBS:-2}"
