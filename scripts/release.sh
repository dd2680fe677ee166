#!/usr/bin/env bash
# Makes the release in dist/:
#   kt90rx-downloader-VERSION-win32.zip  the Windows program (i686, with the stand-in
#                                        images), the README, the flashing guide, the
#                                        licence and the Japanese quick start as Windows
#                                        text (UTF-8 with a BOM, CRLF)
#   kt90rx-downloader_VERSION_ARCH.deb   the Linux program and the simulator (CPack)
#   SHA256SUMS                           over both
# The builds live in build/release-*, apart from the everyday ones, and start from
# nothing each time (about 45 s on 2 cores). Everything is dated
# by the commit (SOURCE_DATE_EPOCH), so the same commit gives the same bytes anywhere.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh release
jobs=${JOBS:-2}

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export TZ=UTC LC_ALL=C.UTF-8
umask 022
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release: the worktree has uncommitted changes: this release is not the commit's" >&2
fi

common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKT90_WERROR=ON -DKT90_TESTS=OFF
        -DKT90_REPRODUCIBLE=ON)
native=build/release-native
win32=build/release-win32
stage=build/release-stage

# From nothing: a build folder left from another commit would keep what does not depend
# on the date (the man pages' date, for one).
rm -rf build/release-* dist

echo "== release: Linux programs and man pages"
cmake -S . -B "$native" "${common[@]}" >/dev/null
ninja -C "$native" -j "$jobs"
echo "== release: the Windows program"
cmake -S . -B "$win32" "${common[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  "-DKT90_HEXCHECK=$PWD/$native/tools/kt90-hexcheck" >/dev/null
ninja -C "$win32" -j "$jobs" kt90rx-downloader

version=$(sed -n 's/^#define KT90_VERSION "\(.*\)"$/\1/p' "$native/generated/kt90_version.h")
name=kt90rx-downloader-$version-win32
mkdir -p dist "$stage/$name"

# Notepad opens UTF-8 correctly on every Windows when the file starts with a BOM.
windows_text() {
  { printf '\357\273\277'; sed 's/\r*$/\r/' "$1"; } >"$2"
}

echo "== release: $name.zip"
cmake --install "$win32" --strip --prefix "$stage/win32" >/dev/null
cp "$stage/win32/bin/kt90rx-downloader.exe" "$stage/$name/"
windows_text README.md "$stage/$name/README.txt"
windows_text LICENSE "$stage/$name/LICENSE.txt"
windows_text docs/flashing.md "$stage/$name/FLASHING.txt"
if [ -f "docs/使い方.md" ]; then
  windows_text "docs/使い方.md" "$stage/$name/使い方.txt"
else
  echo "release: docs/使い方.md is missing: the zip goes without the Japanese quick start" >&2
fi
python3 tools/make_release_zip.py "dist/$name.zip" "$stage/$name"

echo "== release: the Debian package"
cpack --config "$native/CPackConfig.cmake" -B "$stage/deb" >/dev/null
cp "$stage"/deb/*.deb dist/

(cd dist && sha256sum -- *.zip *.deb >SHA256SUMS)
echo "== release: dist/"
cat dist/SHA256SUMS
