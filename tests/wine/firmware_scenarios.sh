# Scenarios of the Windows program with the vendor's files read at run time and with
# --trace, sourced by tests/wine/run.sh (its helpers and constants are in scope).
#
# The folder sets are a second valid image set made by the stand-in generator with
# another seed: not the stand-ins the program carries, so it must flash them without the
# stand-in box (the program is started without --allow-stand-in, and a box would hold the
# command before it sends anything), and the simulator compares each part with them.

FOLDER_CAPTION="ファームウェアのフォルダ"
FOLDER_IN_USE="バージョンアップでは、次のフォルダのファームウェアを書き込みます。"
FAULT_CAPTION="ファームウェアのエラー"
FOLDER_REFUSED="ファームウェアのフォルダを使えません。"
NOTHING_SENT=$'バージョンアップを押しても何も送信しません。\r\n正しいファイルをそろえてから、起動し直してください。'
TRACE_CAPTION="トレース"
TRACE_NOT_CREATED="トレースファイルを作成できません。ポートには触れずに終了します。"
SECOND_SEED=0x13579BDF
STANDIN_GENERATOR=$(realpath "$(dirname "$0")/../../tools/make_standin_firmware.py")
IMAGE_NAMES="UDATA9 UDATAA UDATAB UDATAC UDATAD UDATAE"

absent() { ! "$@"; }

# The Windows form of a path of this machine (Wine maps / as drive Z:).
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

# The second set, made once per run.
second_set() {
  local dir="$OUT/second-set"
  [ -s "$dir/UDATAE.hex" ] || python3 "$STANDIN_GENERATOR" --seed "$SECOND_SEED" "$dir" >/dev/null
  printf '%s' "$dir"
}

