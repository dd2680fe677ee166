#!/usr/bin/env bash
# Runs one test program of a Windows build under Wine, in a Japanese locale (code page
# 932) and in a Wine prefix of its own, made on first use; exits with the program's status.
# Exits 77 (skipped) where Wine is missing or, for the i686 build, where the kernel runs
# no 32-bit code (or KT90_KERNEL_RUNS_32BIT=0 says so).
#
# usage: tests/wine/under_wine.sh PREFIX PROGRAM.exe
set -uo pipefail
prefix=$1
program=$2
command -v wine >/dev/null || { echo "under_wine.sh: no Wine here"; exit 77; }
offset=$(od -An -t u4 -j 60 -N 4 "$program" | tr -d ' ')
machine=$(od -An -t x2 -j $((offset + 4)) -N 2 "$program" | tr -d ' ')
wine=wine
if [ "$machine" = 8664 ]; then
  [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
elif [ "${KT90_KERNEL_RUNS_32BIT:-}" = 0 ] || ! /lib/ld-linux.so.2 --help >/dev/null 2>&1; then
  echo "under_wine.sh: this kernel runs no 32-bit code"
  exit 77
fi
export WINEPREFIX=$prefix WINEDEBUG=-all LANG=ja_JP.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
unset LC_ALL
# Without address space randomisation: with it, Wine's loader now and then finds its
# fixed addresses taken before the program starts.
exec setarch "$(uname -m)" -R "$wine" "$program"
