#!/usr/bin/env bash
# End-to-end scenarios of the Windows program under Wine, on a virtual display, against
# the adapter simulator on pseudo-terminals that a fresh Wine prefix maps as COM ports.
#
# usage: tests/wine/run.sh EXE_DIR SIM_PATH FIRMWARE_DIR OUT_DIR
#   EXE_DIR       holds kt90rx-downloader.exe and kt90rx-wine-driver.exe (one build)
#   SIM_PATH      the native kt90rx-sim
#   FIRMWARE_DIR  the six images the program embeds (the simulator compares with them)
#   OUT_DIR       the Wine prefix, the simulators' reports, logs and one screenshot per
#                 scenario go here
# Prints a line per check and closes with "N passed, M failed"; exits non-zero on any
# failure.
set -uo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 EXE_DIR SIM_PATH FIRMWARE_DIR OUT_DIR" >&2
  exit 2
fi
EXE_DIR=$(realpath "$1")
SIM=$(realpath "$2")
FIRMWARE_DIR=$(realpath "$3")
mkdir -p "$4"
OUT=$(realpath "$4")

PROGRAM="$EXE_DIR/kt90rx-downloader.exe"
DRIVER="$EXE_DIR/kt90rx-wine-driver.exe"

MAIN="ＫＴ９０ＲＸ　ダウンローダー　ｖｅｒ１．０９Ｐ"
UPLOAD="バージョンアップ中"
IDLE="アイドル"
CHECKING_POWER="アダプタの電源の確認をします"
UPGRADING="バージョンアップ中 . . . . ."
COMPLETED="バージョンアップ完了 － キャンセルを押して終了してください"
UPLOADING="バージョンアップ中です               "
UPLOAD_DONE="バージョンアップが完了しました       "
ABORTED=$'キャンセルを押して本バージョンアップアプリケーションを終了した後\r\nアダプタを一度ポートから外して最初からやり直してください'

ID_VERSION_UP=1003
ID_QUIT=1004
ID_STATUS=1010
ID_PORT_LIST=1017
ID_OVERALL_BAR=1031
ID_UPLOAD_STATUS=1033
ID_OK=1
ID_YES=6

# A completed upload closes its window about 4 s after the completion text; the bounds
# are wide so that a loaded machine does not fail the check, yet a window that closes at
# once or never still does.
AUTO_CLOSE_MIN_S=3
AUTO_CLOSE_MAX_S=10
UPLOAD_LIMIT_S=180

started_pids=()
scenario_failed=0
passed=0
failed=0

log() { printf '%s\n' "$*"; }

# --- the machine: Wine, the display ------------------------------------------------

# The i686 product needs a kernel that runs 32-bit code; the x86_64 build of the same
# sources runs on wine64.
choose_wine() {
  local offset machine
  offset=$(od -An -t u4 -j 60 -N 4 "$PROGRAM" | tr -d ' ')
  machine=$(od -An -t x2 -j $((offset + 4)) -N 2 "$PROGRAM" | tr -d ' ')
  if [ "$machine" = 8664 ] && [ -x /usr/lib/wine/wine64 ]; then
    WINE=/usr/lib/wine/wine64
  else
    WINE=wine
  fi
  WINESERVER=wineserver
  [ -x /usr/lib/wine/wineserver ] && WINESERVER=/usr/lib/wine/wineserver
}

start_display() {
  local n
  for n in $(seq 90 130); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
  done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
  started_pids+=($!)
  export DISPLAY=":$n"
  wait_until 10 test -e "/tmp/.X11-unix/X$n"
}

registry_settings() {
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  # Ports listed here are left alone by the mount manager, so the machine's own serial
  # ports go to COM100 and up and the scenarios own COM1..COM99.
  printf '[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
  local i font
  for i in $(seq 1 99); do printf '"COM%d"=""\r\n' "$i"; done
  # Without a window manager Wine draws the caption bars itself, so screenshots show them.
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Decorated"="N"\r\n'
  printf '\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
  for font in "ＭＳ Ｐゴシック" "MS PGothic" "MS UI Gothic" "ＭＳ ゴシック" "MS Gothic"; do
    printf '"%s"="IPAPGothic"\r\n' "$font"
  done
}