# copy_set DIR [mixed]: the second set into DIR, names as given or in mixed case.
copy_set() {
  local from name target
  from=$(second_set)
  rm -rf "$1"
  mkdir -p "$1"
  for name in $IMAGE_NAMES; do
    target="$name.hex"
    [ "${2:-}" = mixed ] && target=$(python3 -c 'import sys; n = sys.argv[1]
print("".join(c.lower() if i % 2 else c for i, c in enumerate(n)))' "$name.HEX")
    cp "$from/$name.hex" "$1/$target"
  done
}

# flash_folder NAME FOLDER [PROGRAM_ARGS...]: the program names FOLDER in a box at start,
# flashes its set without asking about stand-ins, and the adapter holds that set.
flash_folder() {
  local name=$1 folder=$2
  shift 2
  add_adapter "$name" 3 --expect-final-check --expect-dir "$(second_set)" ||
    { scenario_failed=1; return; }
  launch_program "$name" "$@"
  check_equal "the box naming the folder" "$FOLDER_IN_USE"$'\r\n\r\n'"$(winpath "$folder")" \
    "$(driver wait-box "$FOLDER_CAPTION" 30)"
  screenshot "$name"
  check "OK is pressed" driver answer "$FOLDER_CAPTION" $ID_OK
  check "the box closes" driver wait-gone "$FOLDER_CAPTION" 10
  press_version_up
  await_completion $UPLOAD_LIMIT_S
  end_scenario
  check "the adapter holds the folder's six images" report_says "$name" "$ALL_PARTS_MATCH"
  check "the conversation kept the adapter's rules" report_says "$name" 'r["ok"]'
}

# The six files beside the program itself, names in mixed case, no argument.
scenario_firmware_beside_exe() {
  local folder="$OUT/beside-exe"
  copy_set "$folder" mixed
  cp "$PROGRAM" "$folder/"
  local PROGRAM="$folder/kt90rx-downloader.exe"
  flash_folder firmware_beside_exe "$folder"
}

# A folder dropped on the program's icon: Explorer gives its path as the only argument.
scenario_firmware_dropped_folder() {
  local folder="$OUT/dropped folder"
  copy_set "$folder"
  flash_folder firmware_dropped_folder "$folder" "$(winpath "$folder")"
}

# --firmware on a folder whose names are Japanese, as under a Japanese user's desktop.
scenario_firmware_japanese_folder() {
  local folder="$OUT/デスクトップ/ファームウェア"
  copy_set "$folder"
  flash_folder firmware_japanese_folder "$folder" --firmware "$(winpath "$folder")"
}

# Faults a bad folder may have: CASE FILE LINE REASON, and what breaks the file.
break_missing() { rm "$1/UDATAC.hex"; }
break_checksum() {
  python3 - "$1/UDATAB.hex" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
sum_at = len(lines[16]) - 2
lines[16] = lines[16][:sum_at] + b"%02X" % ((int(lines[16][sum_at:], 16) + 1) % 256)
open(sys.argv[1], "wb").write(b"\r\n".join(lines))
PY
}
break_line_ends() { sed -i 's/\r$//' "$1/UDATAD.hex"; }
break_oversized() { truncate -s $((1024 * 1024 + 1)) "$1/UDATAE.hex"; }
BAD_FOLDERS=(
  "missing|UDATAC.hex||ファイルがありません"
  "checksum|UDATAB.hex|17|チェックサムが合いません"
  "line_ends|UDATAD.hex|1|行末が CR LF ではありません"
  "oversized|UDATAE.hex||ファームウェアのファイルとしては大きすぎます（1048576 バイトまで）"
)

# A bad set is refused at start in one box naming the file, its line and the reason, never
# replaced by the built-in set: Version-up shows the box again and sends nothing. The
# program has the stand-ins' consent, so that a fall-back to its own set would be heard.
scenario_firmware_bad_folders() {
  local row fault file line reason folder name expected
  for row in "${BAD_FOLDERS[@]}"; do
    IFS='|' read -r fault file line reason <<<"$row"
    log " case: $fault"
    name="firmware_bad_$fault"
    folder="$OUT/bad-$fault"
    copy_set "$folder"
    "break_$fault" "$folder"
    expected="$FOLDER_REFUSED"$'\r\n\r\n'"フォルダ: $(winpath "$folder")"$'\r\n'"ファイル: $file"$'\r\n'
    [ -n "$line" ] && expected+="行: $line"$'\r\n'
    expected+="理由: $reason"$'\r\n\r\n'"$NOTHING_SENT"
    add_adapter "$name" 3 || { scenario_failed=1; continue; }
    launch_program "$name" --allow-stand-in --firmware "$(winpath "$folder")"
    check_equal "the box at start" "$expected" "$(driver wait-box "$FAULT_CAPTION" 30)"
    screenshot "$name"
    check "OK is pressed" driver answer "$FAULT_CAPTION" $ID_OK
    check "the box closes" driver wait-gone "$FAULT_CAPTION" 10
    press_version_up
    check_equal "Version-up shows the box again" "$expected" "$(driver wait-box "$FAULT_CAPTION" 30)"
    check "OK is pressed" driver answer "$FAULT_CAPTION" $ID_OK
    check "the box closes" driver wait-gone "$FAULT_CAPTION" 10
    check_equal "the status line is kept" "$IDLE" "$(driver text "$MAIN" $ID_STATUS)"
    end_scenario
    check "the adapter heard nothing" report_says "$name" "$NOTHING_HEARD"
  done
}

# A traced run, then the adapter of its trace replayed to the program run again: the same
# end, and the replay finds no departure. The trace replaces a plain file already there,
# under a Japanese name.
scenario_trace_replay() {
  local trace="$OUT/更新の記録 windows.trace"
  printf 'an old file of the user\n' >"$trace"
  add_adapter trace_replay 3 --expect-final-check || { scenario_failed=1; return; }
  launch_program trace_replay --allow-stand-in --trace "$(winpath "$trace")"
  press_version_up
  await_completion $UPLOAD_LIMIT_S
  end_scenario
  check "the traced run completed" report_says trace_replay "$ALL_PARTS_MATCH"
  check "the trace starts with its heading" grep -q '^# kt90rx-downloader trace' "$trace"
  check "the old content is gone" bash -c '! grep -q "an old file" "$1"' _ "$trace"
  check "the trace holds the speed switch" grep -Eq '^ *[0-9]+ speed 115200$' "$trace"
  check "the trace holds the completion" grep -q ' status バージョンアップ完了' "$trace"
  check "the trace ends with the outcome and exit" bash -c \
    'tail -n 2 "$1" | sed "s/^ *[0-9]* //" | tr "\n" "|" | grep -qx "outcome version-up completed|exit 0|"' _ "$trace"
  add_adapter trace_replay-replay 3 --replay "$trace" || { scenario_failed=1; return; }
  launch_program trace_replay-again --allow-stand-in
  press_version_up
  await_completion $UPLOAD_LIMIT_S
  end_scenario
  check "the replay found the program as traced" report_says trace_replay-replay 'r["ok"]'
}

# A trace that cannot be written: a box, exit status 2, and no port touched (the port
# list opens each port, so it must not be filled either).
TRACE_FAULTS=("no-such-folder/run.trace" "a-folder")
scenario_trace_not_writable() {
  local target pid
  mkdir -p "$OUT/a-folder"
  for target in "${TRACE_FAULTS[@]}"; do
    log " case: $target"
    add_adapter trace_not_writable 3 || { scenario_failed=1; continue; }
    "$WINE" "$PROGRAM" --allow-stand-in --trace "$(winpath "$OUT/$target")" </dev/null \
      >"$OUT/trace_not_writable.program.log" 2>&1 &
    pid=$!
    started_pids+=("$pid")
    check "the box says so" bash -c '[[ "$1" == "$2"* ]]' _ \
      "$(driver wait-box "$TRACE_CAPTION" 30)" "$TRACE_NOT_CREATED"$'\r\n\r\n'
    check "the main window did not open" absent driver wait-window "$MAIN" 0
    check "OK is pressed" driver answer "$TRACE_CAPTION" $ID_OK
    wait "$pid"
    check_equal "exit status" "2" "$?"
    kill -TERM "${scenario_sims[@]}" 2>/dev/null
    wait "${scenario_sims[@]}" 2>/dev/null
    unmap_port 3
    scenario_sims=()
    scenario_ports=()
    check "the adapter heard nothing" report_says trace_not_writable "$NOTHING_HEARD"
  done
}

