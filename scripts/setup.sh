#!/usr/bin/env bash
# Installs what the project needs on a Debian 12 machine, for the work named:
#   demo     build the Linux programs and run them (scripts/demo.sh)
#   build    build the Linux programs with their tests (the first part of tests, which the
#            test command installs before the rest so that the two overlap)
#   tests    everything the test command runs: sanitizers, fuzzing, MinGW, Wine, Xvfb,
#            the release and its package checks
#   release  what scripts/release.sh needs
#   vm       what runs the 32-bit product in a QEMU guest on a kernel without 32-bit
#            support (tests/vm/run.sh): QEMU, a static busybox, Debian's kernel unpacked
#            in build/vm/kernel
# usage: scripts/setup.sh [demo|build|tests|release|vm]...   (no argument: tests)
# Safe to run again: it only acts on what is missing.
set -euo pipefail

demo_packages=(build-essential cmake ninja-build pkg-config python3 libssl-dev nlohmann-json3-dev)
build_packages=("${demo_packages[@]}" git libgtest-dev libgmock-dev googletest srecord ccache help2man)
tests_packages=(
  "${build_packages[@]}"
  clang libclang-rt-14-dev
  # the terminal emulator of the screen cases; only /usr/bin/python3 sees it
  python3-pyte
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  xvfb imagemagick fonts-ipafont-gothic fonts-wine
  locales
  wine wine64 wine32:i386
)
release_packages=(
  "${demo_packages[@]}" git
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  help2man lintian man-db dpkg-dev file unzip
)
tests_packages+=("${release_packages[@]}")
vm_packages=(qemu-system-x86 busybox-static e2fsprogs)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

profiles=("$@")
[ ${#profiles[@]} -gt 0 ] || profiles=(tests)
packages=()
for profile in "${profiles[@]}"; do
  case "$profile" in
    demo) packages+=("${demo_packages[@]}") ;;
    build) packages+=("${build_packages[@]}") ;;
    tests) packages+=("${tests_packages[@]}"); wine=1; japanese=1 ;;
    release) packages+=("${release_packages[@]}") ;;
    vm) packages+=("${vm_packages[@]}"); guest=1 ;;
    *) echo "setup.sh: unknown profile '$profile' (demo, build, tests, release, vm)" >&2; exit 2 ;;
  esac
done

# Wine's 32-bit half comes from the i386 architecture.
if [ -n "${wine:-}" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk 'NF && !seen[$0]++')

if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ -n "${japanese:-}" ] && ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  $SUDO sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen
fi

# MinGW's posix-thread flavour is the one the Windows build uses.
for arch in i686 x86_64; do
  if [ -x /usr/bin/$arch-w64-mingw32-g++-posix ]; then
    $SUDO update-alternatives --set $arch-w64-mingw32-g++ /usr/bin/$arch-w64-mingw32-g++-posix >/dev/null 2>&1 || true
    $SUDO update-alternatives --set $arch-w64-mingw32-gcc /usr/bin/$arch-w64-mingw32-gcc-posix >/dev/null 2>&1 || true
  fi
done
# The guest's kernel is never installed on this machine, only unpacked for QEMU to boot.
guest_kernel() {
  local dir package tmp
  dir="$(cd "$(dirname "$0")/.." && pwd)/build/vm/kernel"
  compgen -G "$dir/boot/vmlinuz-*" >/dev/null && return
  package=$(apt-cache depends linux-image-amd64 | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n 1)
  [ -n "$package" ] || { echo "setup: no kernel package behind linux-image-amd64" >&2; return 1; }
  tmp=$(mktemp -d)
  # apt fetches as its own user where it can write.
  [ -z "$SUDO" ] && id _apt >/dev/null 2>&1 && chown _apt "$tmp"
  (cd "$tmp" && apt-get download -q "$package") ||
    { $SUDO apt-get update -q && (cd "$tmp" && apt-get download -q "$package"); } ||
    { rm -rf "$tmp"; return 1; }
  rm -rf "$dir.new"
  mkdir -p "$dir.new"
  dpkg -x "$tmp"/*.deb "$dir.new"
  rm -rf "$tmp" "$dir"
  mv "$dir.new" "$dir"
  echo "setup: $package unpacked in $dir"
}
[ -n "${guest:-}" ] && guest_kernel

echo "setup: done (${profiles[*]})"
