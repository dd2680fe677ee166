#!/usr/bin/env bash
# End-to-end scenarios of the Windows program under Wine, on a virtual display, against
# the adapter simulator on pseudo-terminals that a fresh Wine prefix maps as COM ports.
#
# usage: tests/wine/run.sh EXE_DIR SIM_PATH FIRMWARE_DIR OUT_DIR
#   EXE_DIR       holds kt90rx-downloader.exe and kt90rx-wine-driver.exe (one build)
#   SIM_PATH      the native kt90rx-sim
#   FIRMWARE_DIR  the six images the program embeds (the simulator compares with them)
#   OUT_DIR       receives the Wine prefix, the simulators' reports, logs, a screenshot
#                 per scenario and the two window pictures of the README
# Prints a line per check and closes with "N passed, M failed"; exits non-zero on any
# failure. WINE_SCENARIOS="name ..." runs only those scenarios (default: all of them).
# WINE_SKIP="name ..." leaves those out. WINE_CLAIMS=DIR shares the chosen scenarios out
# among runs side by side, each with its own OUT_DIR and the same DIR: each run takes the
# next scenario no run has taken yet.
# WINE_EXISTING_PREFIX=DIR runs in DIR, a prefix an earlier run made, instead of making one.
# WINE_DPI=N makes the prefix's display N DPI (default 96; 144 is Windows' 150 %).
set -uo pipefail

# Every Wine process runs without address space randomisation: with it, Wine's loader now
# and then finds its fixed addresses taken and fails before the program starts ("failed to
# map the shared user data"). The setting passes to every process started from here.
if [ -z "${KT90_WINE_NO_ASLR:-}" ]; then
  export KT90_WINE_NO_ASLR=1
  exec setarch "$(uname -m)" -R bash "$0" "$@"
fi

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
STATUS_CAPTION="ステータス"
CHECK_CONNECTION="アダプタが正しく接続されているか確認してください"
UPLOADING="バージョンアップ中です               "
VERSION_UP_LABEL="バージョンアップ(&V)"
QUIT_LABEL="キャンセル(&C)"
UPGRADING="バージョンアップ中 . . . . ."
COMPLETED="バージョンアップ完了 － キャンセルを押して終了してください"
UPLOAD_DONE="バージョンアップが完了しました       "
ERROR_CAPTION="エラー"
WRONG_MODEL="アダプタの種類が違います"
ABORT_CAPTION="バージョンアップの中断"
ABORT_QUESTION="中断しますか？"
ABORTED_CAPTION="中断しました"
ABORTED=$'キャンセルを押して本バージョンアップアプリケーションを終了した後\r\nアダプタを一度ポートから外して最初からやり直してください'
AUTO_DETECT="自動検出"
SEARCHING="アダプタを探しています"
FOUND_ON_COM3="アダプタが見つかりました: COM3"
NOT_FOUND="アダプタが見つかりません"
FOUND_SEVERAL=$'アダプタが複数見つかりました: COM1 COM3\r\nポートを一つ選んでください'
STAND_IN_CAPTION="試験用ファームウェア"
STAND_IN_WARNING=$'このファームウェアは試験用の代用品です。\r\nアダプタのファームウェアではありません。\r\n書き込むとアダプタは使えなくなります。\r\n\r\nそれでも書き込みますか？'

ID_VERSION_UP=1003
ID_QUIT=1004
ID_STATUS=1010
ID_PORT_LIST=1017
ID_OVERALL_BAR=1031
ID_UPLOAD_STATUS=1033
ID_OK=1
ID_YES=6
ID_NO=7

# A completed upload closes its window about 4 s after the completion text; the bounds
# are wide so that a loaded machine does not fail the check, yet a window that closes at
# once or never still does.
AUTO_CLOSE_MIN_S=3
AUTO_CLOSE_MAX_S=10
UPLOAD_LIMIT_S=180
PAUSE_BEFORE_CANCEL_S=2
# Longer than any wait a driver command is given.
DRIVER_ANSWER_LIMIT_S=$((UPLOAD_LIMIT_S + 60))

