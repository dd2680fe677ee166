#!/usr/bin/env bash
# Wine scenarios of tests/wine/scenarios.py against the 32-bit product, in a QEMU guest whose
# kernel runs 32-bit code, for machines whose own kernel does not (no IA32 emulation).
# The guest boots Debian's kernel (unpacked by `scripts/setup.sh vm`) with a small busybox
# initramfs; its root is this machine's root, read-only over 9p under a tmpfs overlay, so
# Wine, Xvfb, the simulator and the builds are the host's own. OUT_DIR is shared writable.
#
# usage: tests/vm/run.sh EXE_DIR SIM_PATH FIRMWARE_DIR OUT_DIR [SCENARIO...]
#   EXE_DIR, SIM_PATH, FIRMWARE_DIR   as --exe-dir, --sim and --firmware of
#             tests/wine/scenarios.py (EXE_DIR the i686 build)
#   OUT_DIR   receives the guest's initramfs, its console log and the scenarios' files
#             (wine/)
#   SCENARIO  by default the whole version-up, the abort by Esc and the stand-in refusal
# The Wine prefix the first boot makes is kept for the machine in KT90_VM_CACHE (by
# default /var/cache/kt90rx-downloader/vm), outside any clone, as an ext4 image: later
# boots, from any clone, run in it as long as Wine and tests/wine/prefix.py are the same.
# The guest reads the cache's key through the host's root, so a cache under /tmp or /run,
# which the guest has of its own, is never found there.
# Prints the scenarios' check lines, the guest's proof that the program ran as a 32-bit
# process and the stage's times; exits 0 when the scenarios passed and the proof holds.
set -uo pipefail

if [ $# -lt 4 ]; then
  echo "usage: $0 EXE_DIR SIM_PATH FIRMWARE_DIR OUT_DIR [SCENARIO...]" >&2
  exit 2
fi
REPO=$(realpath "$(dirname "$0")/../..")
EXE_DIR=$(realpath "$1")
SIM=$(realpath "$2")
FIRMWARE_DIR=$(realpath "$3")
mkdir -p "$4"
OUT=$(realpath "$4")
shift 4
SCENARIOS=${*:-happy_path escape_abort stand_in_refused}
KERNEL_DIR=$REPO/build/vm/kernel
CACHE=${KT90_VM_CACHE:-/var/cache/kt90rx-downloader/vm}
# The guest's whole run takes two to five minutes (the first on a machine, which makes the
# Wine prefix, the longest); a hung guest is stopped.
GUEST_LIMIT_S=1800
# The guest's modules: virtio's PCI transport, 9p over it, the overlay, and the disk and
# file system of the kept Wine prefix (ext4 asks for crc32c by name alone).
MODULES="virtio_pci 9pnet_virtio 9p overlay virtio_blk crc32c_generic ext4"

# The initramfs: busybox, the init script, and the modules with what they depend on.
make_initramfs() {
  local stage=$OUT/initramfs modules=$KERNEL_DIR/lib/modules/$VERSION index
  rm -rf "$stage"
  mkdir -p "$stage/bin" "$stage/dev" "$stage/proc" "$stage/sys" "$stage/lib/modules/$VERSION"
  cp /bin/busybox "$stage/bin/busybox"
  cp "$REPO/tests/vm/init" "$stage/init"
  chmod 755 "$stage/init"
  index=$(find "$modules/kernel" -name '*.ko' | awk -F/ '{n = $NF; sub(/\.ko$/, "", n); gsub(/-/, "_", n); print n, $0}')
  local todo=($MODULES) name path
  while [ ${#todo[@]} -gt 0 ]; do
    name=${todo[0]}
    todo=("${todo[@]:1}")
    path=$(awk -v n="$name" '$1 == n { print $2; exit }' <<<"$index")
    [ -n "$path" ] || { echo "$0: module $name not in $modules" >&2; return 1; }
    [ -e "$stage/lib/modules/$VERSION/${path#"$modules"/}" ] && continue
    install -D -m 644 "$path" "$stage/lib/modules/$VERSION/${path#"$modules"/}"
    todo+=($(tr '\0' '\n' <"$path" | sed -n 's/^depends=//p' | tr ',' ' '))
  done
  busybox depmod -b "$stage" "$VERSION" || return 1
  (cd "$stage" && find . | busybox cpio -o -H newc 2>/dev/null) | gzip -1 >"$OUT/initramfs.cpio.gz"
}

# TCG on one emulated CPU. Beside the other stages' compiling, two emulated CPUs spun on
# each other whenever the host ran one and not the other: the same busy neighbours made a
# warm boot's scenarios take 261 s with two and 140 s with one, and a first boot's Wine
# prefix outlast Wine's own 5-minute wait with two and take 147 s with one; on a quiet
# machine one costs some 10 s of a first boot. SMAP is off: QEMU 7.2's TCG with it on oopses the guest kernel at a
# 32-bit process's first iret back to user mode. The kept prefix is the guest's disk, its
# writes kept apart by QEMU (snapshot) and dropped at the end. QEMU runs in a session of its
# own: the kernel shares the cores out between sessions first, and in the test command's
# session, beside every other stage's compiling, the emulated CPUs got so small a share that
# Wine's first boot in the guest timed out.
boot_guest() {
  local disk=()
  [ -f "$CACHE/wineprefix.img" ] &&
    disk=(-drive "file=$CACHE/wineprefix.img,format=raw,if=virtio,snapshot=on")
  setsid --wait timeout "$GUEST_LIMIT_S" qemu-system-x86_64 \
    -nodefaults -no-user-config -no-reboot -display none -serial stdio \
    -accel tcg -cpu max,smap=off -smp 1 -m 4096 \
    -kernel "$KERNEL_DIR/boot/vmlinuz-$VERSION" -initrd "$OUT/initramfs.cpio.gz" \
    -append "console=ttyS0 loglevel=3 panic=-1 kt90_run=\"$REPO/tests/vm/guest.sh\" kt90_repo=\"$REPO\"" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs "local,path=$REPO,mount_tag=project,security_model=none,readonly=on,multidevs=remap" \
    -virtfs "local,path=$OUT,mount_tag=results,security_model=none" "${disk[@]}" </dev/null
}

# The console as it comes, each step's time taken from it: the guest's first words, the
# first scenario (before it Xvfb and the Wine prefix), each scenario, the proof.
follow_console() {
  local line start=$EPOCHREALTIME mark=$EPOCHREALTIME step="boot"
  times=()
  while IFS= read -r line; do
    line=${line%$'\r'}
    printf '%s\n' "$line"
    printf '%s\n' "$line" >>"$OUT/console.log"
    case $line in
      "guest: up"*) lap "$step"; step="display and Wine prefix" ;;
      "guest: keeping"*) lap "$step"; step="keeping the prefix" ;;
      "scenario: "*) lap "$step"; step=${line#scenario: } ;;
      "proof: "*) lap "$step"; step="proof" ;;
    esac
  done
  lap "$step"
  times+=("total $(elapsed "$start") s")
  local IFS=,
  echo "time: ${times[*]}" | sed 's/,/, /g'
}

