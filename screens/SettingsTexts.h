#pragma once
// The settings dialog's own texts, as CP932 bytes.

#include <string_view>

namespace kel::settings_texts {

// "コンフィグ設定"
inline constexpr std::string_view kCaption = "\x83R\x83\x93\x83t\x83" "B\x83O\x90\xDD\x92\xE8";
// "システム"
inline constexpr std::string_view kPageSystem = "\x83V\x83X\x83" "e\x83\x80";
// "音量"
inline constexpr std::string_view kPageVolume = "\x89\xB9\x97\xCA";
// "ボイス"
inline constexpr std::string_view kPageVoice = "\x83{\x83" "C\x83X";
// "メッセージ"
inline constexpr std::string_view kPageMessage = "\x83\x81\x83" "b\x83Z\x81[\x83W";
// "フォント"
inline constexpr std::string_view kPageFont = "\x83t\x83H\x83\x93\x83g";
// "情報"
inline constexpr std::string_view kPageInfo = "\x8F\xEE\x95\xF1";
// "設定"
inline constexpr std::string_view kOk = "\x90\xDD\x92\xE8";
// "キャンセル"
inline constexpr std::string_view kCancel = "\x83L\x83\x83\x83\x93\x83Z\x83\x8B";
// "初期設定に戻す"
inline constexpr std::string_view kReset = "\x8F\x89\x8A\xFA\x90\xDD\x92\xE8\x82\xC9\x96\xDF\x82\xB7";
// "画面モード"
inline constexpr std::string_view kScreenMode = "\x89\xE6\x96\xCA\x83\x82\x81[\x83h";
// "ウインドウモード"
inline constexpr std::string_view kWindowMode = "\x83" "E\x83" "C\x83\x93\x83h\x83" "E\x83\x82\x81[\x83h";
// "フルスクリーン"
inline constexpr std::string_view kFullScreen = "\x83t\x83\x8B\x83X\x83N\x83\x8A\x81[\x83\x93";
// "カラーモード"
inline constexpr std::string_view kColorMode = "\x83J\x83\x89\x81[\x83\x82\x81[\x83h";
// "ハイカラー"
inline constexpr std::string_view kHighColor = "\x83n\x83" "C\x83J\x83\x89\x81[";
// "フルカラー"
inline constexpr std::string_view kFullColor = "\x83t\x83\x8B\x83J\x83\x89\x81[";
// "インターレース"
inline constexpr std::string_view kInterlace = "\x83" "C\x83\x93\x83^\x81[\x83\x8C\x81[\x83X";
// "使用しない"
inline constexpr std::string_view kNotUsed = "\x8Eg\x97p\x82\xB5\x82\xC8\x82\xA2";
// "使用する"
inline constexpr std::string_view kUsed = "\x8Eg\x97p\x82\xB7\x82\xE9";
// "FPSリミッタ"
inline constexpr std::string_view kFpsLimit = "FPS\x83\x8A\x83~\x83" "b\x83^";
// "キャッシュサイズ"
inline constexpr std::string_view kCacheSize = "\x83L\x83\x83\x83" "b\x83V\x83\x85\x83T\x83" "C\x83Y";
// "なし"
inline constexpr std::string_view kNone = "\x82\xC8\x82\xB5";
// "ＢＧＭの音量"
inline constexpr std::string_view kBgmVolume = "\x82" "a\x82" "f\x82l\x82\xCC\x89\xB9\x97\xCA";
// "効果音の音量"
inline constexpr std::string_view kSeVolume = "\x8C\xF8\x89\xCA\x89\xB9\x82\xCC\x89\xB9\x97\xCA";
// "ボイスの音量"
inline constexpr std::string_view kVoiceVolume = "\x83{\x83" "C\x83X\x82\xCC\x89\xB9\x97\xCA";
// "ミュート"
inline constexpr std::string_view kMute = "\x83~\x83\x85\x81[\x83g";
// "メッセージウインドの不透明度"
inline constexpr std::string_view kMessageAlpha = "\x83\x81\x83" "b\x83Z\x81[\x83W\x83" "E\x83" "C\x83\x93\x83h\x82\xCC\x95s\x93\xA7\x96\xBE\x93x";
// "メッセージ スピード"
inline constexpr std::string_view kMessageSpeed = "\x83\x81\x83" "b\x83Z\x81[\x83W \x83X\x83s\x81[\x83h";
// "１文字の待ち時間"
inline constexpr std::string_view kAutoWait = "\x82P\x95\xB6\x8E\x9A\x82\xCC\x91\xD2\x82\xBF\x8E\x9E\x8A\xD4";
// "クリックの待ち時間"
inline constexpr std::string_view kAutoClick = "\x83N\x83\x8A\x83" "b\x83N\x82\xCC\x91\xD2\x82\xBF\x8E\x9E\x8A\xD4";
// "太字"
inline constexpr std::string_view kBold = "\x91\xBE\x8E\x9A";
// "影をつける"
inline constexpr std::string_view kShadow = "\x89" "e\x82\xF0\x82\xC2\x82\xAF\x82\xE9";
// "縁をつける"
inline constexpr std::string_view kOutline = "\x89\x8F\x82\xF0\x82\xC2\x82\xAF\x82\xE9";
// "色変更"
inline constexpr std::string_view kChangeColor = "\x90" "F\x95\xCF\x8DX";
// "速度優先"
inline constexpr std::string_view kSpeedFirst = "\x91\xAC\x93x\x97" "D\x90\xE6";
// "標準"
inline constexpr std::string_view kStandard = "\x95W\x8F\x80";
// "画質優先"
inline constexpr std::string_view kQualityFirst = "\x89\xE6\x8E\xBF\x97" "D\x90\xE6";
// " ％"
inline constexpr std::string_view kPercent = " \x81\x93";
// " ミリ秒"
inline constexpr std::string_view kMilliseconds = " \x83~\x83\x8A\x95" "b";
// "０１あい亜永翳麒―「」"
inline constexpr std::string_view kPreviewText = "\x82O\x82P\x82\xA0\x82\xA2\x88\x9F\x89i\xE3\xC8\xEAi\x81\\\x81u\x81v";
// "更新"
inline constexpr std::string_view kRefresh = "\x8DX\x90V";
// "クリップボードにコピー"
inline constexpr std::string_view kCopyToClipboard = "\x83N\x83\x8A\x83" "b\x83v\x83{\x81[\x83h\x82\xC9\x83R\x83s\x81[";

}  // namespace kel::settings_texts