# Checks over the simulator's report `r`.
ALL_PARTS_MATCH='len(r["parts"]) == 6 and all(p["match"] is True for p in r["parts"]) and r["ok"]'
FINAL_CHECK_SEEN='any(c["text"] == "AAT&F&WI5" for c in r["commands"])'
LOADER_SEEN='any(c["text"] == "AAT*VER2" for c in r["commands"])'
NOTHING_HEARD='len(r["commands"]) == 0'
# The adapter's verdict on a run that ends before the images are in: the parts fall short
# of them, and nothing else is wrong. More reasons may be named for a scenario.
only_problems() {
  local reasons='"differs from the expected image", " lines received"'
  local more
  for more in "$@"; do reasons+=", \"$more\""; done
  printf 'all(any(f in p for f in [%s]) for p in r["problems"])' "$reasons"
}
ENDED_EARLY=$(only_problems)
# heard COMMAND...: the adapter heard those commands, in that order, at 38400 bps, and no
# other byte.
heard() {
  local texts=() command
  for command in "$@"; do texts+=("\"$command\""); done
  local joined
  joined=$(IFS=,; printf '%s' "${texts[*]}")
  printf '[c["text"] for c in r["commands"]] == [%s] and all(c["speed"] == 38400 for c in r["commands"]) and r["ignored_bytes"] == 0 and r["garbage_bytes"] == 0' "$joined"
}

started_pids=()
settings_found=()
scenario_sims=()
scenario_ports=()
scenario_failed=0
passed=0
failed=0

log() { printf '%s\n' "$*"; }

wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}

# --- the machine: Wine, the display, the prefix ------------------------------------

# The i686 product needs a kernel that runs 32-bit code; the x86_64 build of the same
# sources runs on wine64.
choose_wine() {
  local offset machine
  offset=$(od -An -t u4 -j 60 -N 4 "$PROGRAM" | tr -d ' ')
  machine=$(od -An -t x2 -j $((offset + 4)) -N 2 "$PROGRAM" | tr -d ' ')
  WINE=wine
  [ "$machine" = 8664 ] && [ -x /usr/lib/wine/wine64 ] && WINE=/usr/lib/wine/wine64
  WINESERVER=wineserver
  [ -x /usr/lib/wine/wineserver ] && WINESERVER=/usr/lib/wine/wineserver
}

# Xvfb takes a display number no other server holds and says which once it listens, so
# that runs side by side never race for one. In a QEMU guest on a busy machine it can take
# well over 10 s to start.
start_display() {
  rm -f "$OUT/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp </dev/null >"$OUT/xvfb.log" 2>&1 \
    3>"$OUT/display" &
  started_pids+=($!)
  wait_until 60 test -s "$OUT/display" || return 1
  export DISPLAY=":$(head -n 1 "$OUT/display")"
}

make_prefix() {
  # Wine's own errors stay on, into the logs: they explain a program that did not start.
  export WINEPREFIX=${WINE_EXISTING_PREFIX:-$OUT/wineprefix}
  export WINEARCH=win64 WINEDEBUG=-all,err+all LANG=ja_JP.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset LC_ALL
  local setup_log="$OUT/wineboot.log"
  if [ -z "${WINE_EXISTING_PREFIX:-}" ]; then
    new_prefix "$setup_log" || return 1
  fi
  # The mount manager redoes its links at every server start: one persistent server,
  # and a first program that waits for the mount manager, before the links go down.
  "$WINESERVER" -p </dev/null >>"$setup_log" 2>&1
  "$WINE" cmd /c exit </dev/null >>"$setup_log" 2>&1
  mkdir -p "$OUT/absent"
  local i
  for i in $(seq 1 99); do unmap_port "$i"; done
}

# A link to an empty folder does not open, so the port is absent for the program.
unmap_port() { ln -sfn "$OUT/absent" "$WINEPREFIX/dosdevices/com$1"; }

# --- the simulator and the program ---------------------------------------------------

# add_adapter NAME PORT [SIM_OPTIONS...]: a simulator serving COM<PORT>, its report in
# OUT/NAME.json. add_paced_adapter: the same, taking bytes at the true line rate.
add_adapter() { add_paced_adapter "$@" --fast; }

add_paced_adapter() {
  local name=$1 port=$2
  shift 2
  rm -f "$OUT/$name.slave" "$OUT/$name.json"
  "$SIM" --timeout 600 --slave-file "$OUT/$name.slave" --report "$OUT/$name.json" \
    --expect-dir "$FIRMWARE_DIR" "$@" </dev/null >"$OUT/$name.sim.log" 2>&1 &
  started_pids+=($!)
  scenario_sims+=($!)
  wait_until 10 test -s "$OUT/$name.slave" || return 1
  ln -sfn "$(cat "$OUT/$name.slave")" "$WINEPREFIX/dosdevices/com$port"
  scenario_ports+=("$port")
}

