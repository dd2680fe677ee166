#!/bin/bash
# The guest's first process once its root is up (see tests/vm/init): runs the chosen Wine
# scenarios (tests/wine/scenarios.py) against the program named in /results/guest.conf and
# proves, from /proc, that the program ran as a 32-bit process. Its output goes to the
# console, which is the host's; /results/status gets the scenarios' exit status and the
# proof's verdict.
set -uo pipefail
export HOME=/tmp/home PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
RESULTS=/results
# Wine's prefix and the scenarios' files stay in the guest's memory until the end.
WORK=/tmp/wine-out
# One value a line: the project folder, the build folder, the simulator, the firmware
# folder, the results folder's path on the host, the scenarios, the machine's cache of
# Wine prefixes (read through the host's root).
mapfile -t conf <"$RESULTS/guest.conf"
REPO=${conf[0]} EXE_DIR=${conf[1]} SIM=${conf[2]} FIRMWARE_DIR=${conf[3]}
SCENARIOS=${conf[5]} CACHE=${conf[6]}
PROOF=$RESULTS/proof

# The scenarios' lines as they come, to the console and the results. A line that says the
# program's main window has opened is printed while the program runs, so each process then
# mapping its .exe is looked at once: where /proc/PID/exe leads, that file's ELF class, and
# where the .exe is mapped.
follow_scenarios() {
  local line file pid
  while IFS= read -r line; do
    printf '%s\n' "$line"
    printf '%s\n' "$line" >&3
    case $line in *"ok    the main window opens") ;; *) continue ;; esac
    for file in $(grep -l -s -a kt90rx-downloader.exe /proc/[0-9]*/cmdline); do
      pid=${file#/proc/}
      pid=${pid%/cmdline}
      [ -e "$PROOF/$pid" ] || look_at "$pid"
    done
  done 3>"$RESULTS/wine.log"
}

look_at() {
  local pid=$1 exe class mapped
  mapped=$(grep -m 1 -F kt90rx-downloader.exe "/proc/$pid/maps" 2>/dev/null) || return 1
  exe=$(readlink "/proc/$pid/exe") || return 1
  class=$(od -An -t u1 -j 4 -N 1 "/proc/$pid/exe" | tr -d ' ') || return 1
  printf '%s\n' "$exe" "$class" "$mapped" >"$PROOF/$pid"
}

# A 32-bit ELF has class 1; the i686 program's image base is 0x00400000.
judge_proof() {
  local pid exe class mapped verdict=0 count=0
  echo "proof: the program's processes in the guest (kernel $(uname -r), $(uname -m))"
  for pid in $(ls "$PROOF" | sort -n); do
    { read -r exe; read -r class; read -r mapped; } <"$PROOF/$pid"
    count=$((count + 1))
    if [ "$class" = 1 ] && [ "${mapped%%-*}" = 00400000 ]; then
      echo "  ok    pid $pid: /proc/$pid/exe -> $exe (ELF class $class: 32-bit)"
    else
      echo "  FAIL  pid $pid: /proc/$pid/exe -> $exe (ELF class $class)"
      verdict=1
    fi
    echo "        $mapped"
  done
  if [ "$count" -eq 0 ]; then
    echo "  FAIL  no process mapped kt90rx-downloader.exe"
    verdict=1
  fi
  return $verdict
}

# A prefix takes two minutes to make here, so the first boot leaves its own in the results
# folder, for the Wine and the recipe (tests/wine/prefix.py) it was made with, and the
# host keeps it in the machine's cache. Later boots run in it on the disk the host gives
# them (/run/kept-prefix, see tests/vm/init), whose writes QEMU keeps from the host.
prefix_key() {
  { dpkg-query -W -f '${Package} ${Version}\n' wine wine32:i386 wine64
    sha256sum <"$REPO/tests/wine/prefix.py"; } | sha256sum | cut -d ' ' -f 1
}

keep_prefix() {
  cp -a "$WORK/wineprefix" "$RESULTS/wineprefix" && echo "$1" >"$RESULTS/wineprefix.key"
}

main() {
  echo "guest: up after $(cut -d ' ' -f 1 /proc/uptime) s"
  rm -rf "$PROOF" "$RESULTS/wine" "$RESULTS/status"
  mkdir -p "$PROOF" "$RESULTS/wine" "$HOME"
  local key existing="" prefix=$WORK/wineprefix
  key=$(prefix_key)
  if [ -f /run/kept-prefix/kt90-recipe ] &&
    [ "$(cat "$CACHE/wineprefix.key" 2>/dev/null)" = "$key" ]; then
    existing=/run/kept-prefix
    prefix=$existing
    echo "guest: the Wine prefix of an earlier boot, from $CACHE"
  fi
  local scenarios proof=passed
  # shellcheck disable=SC2086  # the scenarios' names, one word each
  /usr/bin/python3 "$REPO/tests/wine/scenarios.py" --exe-dir "$EXE_DIR" --sim "$SIM" \
    --firmware "$FIRMWARE_DIR" --out "$WORK" --prefix "$prefix" $SCENARIOS 2>&1 |
    follow_scenarios
  scenarios=${PIPESTATUS[0]}
  find "$WORK" -maxdepth 1 -type f -exec cp -t "$RESULTS/wine" {} +
  judge_proof || proof=failed
  printf 'scenarios %s\nproof %s\n' "$scenarios" "$proof" >"$RESULTS/status"
  # Only a finished prefix is kept: one Wine gave up on is left unstamped
  # (tests/wine/prefix.py), and a boot given such a one makes its own and keeps that.
  if [ -z "$existing" ] && [ -f "$WORK/wineprefix/kt90-recipe" ]; then
    echo "guest: keeping the Wine prefix for later boots"
    keep_prefix "$key"
  fi
}

main
sync
echo o >/proc/sysrq-trigger
# The first process must not end before the power does; the host's files are gone by now,
# so the wait is the shell's own.
read -r -t 60 _
