#!/usr/bin/env bash
# Shows that the release is reproducible: builds one commit's release twice, in two fresh
# clones in different folders, one after the other (so at different times) and under
# different time zones, umasks and locales, then compares every artifact byte for byte,
# the Windows program inside the zip included. Two full release builds: a few minutes,
# so it is not part of the test command.
# Usage: release_twice.sh [COMMIT]   (default: HEAD; uncommitted changes are not used)
set -euo pipefail
cd "$(dirname "$0")/.."
commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")
work=$(mktemp -d /tmp/kt90-twice.XXXXXX)
trap 'rm -rf "$work"' EXIT
first=$work/a
second=$work/another/folder/b

release_in() {
  local dir=$1
  git clone -q --no-checkout . "$dir"
  git -C "$dir" checkout -q --detach "$commit"
  echo "== $(date -u +%H:%M:%S) release of $commit in $dir"
  (cd "$dir" && bash scripts/release.sh >"$dir.log" 2>&1) || { cat "$dir.log"; exit 1; }
  unzip -p "$dir"/dist/*.zip '*/kt90rx-downloader.exe' | sha256sum | sed 's/-$/kt90rx-downloader.exe (in the zip)/' \
    >"$dir.exe.sum"
}

(umask 002; TZ=UTC LANG=C.UTF-8 release_in "$first")
(umask 077; TZ=Asia/Tokyo LANG=ja_JP.UTF-8 release_in "$second")

echo "== $(date -u +%H:%M:%S) both built"
status=0
for dir in "$first" "$second"; do
  echo "-- $dir"
  cat "$dir/dist/SHA256SUMS" "$dir.exe.sum"
done
if cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS" &&
   cmp -s "$first.exe.sum" "$second.exe.sum"; then
  echo "reproducible: both builds gave the same bytes"
else
  echo "NOT reproducible: the builds differ"
  status=1
fi
exit "$status"