# start_program NAME: the program as every scenario runs it, consenting to the stand-in
# images the test builds carry. launch_program NAME ARGS...: with ARGS alone.
start_program() { launch_program "$1" --allow-stand-in; }

launch_program() {
  local name=$1
  shift
  "$WINE" "$PROGRAM" "$@" </dev/null >"$OUT/$name.program.log" 2>&1 &
  PROGRAM_PID=$!
  started_pids+=("$PROGRAM_PID")
  driver wait-window "$MAIN" 30 >/dev/null 2>&1 || wine_start_failed "$OUT/$name.program.log"
  check "the main window opens" driver wait-window "$MAIN" 1
}

# Wine's own failure to start a program, as its loader reports it, before any window: the
# scenario is then started once more (run_scenario). The program's own failures are not.
WINE_LOADER_FAILURES='shared user data|c0000018|could not load ntdll|wine: failed to|preloader'
wine_start_failed() {
  local said
  said=$(grep -E -m 1 "$WINE_LOADER_FAILURES" "$1" 2>/dev/null) || return 0
  WINE_START_FAILED=$said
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

# unusual_settings NAME: the port of simulator NAME set to what the program would never
# choose; once the program has ended, end_scenario checks that it put them back. Wine
# keeps a COM port's DCB in the terminal's settings: speed, data bits, parity, stop bits.
# A pseudo-terminal holds 8 data bits and no parity whatever it is told, so the speed and
# the stop bits are what can be set apart from the program's 38400 and 115200 bps.
unusual_settings() {
  local slave
  slave=$(cat "$OUT/$1.slave")
  if stty -F "$slave" 1200 cstopb; then
    settings_found+=("$slave $(line_settings "$slave")")
    log "  ok    $slave is set to 1200 bps, two stop bits"
  else
    log "  FAIL  $slave could not be set to 1200 bps, two stop bits"
    scenario_failed=1
  fi
}

line_settings() {
  echo "$(stty -F "$1" speed)" \
    $(stty -F "$1" -a | grep -oE '(^| )(cs[5-8]|-?parenb|-?cstopb)( |$)')
}

settings_kept() {
  local entry slave
  for entry in "${settings_found[@]}"; do
    slave=${entry%% *}
    check_equal "$slave's speed, data bits, parity and stop bits are as found" \
      "${entry#* }" "$(line_settings "$slave")"
  done
  settings_found=()
}

# The program is quit, the simulators write their reports, the ports go away.
end_scenario() {
  quit_program
  settings_kept
  local pid port
  for pid in "${scenario_sims[@]}"; do
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  for port in "${scenario_ports[@]}"; do unmap_port "$port"; done
  scenario_sims=()
  scenario_ports=()
}

# One driver for the whole run, steered through two FIFOs (see tests/wine/driver.cpp): a
# Wine process costs a tenth of a second to start here and seconds in the QEMU guest.
start_driver() {
  rm -f "$OUT/driver.in" "$OUT/driver.out"
  mkfifo "$OUT/driver.in" "$OUT/driver.out" || return 1
  "$WINE" "$DRIVER" serve <"$OUT/driver.in" >"$OUT/driver.out" 2>>"$OUT/driver.err" &
  started_pids+=($!)
  exec {DRIVER_IN}>"$OUT/driver.in" {DRIVER_OUT}<"$OUT/driver.out"
}

# driver COMMAND ARGUMENTS...: prints what the command printed, returns its status. A
# driver that has ended or stopped answering fails the call: at once, or, where a helper
# Wine started from it (the desktop's explorer.exe) still holds the FIFO open, after the
# read's time limit.
driver() {
  local line status=""
  # After Wine failed to start the program there is no window to wait for.
  [ -n "${WINE_START_FAILED:-}" ] && return 1
  # In a subshell: a driver that has ended takes it down with SIGPIPE, not the run.
  (IFS=$'\t'; printf '%s\n' "$*") >&"$DRIVER_IN" 2>/dev/null || return 1
  while IFS= read -r -t "$DRIVER_ANSWER_LIMIT_S" -u "$DRIVER_OUT" line; do
    if [ "${line:0:1}" = $'\x1e' ]; then
      status=${line:1}
      break
    fi
    printf '%s\n' "$line"
  done
  [ -n "$status" ] || { echo "the driver did not answer"; return 1; }
  return "$status"
}

press_version_up() { check "Version-up is pressed" driver click "$MAIN" $ID_VERSION_UP; }

# The port list's entries on one line.
port_entries() { driver list "$MAIN" $ID_PORT_LIST | tr '\n' ' ' | sed 's/ $//'; }

choose_auto_detect() { check "$AUTO_DETECT is chosen" driver select "$MAIN" $ID_PORT_LIST "$AUTO_DETECT"; }

await_completion() {
  check "the completion text shows" driver wait-text "$MAIN" $ID_STATUS "$COMPLETED" "$1"
}

screenshot() { import -display "$DISPLAY" -window root "$OUT/$1.png"; }

# window_picture SHOT CAPTION NAME: the window alone, cut from screenshot SHOT, for the
# README.
window_picture() {
  local geometry
  geometry=$(driver rect "$2") || return 1
  crop_picture "$1" "$geometry" "$3"
}

crop_picture() { convert "$OUT/$1.png" -crop "$2" +repage "$OUT/$3.png"; }

cleanup() {
  [ -n "${WINEPREFIX:-}" ] && "$WINESERVER" -k 2>/dev/null
  local pid
  for pid in "${started_pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM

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

# report_says NAME PYTHON_EXPRESSION: the expression over OUT/NAME.json as `r`.
report_says() {
  python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))
sys.exit(0 if eval(sys.argv[2]) else 1)' "$OUT/$1.json" "$2"
}