make_prefix() {
  export WINEPREFIX="$OUT/wineprefix" WINEARCH=win64 WINEDEBUG=-all LANG=ja_JP.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset LC_ALL
  rm -rf "$WINEPREFIX"
  "$WINE" wineboot --init </dev/null >"$OUT/wineboot.log" 2>&1 || return 1
  registry_settings | iconv -f UTF-8 -t UTF-16 >"$OUT/settings.reg"
  "$WINE" regedit /S "$OUT/settings.reg" </dev/null >>"$OUT/wineboot.log" 2>&1 || return 1
  "$WINESERVER" -k
  "$WINESERVER" -w
  # A persistent server: the mount manager runs once, at its start, before the links go
  # down; a server that ended and restarted between programs would redo its work.
  "$WINESERVER" -p </dev/null >>"$OUT/wineboot.log" 2>&1
  "$WINE" cmd /c exit </dev/null >>"$OUT/wineboot.log" 2>&1
  mkdir -p "$OUT/absent"
  local i
  for i in $(seq 1 99); do unmap_port "$i"; done
}

# A link to an empty folder does not open, so the port is absent for the program.
unmap_port() { ln -sfn "$OUT/absent" "$WINEPREFIX/dosdevices/com$1"; }
map_port() { ln -sfn "$2" "$WINEPREFIX/dosdevices/com$1"; }

# --- processes -------------------------------------------------------------------------

wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}

# start_sim NAME [OPTIONS...]: sets SIM_PID and SLAVE.
start_sim() {
  local name=$1
  shift
  rm -f "$OUT/$name.slave" "$OUT/$name.json"
  "$SIM" --fast --timeout 600 --slave-file "$OUT/$name.slave" --report "$OUT/$name.json" \
    --expect-dir "$FIRMWARE_DIR" "$@" >"$OUT/$name.sim.log" 2>&1 &
  SIM_PID=$!
  started_pids+=("$SIM_PID")
  wait_until 10 test -s "$OUT/$name.slave" || return 1
  SLAVE=$(cat "$OUT/$name.slave")
}

stop_sim() {
  kill -TERM "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

start_program() {
  "$WINE" "$PROGRAM" </dev/null >"$OUT/$1.program.log" 2>&1 &
  PROGRAM_PID=$!
  started_pids+=("$PROGRAM_PID")
  check "the main window opens" driver wait-window "$MAIN" 30
}

program_ended() { ! kill -0 "$PROGRAM_PID" 2>/dev/null; }

# Cancel ends the program, with exit status 0.
quit_program() {
  check "Cancel is pressed" driver click "$MAIN" "$ID_QUIT"
  if wait_until 30 program_ended; then
    wait "$PROGRAM_PID"
    check_equal "exit status" "0" "$?"
  else
    log "  FAIL  the program did not end"
    scenario_failed=1
    kill -KILL "$PROGRAM_PID" 2>/dev/null
    wait "$PROGRAM_PID" 2>/dev/null
  fi
}

# Wine may start helper processes (the desktop's explorer.exe) from any of its programs,
# and they inherit its standard output; through a file, not a pipe, so that `$(driver ...)`
# does not wait for those helpers to end.
driver() {
  local status
  "$WINE" "$DRIVER" "$@" </dev/null >"$OUT/driver.out" 2>&1
  status=$?
  cat "$OUT/driver.out"
  return $status
}

cleanup() {
  [ -n "${WINEPREFIX:-}" ] && "$WINESERVER" -k 2>/dev/null
  local pid
  for pid in "${started_pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM

screenshot() { import -display "$DISPLAY" -window root "$OUT/$1.png"; }

# The window alone, for the README.
window_shot() {
  local geometry
  geometry=$(driver rect "$1") || return 1
  import -display "$DISPLAY" -window root -crop "$geometry" +repage "$OUT/$2.png"
}

# --- checks --------------------------------------------------------------------------

check() {
  local what=$1 said
  shift
  if said=$("$@" 2>&1); then
    log "  ok    $what"
  else
    log "  FAIL  $what${said:+: $said}"
    scenario_failed=1
  fi
}

check_equal() {
  if [ "$2" = "$3" ]; then
    log "  ok    $1"
  else
    log "  FAIL  $1: expected [$2], saw [$3]"
    scenario_failed=1
  fi
}

# report_says REPORT PYTHON_EXPRESSION: the expression over the simulator's report `r`.
report_says() {
  python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))
sys.exit(0 if eval(sys.argv[2]) else 1)' "$1" "$2"
}

