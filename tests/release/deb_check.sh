#!/usr/bin/env bash
# Checks a release's Debian package: it installs into an empty root with its own dpkg
# database (dpkg --root: a chroot would need a whole Debian system inside it), the
# installed programs answer --version and --help and say the package's version, the man
# pages render without a warning, lintian finds no error, and removing the package
# leaves nothing behind. Prints lintian's warnings; exits 1 on the first failure.
# Usage: deb_check.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
root=$(mktemp -d /tmp/kt90-debroot.XXXXXX)
log=$root.log
trap 'rm -rf "$root" "$log"' EXIT

fail() { echo "deb_check: $*" >&2; exit 1; }
# dpkg's own output is shown only when it fails: it complains of the Depends it skips.
quiet() { "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }; }

package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
case "$(basename "$deb")" in
  "${package}_${version}_"*.deb) ;;
  *) fail "file name $(basename "$deb") does not carry version $version" ;;
esac

mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The root holds no libc to satisfy Depends; the programs run on the host's own.
dpkg() { command dpkg --root="$root" --log=/dev/null --force-depends "$@"; }
quiet dpkg -i "$deb" || fail "dpkg -i failed"
dpkg -s "$package" | grep -qx 'Status: install ok installed' || fail "not installed"

for program in kt90rx-downloader kt90rx-sim; do
  exe=$root/usr/bin/$program
  [ -x "$exe" ] || fail "/usr/bin/$program missing"
  PATH=$root/usr/bin:$PATH "$program" --version | head -n 1 | grep -qx "$program $version" ||
    fail "$program --version does not say '$program $version'"
  PATH=$root/usr/bin:$PATH "$program" --help | grep -q "^Usage: $program" ||
    fail "$program --help shows no usage"
  page=$root/usr/share/man/man1/$program.1.gz
  [ -f "$page" ] || fail "man page of $program missing"
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  grep -q -- "--help" <<<"$text" || fail "man page of $program does not render its options"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page of $program renders with warnings: $warnings"
done
for doc in copyright changelog.gz README.md flashing.md benchmarks.md; do
  [ -f "$root/usr/share/doc/$package/$doc" ] || fail "/usr/share/doc/$package/$doc missing"
done
grep -qx 'License: Expat' "$root/usr/share/doc/$package/copyright" ||
  fail "the copyright file grants no licence (License: Expat)"

# lintian refuses to be quiet about running as root; that line is no finding.
findings=$(lintian --fail-on none --display-info "$deb" 2>&1 | grep -v 'running with root privileges') || true
echo "lintian: ${findings:-no findings}"
! grep -q '^E:' <<<"$findings" || fail "lintian reports errors"

quiet dpkg --purge "$package" || fail "dpkg --purge failed"
left=$(find "$root" -path "$root/var/lib/dpkg" -prune -o ! -type d -print)
[ -z "$left" ] || fail "files left after removal: $left"
[ -z "$(find "$root/usr" -mindepth 1 2>/dev/null)" ] || fail "folders left under /usr after removal"
echo "deb_check: $(basename "$deb") ok"