# seconds_since EPOCHREALTIME_THEN: in tenths, by the shell alone (a process costs a second
# in the guest).
seconds_since() {
  local tenths=$(((${EPOCHREALTIME/[.,]/} - ${1/[.,]/}) / 100000))
  printf '%d.%d' $((tenths / 10)) $((tenths % 10))
}

run_scenario() {
  local attempt started=$EPOCHREALTIME
  for attempt in 1 2; do
    log "scenario: $1"
    scenario_failed=0
    WINE_START_FAILED=
    "scenario_$1"
    [ -z "$WINE_START_FAILED" ] && break
    end_scenario >/dev/null 2>&1
    [ "$attempt" -eq 1 ] &&
      log "  note  Wine failed before the program's first window ($WINE_START_FAILED): $1 starts once more"
  done
  log "  time  $(seconds_since "$started") s"
  if [ "$scenario_failed" -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
}

# --- scenarios -----------------------------------------------------------------------

scenario_happy_path() {
  add_adapter happy_path 3 --expect-final-check || { scenario_failed=1; return; }
  unusual_settings happy_path
  start_program happy_path
  check_equal "status at start" "$IDLE" "$(driver text "$MAIN" $ID_STATUS)"
  check_equal "the port list holds the openable ports only, bare under Wine" \
    "COM3 $AUTO_DETECT" "$(port_entries)"
  check_equal "the first port is selected" "COM3" "$(driver selected "$MAIN" $ID_PORT_LIST)"
  press_version_up
  await_completion $UPLOAD_LIMIT_S
  # The program shows the completion text, then disables the button.
  check "Version-up is disabled" driver wait-enabled "$MAIN" $ID_VERSION_UP 0 10
  screenshot happy_path
  window_picture happy_path "$MAIN" main-window
  end_scenario
  check "the adapter holds all six images" report_says happy_path "$ALL_PARTS_MATCH"
  check "the adapter answered the final check" report_says happy_path "$FINAL_CHECK_SEEN"
  check "the conversation kept the adapter's rules" report_says happy_path 'r["ok"]'
}

scenario_auto_close() {
  add_adapter auto_close 3 --expect-final-check || { scenario_failed=1; return; }
  start_program auto_close
  press_version_up
  check "the upload completes" \
    driver wait-text "$UPLOAD" $ID_UPLOAD_STATUS "$UPLOAD_DONE" $UPLOAD_LIMIT_S
  local shown=$EPOCHREALTIME open_for geometry picture
  check_equal "the overall bar is full" "100" "$(driver bar "$UPLOAD" $ID_OVERALL_BAR)"
  geometry=$(driver rect "$UPLOAD")
  # The picture is taken while the closing is timed: a slow screenshot delays no check.
  { screenshot auto_close && crop_picture auto_close "$geometry" upload-window; } &
  picture=$!
  check "the upload window closes by itself" driver wait-gone "$UPLOAD" $AUTO_CLOSE_MAX_S
  open_for=$(python3 -c "print(round($EPOCHREALTIME - $shown, 2))")
  check "it stayed about 4 s (${open_for} s)" python3 -c \
    "import sys; sys.exit(0 if $AUTO_CLOSE_MIN_S <= $open_for <= $AUTO_CLOSE_MAX_S else 1)"
  wait "$picture"
  await_completion 60
  end_scenario
  check "the conversation kept the adapter's rules" report_says auto_close 'r["ok"]'
}

scenario_wrong_model() {
  add_adapter wrong_model 3 --wrong-model || { scenario_failed=1; return; }
  start_program wrong_model
  press_version_up
  check_equal "the box captioned $ERROR_CAPTION" "$WRONG_MODEL" "$(driver wait-box "$ERROR_CAPTION" 30)"
  screenshot wrong_model
  check "OK is pressed" driver answer "$ERROR_CAPTION" $ID_OK
  check "the box closes" driver wait-gone "$ERROR_CAPTION" 10
  check_equal "the status line is kept" "$CHECKING_POWER" "$(driver text "$MAIN" $ID_STATUS)"
  check_equal "Version-up is still enabled" "1" "$(driver enabled "$MAIN" $ID_VERSION_UP)"
  end_scenario
  check "the loader was not entered" report_says wrong_model "not ($LOADER_SEEN)"
  check "nothing else was wrong" report_says wrong_model "$ENDED_EARLY"
}

# abort_by_escape SHOT: Esc in the upload window, Yes to the abort question, and the
# message that follows once the window has closed; screenshots SHOT and SHOT-message.
abort_by_escape() {
  check "Esc is pressed" driver escape "$UPLOAD"
  check_equal "the abort question" "$ABORT_QUESTION" "$(driver wait-box "$ABORT_CAPTION" 10)"
  screenshot "$1"
  check "Yes is pressed" driver answer "$ABORT_CAPTION" $ID_YES
  check_equal "the second message" "$ABORTED" "$(driver wait-box "$ABORTED_CAPTION" 10)"
  check "the upload window has closed" driver wait-gone "$UPLOAD" 1
  screenshot "$1-message"
}

# escape_abort_at SHOT PERCENT: Version-up, the abort by Esc once the overall bar shows
# PERCENT, and OK to the message that follows.
escape_abort_at() {
  press_version_up
  check "the upload runs" driver wait-bar "$UPLOAD" $ID_OVERALL_BAR "$2" $UPLOAD_LIMIT_S
  abort_by_escape "$1"
  check "OK is pressed" driver answer "$ABORTED_CAPTION" $ID_OK
  check "the message closes" driver wait-gone "$ABORTED_CAPTION" 10
}

scenario_escape_abort() {
  add_adapter escape_abort 3 || { scenario_failed=1; return; }
  unusual_settings escape_abort
  start_program escape_abort
  escape_abort_at escape_abort 30
  check_equal "the status line is kept" "$UPGRADING" "$(driver text "$MAIN" $ID_STATUS)"
  check_equal "Version-up is still enabled" "1" "$(driver enabled "$MAIN" $ID_VERSION_UP)"
  end_scenario
  check "no final check was sent" report_says escape_abort "not ($FINAL_CHECK_SEEN)"
  check "nothing else was wrong" report_says escape_abort "$ENDED_EARLY"
}

# On a line paced at its true rate the driver holds lines the program has written that
# have not left yet; an abort lets them go out whole, never half a record.
scenario_paced_escape_abort() {
  add_paced_adapter paced_escape_abort 3 || { scenario_failed=1; return; }
  start_program paced_escape_abort
  escape_abort_at paced_escape_abort 5
  # Under Wine a write returns once the pseudo-terminal holds the bytes, not once they have
  # left as on Windows, and Cancel puts the port's own speed back as the program ends: a
  # person's pause before it lets the line carry what is held at the speed it was sent at
  # (half a second was enough in every run here).
  sleep "$PAUSE_BEFORE_CANCEL_S"
  end_scenario
  check "the adapter took lines of the first image" report_says paced_escape_abort \
    'r["parts"][0]["lines"] > 0'
  check "only whole lines reached the adapter" report_says paced_escape_abort "$ENDED_EARLY"
}

# COM10 and above open only through the device namespace; the list still says COM10 and
# sorts it as text, before COM3. The adapter on COM3 stays silent, so only the right port
# can complete.
scenario_port_above_nine() {
  add_adapter port_above_nine 10 --expect-final-check || { scenario_failed=1; return; }
  add_adapter port_above_nine-com3 3 --no-answer || { scenario_failed=1; return; }
  start_program port_above_nine
  check_equal "the port list" "COM10 COM3 $AUTO_DETECT" "$(port_entries)"
  press_version_up
  await_completion $UPLOAD_LIMIT_S
  screenshot port_above_nine
  end_scenario
  check "COM10's adapter holds all six images" report_says port_above_nine "$ALL_PARTS_MATCH"
  check "COM3's adapter heard nothing" report_says port_above_nine-com3 "$NOTHING_HEARD"
  check "COM10's conversation kept the adapter's rules" report_says port_above_nine 'r["ok"]'
}

# --port COM4 selects COM4's entry at start, though COM3 comes first in the list; the
# version-up runs there and COM3 hears nothing.
scenario_port_chosen() {
  add_adapter port_chosen-com3 3 --no-answer || { scenario_failed=1; return; }
  add_adapter port_chosen 4 --expect-final-check || { scenario_failed=1; return; }
  launch_program port_chosen --allow-stand-in --port com4
  check_equal "the port list" "COM3 COM4 $AUTO_DETECT" "$(port_entries)"
  check_equal "COM4 is selected" "COM4" "$(driver selected "$MAIN" $ID_PORT_LIST)"
  press_version_up
  await_completion $UPLOAD_LIMIT_S
  end_scenario
  check "COM4's adapter holds all six images" report_says port_chosen "$ALL_PARTS_MATCH"
  check "COM3's adapter heard nothing" report_says port_chosen-com3 "$NOTHING_HEARD"
  check "COM4's conversation kept the adapter's rules" report_says port_chosen 'r["ok"]'
}

# 自動検出 probes every port at once: COM1 answers nothing and hears no more than the
# first probe, COM2 is another device and hears no more than the two probes, and the
# version-up runs on COM3, the adapter, which the list then shows chosen. The two ports
# only probed keep the settings they had.
scenario_auto_detect() {
  add_adapter auto_detect-com1 1 --no-answer || { scenario_failed=1; return; }
  add_adapter auto_detect-com2 2 --wrong-model || { scenario_failed=1; return; }
  add_adapter auto_detect 3 --expect-final-check || { scenario_failed=1; return; }
  unusual_settings auto_detect-com1
  unusual_settings auto_detect-com2
  local trace="$OUT/auto_detect.trace"
  launch_program auto_detect --allow-stand-in --trace "$(winpath "$trace")"
  check_equal "the port list" "COM1 COM2 COM3 $AUTO_DETECT" "$(port_entries)"
  choose_auto_detect
  press_version_up
  await_completion $UPLOAD_LIMIT_S
  check_equal "COM3 is selected" "COM3" "$(driver selected "$MAIN" $ID_PORT_LIST)"
  screenshot auto_detect
  end_scenario
  check "the status line said the search" grep -q " status $SEARCHING\$" "$trace"
  check "the status line named COM3" grep -q " status $FOUND_ON_COM3\$" "$trace"
  check "COM1's verdict is traced" grep -q " probe COM1: no answer\$" "$trace"
  check "COM2's verdict is traced" grep -q " probe COM2: another device\$" "$trace"
  check "COM3's verdict is traced" grep -q " probe COM3: adapter: KT90RX" "$trace"
  check "COM3's adapter holds all six images" report_says auto_detect "$ALL_PARTS_MATCH"
  check "COM3's conversation kept the adapter's rules" report_says auto_detect 'r["ok"]'
  check "COM1 heard AATE alone" report_says auto_detect-com1 "$(heard AATE)"
  check "COM2 heard AATE and AATI2 alone" report_says auto_detect-com2 "$(heard AATE AATI2)"
}

# No adapter on any port: a box says so, and nothing but the probe is sent.
scenario_auto_detect_none() {
  add_adapter auto_detect_none 1 --no-answer || { scenario_failed=1; return; }
  start_program auto_detect_none
  choose_auto_detect
  press_version_up
  check_equal "the box captioned $STATUS_CAPTION" "$NOT_FOUND" "$(driver wait-box "$STATUS_CAPTION" 30)"
  screenshot auto_detect_none
  check "OK is pressed" driver answer "$STATUS_CAPTION" $ID_OK
  check "the box closes" driver wait-gone "$STATUS_CAPTION" 10
  check_equal "the status line" "$IDLE" "$(driver text "$MAIN" $ID_STATUS)"
  check_equal "$AUTO_DETECT stays chosen" "$AUTO_DETECT" "$(driver selected "$MAIN" $ID_PORT_LIST)"
  check_equal "Version-up is still enabled" "1" "$(driver enabled "$MAIN" $ID_VERSION_UP)"
  end_scenario
  check "COM1 heard AATE alone" report_says auto_detect_none "$(heard AATE)"
}

# The adapter on two ports: a box names both and asks for one; neither hears more than
# the probe.
scenario_auto_detect_several() {
  add_adapter auto_detect_several-com1 1 || { scenario_failed=1; return; }
  add_adapter auto_detect_several-com3 3 || { scenario_failed=1; return; }
  start_program auto_detect_several
  choose_auto_detect
  press_version_up
  check_equal "the box captioned $STATUS_CAPTION" "$FOUND_SEVERAL" \
    "$(driver wait-box "$STATUS_CAPTION" 30)"
  screenshot auto_detect_several
  check "OK is pressed" driver answer "$STATUS_CAPTION" $ID_OK
  check "the box closes" driver wait-gone "$STATUS_CAPTION" 10
  check_equal "$AUTO_DETECT stays chosen" "$AUTO_DETECT" "$(driver selected "$MAIN" $ID_PORT_LIST)"
  end_scenario
  check "COM1 heard AATE and AATI2 alone" report_says auto_detect_several-com1 "$(heard AATE AATI2)"
  check "COM3 heard AATE and AATI2 alone" report_says auto_detect_several-com3 "$(heard AATE AATI2)"
}

# The texts are Shift-JIS and the program shows them through the wide functions, so they
# read right under an ANSI code page that cannot hold them (1252 under this locale).
scenario_code_page_1252() {
  add_adapter code_page_1252 3 || { scenario_failed=1; return; }
  LANG=C.UTF-8 start_program code_page_1252
  check_equal "the status line" "$IDLE" "$(driver text "$MAIN" $ID_STATUS)"
  check_equal "the Version-up button" "$VERSION_UP_LABEL" "$(driver text "$MAIN" $ID_VERSION_UP)"
  check_equal "the Cancel button" "$QUIT_LABEL" "$(driver text "$MAIN" $ID_QUIT)"
  press_version_up
  check "the upload window's text" \
    driver wait-text "$UPLOAD" $ID_UPLOAD_STATUS "$UPLOADING" $UPLOAD_LIMIT_S
  check_equal "the main window's status line" "$UPGRADING" "$(driver text "$MAIN" $ID_STATUS)"
  check "Esc is pressed" driver escape "$UPLOAD"
  check_equal "the abort question" "$ABORT_QUESTION" "$(driver wait-box "$ABORT_CAPTION" 10)"
  screenshot code_page_1252
  check "No is pressed" driver answer "$ABORT_CAPTION" $ID_NO
  await_completion $UPLOAD_LIMIT_S
  end_scenario
  check "the conversation kept the adapter's rules" report_says code_page_1252 'r["ok"]'
}

# Version-up again after an abort, on the port the abort left open: the adapter's loader is
# still waiting for the rest of an image and cannot answer the probes at 38400 bps.
scenario_second_version_up() {
  add_adapter second_version_up 3 || { scenario_failed=1; return; }
  start_program second_version_up
  press_version_up
  check "the upload runs" driver wait-bar "$UPLOAD" $ID_OVERALL_BAR 10 $UPLOAD_LIMIT_S
  abort_by_escape second_version_up-abort
  local closed_ms
  closed_ms=$(python3 -c "print(int($EPOCHREALTIME * 1000))")
  check "OK is pressed" driver answer "$ABORTED_CAPTION" $ID_OK
  check "the message closes" driver wait-gone "$ABORTED_CAPTION" 10
  press_version_up
  check_equal "the box captioned $STATUS_CAPTION" "$CHECK_CONNECTION" \
    "$(driver wait-box "$STATUS_CAPTION" 30)"
  screenshot second_version_up
  check "OK is pressed" driver answer "$STATUS_CAPTION" $ID_OK
  check "the box closes" driver wait-gone "$STATUS_CAPTION" 10
  check_equal "the status line" "$CHECKING_POWER" "$(driver text "$MAIN" $ID_STATUS)"
  check_equal "Version-up is still enabled" "1" "$(driver enabled "$MAIN" $ID_VERSION_UP)"
  end_scenario
  check "no line of the aborted upload after its window closed" report_says second_version_up \
    "0 <= r['last_image_line_ms'] and r['started_unix_ms'] + r['last_image_line_ms'] <= $closed_ms"
  check "the probe came at 38400 bps" report_says second_version_up \
    'any(u["text"] == "AATE" and u["speed"] == 38400 and u["ms"] > r["last_image_line_ms"] for u in r["utterances"])'
  check "only the abort and the waiting loader are to blame" report_says second_version_up \
    "$(only_problems "came while the loader awaited" "bytes arrived at a speed the adapter was not at")"
}

# Without --allow-stand-in, a build that carries the stand-ins asks before it sends
# anything, No being the default; No leaves the adapter untouched.
scenario_stand_in_refused() {
  if ! (cd "$FIRMWARE_DIR" && sha256sum --check --status "$STAND_IN_DIGESTS"); then
    log "  skip  $FIRMWARE_DIR holds other images than the stand-ins"
    return
  fi
  add_adapter stand_in_refused 3 || { scenario_failed=1; return; }
  launch_program stand_in_refused
  press_version_up
  check_equal "the box captioned $STAND_IN_CAPTION" "$STAND_IN_WARNING" \
    "$(driver wait-box "$STAND_IN_CAPTION" 30)"
  screenshot stand_in_refused
  check "Enter answers the default" driver enter "$STAND_IN_CAPTION"
  check "the box closes" driver wait-gone "$STAND_IN_CAPTION" 10
  check_equal "the status line is kept" "$IDLE" "$(driver text "$MAIN" $ID_STATUS)"
  check_equal "Version-up is still enabled" "1" "$(driver enabled "$MAIN" $ID_VERSION_UP)"
  end_scenario
  check "the adapter heard nothing" report_says stand_in_refused "$NOTHING_HEARD"
}

# --- main ----------------------------------------------------------------------------

STAND_IN_DIGESTS=$(realpath "$(dirname "$0")/../../resources/firmware/standin.sha256")
# shellcheck source=tests/wine/prefix.sh
source "$(dirname "$0")/prefix.sh"
# shellcheck source=tests/wine/firmware_scenarios.sh
source "$(dirname "$0")/firmware_scenarios.sh"
# Longest first (as measured on the x86_64 twin), so that runs side by side, each taking
# the next one left, end close together.
ALL_SCENARIOS="trace_replay auto_detect firmware_beside_exe firmware_dropped_folder"
ALL_SCENARIOS+=" port_above_nine port_chosen firmware_japanese_folder code_page_1252 auto_close happy_path"
ALL_SCENARIOS+=" second_version_up escape_abort firmware_bad_folders paced_escape_abort"
ALL_SCENARIOS+=" auto_detect_none auto_detect_several wrong_model trace_not_writable"
ALL_SCENARIOS+=" stand_in_refused"

# claim SCENARIO: true when this run is to run it; mkdir makes the claim atomic.
claim() { [ -z "${WINE_CLAIMS:-}" ] || mkdir "$WINE_CLAIMS/$1" 2>/dev/null; }

main() {
  local file scenario
  for file in "$PROGRAM" "$DRIVER" "$SIM"; do
    [ -e "$file" ] || { echo "$0: missing $file" >&2; exit 2; }
  done
  if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
    echo "$0: the locale ja_JP.UTF-8 is not generated" >&2
    exit 2
  fi
  local chosen=" ${WINE_SCENARIOS:-$ALL_SCENARIOS} "
  for scenario in ${WINE_SKIP:-}; do chosen=${chosen// $scenario / }; done
  choose_wine
  local started=$EPOCHREALTIME
  start_display || { echo "$0: Xvfb did not start" >&2; exit 1; }
  make_prefix || { echo "$0: no Wine prefix (see $OUT/wineboot.log)" >&2; exit 1; }
  start_driver || { echo "$0: the driver did not start" >&2; exit 1; }
  log "display and Wine prefix: $(seconds_since "$started") s"
  for scenario in $chosen; do
    declare -F "scenario_$scenario" >/dev/null || { echo "$0: no scenario $scenario" >&2; exit 2; }
  done
  [ -z "${WINE_CLAIMS:-}" ] || mkdir -p "$WINE_CLAIMS"
  for scenario in $chosen; do
    claim "$scenario" && run_scenario "$scenario"
  done
  log "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

main