ALL_PARTS_MATCH='len(r["parts"]) == 6 and all(p["match"] is True for p in r["parts"])'
FINAL_CHECK_SEEN='any(c["text"] == "AAT&F&WI5" for c in r["commands"])'
LOADER_SEEN='any(c["text"] == "AAT*VER2" for c in r["commands"])'

run_scenario() {
  local name=$1
  log "scenario: $name"
  scenario_failed=0
  "scenario_$name"
  if [ "$scenario_failed" -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
}

# --- scenarios -----------------------------------------------------------------------

scenario_happy_path() {
  start_sim happy_path || { scenario_failed=1; return; }
  local sim=$SIM_PID
  map_port 3 "$SLAVE"
  start_program happy_path
  check_equal "status at start" "$IDLE" "$(driver text "$MAIN" $ID_STATUS)"
  check_equal "port list" "COM3" "$(driver list "$MAIN" $ID_PORT_LIST)"
  check "Version-up is pressed" driver click "$MAIN" $ID_VERSION_UP
  check "the completion text shows" driver wait-text "$MAIN" $ID_STATUS "$COMPLETED" $UPLOAD_LIMIT_S
  check_equal "Version-up enabled" "0" "$(driver enabled "$MAIN" $ID_VERSION_UP)"
  screenshot happy_path
  window_shot "$MAIN" main-window
  quit_program
  stop_sim "$sim"
  check "the adapter holds all six images" report_says "$OUT/happy_path.json" "$ALL_PARTS_MATCH"
  check "the adapter answered the final check" report_says "$OUT/happy_path.json" "$FINAL_CHECK_SEEN"
  unmap_port 3
}

scenario_auto_close() {
  start_sim auto_close || { scenario_failed=1; return; }
  local sim=$SIM_PID
  map_port 3 "$SLAVE"
  start_program auto_close
  check "Version-up is pressed" driver click "$MAIN" $ID_VERSION_UP
  check "the upload completes" driver wait-text "$UPLOAD" $ID_UPLOAD_STATUS "$UPLOAD_DONE" $UPLOAD_LIMIT_S
  local shown=$EPOCHREALTIME
  screenshot auto_close
  window_shot "$UPLOAD" upload-window
  check_equal "overall bar at the end" "100" "$(driver bar "$UPLOAD" $ID_OVERALL_BAR)"
  check "the upload window closes by itself" driver wait-gone "$UPLOAD" $AUTO_CLOSE_MAX_S
  local open_for
  open_for=$(python3 -c "print(round($EPOCHREALTIME - $shown, 2))")
  check "it stayed about 4 s (${open_for} s)" python3 -c \
    "import sys; sys.exit(0 if $AUTO_CLOSE_MIN_S <= $open_for <= $AUTO_CLOSE_MAX_S else 1)"
  check "the completion text shows" driver wait-text "$MAIN" $ID_STATUS "$COMPLETED" 60
  quit_program
  stop_sim "$sim"
  unmap_port 3
}

scenario_wrong_model() {
  start_sim wrong_model --wrong-model || { scenario_failed=1; return; }
  local sim=$SIM_PID
  map_port 3 "$SLAVE"
  start_program wrong_model
  check "Version-up is pressed" driver click "$MAIN" $ID_VERSION_UP
  check_equal "the box captioned エラー" "アダプタの種類が違います" "$(driver wait-box "エラー" 30)"
  screenshot wrong_model
  check "OK is pressed" driver answer "エラー" $ID_OK
  check "the box closes" driver wait-gone "エラー" 10
  check_equal "status kept" "$CHECKING_POWER" "$(driver text "$MAIN" $ID_STATUS)"
  check_equal "Version-up enabled" "1" "$(driver enabled "$MAIN" $ID_VERSION_UP)"
  quit_program
  stop_sim "$sim"
  check "the loader was not entered" report_says "$OUT/wrong_model.json" "not ($LOADER_SEEN)"
  unmap_port 3
}

scenario_escape_abort() {
  start_sim escape_abort || { scenario_failed=1; return; }
  local sim=$SIM_PID
  map_port 3 "$SLAVE"
  start_program escape_abort
  check "Version-up is pressed" driver click "$MAIN" $ID_VERSION_UP
  check "the upload runs" driver wait-bar "$UPLOAD" $ID_OVERALL_BAR 30 $UPLOAD_LIMIT_S
  check "Esc is pressed" driver escape "$UPLOAD"
  check_equal "the abort question" "中断しますか？" "$(driver wait-box "バージョンアップの中断" 10)"
  screenshot escape_abort
  check "Yes is pressed" driver answer "バージョンアップの中断" $ID_YES
  check_equal "the second message" "$ABORTED" "$(driver wait-box "中断しました" 10)"
  screenshot escape_abort-message
  check "the upload window has closed" driver wait-gone "$UPLOAD" 1
  check "OK is pressed" driver answer "中断しました" $ID_OK
  check "the message closes" driver wait-gone "中断しました" 10
  check_equal "status kept" "$UPGRADING" "$(driver text "$MAIN" $ID_STATUS)"
  check_equal "Version-up enabled" "1" "$(driver enabled "$MAIN" $ID_VERSION_UP)"
  quit_program
  stop_sim "$sim"
  check "no final check was sent" report_says "$OUT/escape_abort.json" "not ($FINAL_CHECK_SEEN)"
  unmap_port 3
}

# COM10 and above open only through the device namespace; the list still says COM10 and
# sorts it as text, before COM3.
scenario_port_above_nine() {
  start_sim port_above_nine || { scenario_failed=1; return; }
  local sim=$SIM_PID
  map_port 10 "$SLAVE"
  start_sim port_above_nine-other --no-answer || { scenario_failed=1; return; }
  local other=$SIM_PID
  map_port 3 "$SLAVE"
  start_program port_above_nine
  check_equal "port list" $'COM10\nCOM3' "$(driver list "$MAIN" $ID_PORT_LIST)"
  check "Version-up is pressed" driver click "$MAIN" $ID_VERSION_UP
  check "the completion text shows" driver wait-text "$MAIN" $ID_STATUS "$COMPLETED" $UPLOAD_LIMIT_S
  screenshot port_above_nine
  quit_program
  stop_sim "$sim"
  stop_sim "$other"
  check "COM10's adapter holds all six images" report_says "$OUT/port_above_nine.json" "$ALL_PARTS_MATCH"
  check "COM3's adapter heard nothing" report_says "$OUT/port_above_nine-other.json" \
    'len(r["commands"]) == 0'
  unmap_port 10
  unmap_port 3
}

# --- main ----------------------------------------------------------------------------

main() {
  local file
  for file in "$PROGRAM" "$DRIVER" "$SIM"; do
    [ -e "$file" ] || { echo "$0: missing $file" >&2; exit 2; }
  done
  locale -a 2>/dev/null | grep -qix 'ja_JP.utf8' || { echo "$0: locale ja_JP.UTF-8 is not generated" >&2; exit 2; }
  choose_wine
  start_display || { echo "$0: Xvfb did not start" >&2; exit 1; }
  make_prefix || { echo "$0: could not set up the Wine prefix (see $OUT/wineboot.log)" >&2; exit 1; }
  local scenario
  for scenario in happy_path auto_close wrong_model escape_abort port_above_nine; do
    run_scenario "$scenario"
  done
  log "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

main