elapsed() { python3 -c "print(round($EPOCHREALTIME - $1, 1))"; }

lap() {
  times+=("$1 $(elapsed "$mark") s")
  mark=$EPOCHREALTIME
}

# A prefix the guest made and left in the results goes to the machine's cache as an ext4
# image: a disk reads its many small files far faster than the 9p share does.
keep_prefix() {
  [ -f "$OUT/wineprefix.key" ] || return 0
  rm -rf "$CACHE/wineprefix" "$CACHE/wineprefix.img" "$CACHE/wineprefix.key"
  local megabytes
  megabytes=$(du -sm "$OUT/wineprefix" | cut -f 1)
  mkfs.ext4 -q -F -L kt90prefix -d "$OUT/wineprefix" "$CACHE/wineprefix.img.new" \
    "$((megabytes * 5 / 4 + 64))M" &&
    mv "$CACHE/wineprefix.img.new" "$CACHE/wineprefix.img" &&
    mv "$OUT/wineprefix.key" "$CACHE/wineprefix.key"
  rm -rf "$OUT/wineprefix" "$CACHE/wineprefix.img.new"
}

main() {
  local need
  for need in "$EXE_DIR/kt90rx-downloader.exe" "$SIM" /bin/busybox; do
    [ -e "$need" ] || { echo "$0: missing $need" >&2; exit 2; }
  done
  command -v qemu-system-x86_64 >/dev/null || { echo "$0: no qemu-system-x86_64 (bash scripts/setup.sh vm)" >&2; exit 2; }
  VERSION=$(ls "$KERNEL_DIR/boot" 2>/dev/null | sed -n 's/^vmlinuz-//p' | sort -V | tail -n 1)
  [ -n "$VERSION" ] || { echo "$0: no kernel in $KERNEL_DIR (bash scripts/setup.sh vm)" >&2; exit 2; }
  make_initramfs || exit 1
  rm -f "$OUT/status" "$OUT/console.log"
  rm -rf "$OUT/wineprefix" "$OUT/wineprefix.key"
  mkdir -p "$CACHE"
  printf '%s\n' "$REPO" "$EXE_DIR" "$SIM" "$FIRMWARE_DIR" "$OUT" "$SCENARIOS" "$CACHE" \
    >"$OUT/guest.conf"
  echo "guest: kernel $VERSION, scenarios: $SCENARIOS"
  boot_guest | follow_console
  keep_prefix
  local scenarios proof
  scenarios=$(sed -n 1p "$OUT/status" 2>/dev/null)
  proof=$(sed -n 2p "$OUT/status" 2>/dev/null)
  if [ -z "$scenarios" ]; then
    echo "  FAIL  the guest did not finish (see $OUT/console.log)"
    return 1
  fi
  echo "guest: $scenarios (exit status), $proof"
  [ "$scenarios" = "scenarios 0" ] && [ "$proof" = "proof passed" ]
}

main
