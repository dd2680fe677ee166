// Every text the tool shows. The source is UTF-8; the Windows build compiles it with
// -fexec-charset=CP932, so the program holds the Shift-JIS bytes it shows.
#pragma once

namespace text {

inline constexpr const char* Idle = "アイドル";
inline constexpr const char* CheckingPower = "アダプタの電源の確認をします";
inline constexpr const char* ModelConfirmed = "KT90RXの接続を確認しました";
inline constexpr const char* WrongModel = "アダプタの種類が違います";
inline constexpr const char* CheckConnection = "アダプタが正しく接続されているか確認してください";
inline constexpr const char* CheckPower = "アダプタの電源を確認してください";
inline constexpr const char* Upgrading = "バージョンアップ中 . . . . .";
inline constexpr const char* CheckingVersion = "バージョンの確認中です";
inline constexpr const char* Completed = "バージョンアップ完了 － キャンセルを押して終了してください";
inline constexpr const char* VersionUnconfirmed = "バージョン確認できません";
inline constexpr const char* ReaderThreadFailed = "Error creating READ thread";

inline constexpr const char* CaptionError = "エラー";
inline constexpr const char* CaptionStatus = "ステータス";

inline constexpr const char* Erasing = "Flash ROM消去中......        ";
inline constexpr const char* Uploading = "バージョンアップ中です               ";
inline constexpr const char* UploadDone = "バージョンアップが完了しました       ";
inline constexpr const char* ByteCounterFormat = " data   %d / %d bytes        %d ％ 終了";

inline constexpr const char* TimerFailed = "タイマー失敗";
inline constexpr const char* CaptionFailed = "失敗";
inline constexpr const char* AskAbort = "中断しますか？";
inline constexpr const char* CaptionAskAbort = "バージョンアップの中断";
inline constexpr const char* Aborted =
    "キャンセルを押して本バージョンアップアプリケーションを終了した後\r\n"
    "アダプタを一度ポートから外して最初からやり直してください";
inline constexpr const char* CaptionAborted = "中断しました";

inline constexpr const char* StandInWarning =
    "このファームウェアは試験用の代用品です。\r\n"
    "アダプタのファームウェアではありません。\r\n"
    "書き込むとアダプタは使えなくなります。\r\n\r\n"
    "それでも書き込みますか？";
inline constexpr const char* CaptionStandIn = "試験用ファームウェア";

// The Windows program's firmware folder: the vendor's files read at start, the box that
// names the folder, and the box that refuses a bad set with the file, line and reason.
inline constexpr const char* CaptionFirmwareFolder = "ファームウェアのフォルダ";
inline constexpr const char* FirmwareFolderInUse =
    "バージョンアップでは、次のフォルダのファームウェアを書き込みます。";
inline constexpr const char* CaptionFirmwareFault = "ファームウェアのエラー";
inline constexpr const char* FirmwareFolderRefused = "ファームウェアのフォルダを使えません。";
inline constexpr const char* FaultFolder = "フォルダ: ";
inline constexpr const char* FaultFile = "ファイル: ";
inline constexpr const char* FaultLineNumber = "行: ";
inline constexpr const char* FaultReason = "理由: ";
inline constexpr const char* NothingSent =
    "バージョンアップを押しても何も送信しません。\r\n"
    "正しいファイルをそろえてから、起動し直してください。";
inline constexpr const char* FolderUnreadable = "読み込めません: ";
inline constexpr const char* FileMissing = "ファイルがありません";
inline constexpr const char* FileTwice = "大文字と小文字だけが違う同じ名前のファイルが複数あります";
inline constexpr const char* FileNotRegular = "通常のファイルではありません";
inline constexpr const char* FileTooLarge = "ファームウェアのファイルとしては大きすぎます";
inline constexpr const char* BytesAtMost = " バイトまで";

// The image validator's reasons, in the words the Windows program shows.
struct ReasonText {
  const char* validator;
  const char* shown;
};
inline constexpr ReasonText ImageFaults[] = {
    {"line does not start with ':'", "行が「:」で始まっていません"},
    {"character that is not a hex digit", "16進数字ではない文字があります"},
    {"odd number of hex digits", "16進数字の数が奇数です"},
    {"record too short", "レコードが短すぎます"},
    {"record length does not match its byte count", "レコードの長さがバイト数と合いません"},
    {"checksum does not match", "チェックサムが合いません"},
    {"more than 16 data bytes in a record", "1つのレコードのデータが16バイトを超えています"},
    {"record runs past address FFFF", "レコードがアドレスFFFFを超えています"},
    {"end record other than :00000001FF", "終了レコードが :00000001FF ではありません"},
    {"record type other than 00 (data) or 01 (end)",
     "レコードの種類が 00（データ）でも 01（終了）でもありません"},
    {"empty image", "ファイルが空です"},
    {"line after the end record", "終了レコードの後に行があります"},
    {"NUL byte", "NULバイトがあります"},
    {"line not ended by CR LF", "行末が CR LF ではありません"},
    {"last line is not the end record :00000001FF",
     "最後の行が終了レコード :00000001FF ではありません"},
};

// The Windows program's port list: its last entry, and the search it starts.
inline constexpr const char* AutoDetect = "自動検出";
inline constexpr const char* SearchingAdapter = "アダプタを探しています";
inline constexpr const char* AdapterFound = "アダプタが見つかりました: ";
inline constexpr const char* AdapterNotFound = "アダプタが見つかりません";
inline constexpr const char* AdaptersFound = "アダプタが複数見つかりました: ";
inline constexpr const char* PickOnePort = "\r\nポートを一つ選んでください";

// The Windows program's --trace FILE.
inline constexpr const char* CaptionTrace = "トレース";
inline constexpr const char* TraceNotCreated =
    "トレースファイルを作成できません。ポートには触れずに終了します。";
inline constexpr const char* TraceIncomplete = "トレースファイルを最後まで書けませんでした。";

}  // namespace text
