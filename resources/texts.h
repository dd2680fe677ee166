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

}  // namespace text
