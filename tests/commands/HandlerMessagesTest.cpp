// Every error text the command sets log: valid CP932 that reads back as the text the game's
// authors know (the error log is CP932; a text written any other way reaches it garbled).

#include <gtest/gtest.h>

#include <string>

#include "commands/ConfigCommands.h"
#include "commands/EffectCommands.h"
#include "commands/FileObjectCommands.h"
#include "commands/ImageMessages.h"
#include "commands/MessageCommands.h"
#include "commands/MiscCommands.h"
#include "commands/MovieCommands.h"
#include "commands/SaveDataCommands.h"
#include "commands/SoundCommands.h"
#include "commands/StringListCommands.h"
#include "commands/SystemObjectCommands.h"
#include "platform/Cp932.h"

namespace kel {
namespace {

// Whole double-byte characters only: a lead byte takes a trail byte 0x40..0x7E or 0x80..0xFC,
// and no byte stands alone outside ASCII and the half-width katakana.
bool IsWholeCp932(std::string_view text) {
  // Scans byte by byte. ASCII bytes and bytes 0xA1..0xDF stand alone. Any other byte must be a
  // lead byte, 0x81..0x9F or 0xE0..0xFC, and the byte after it must be a valid trail. For example,
  // 0x82 0xA0 passes; 0x82 as the last byte fails; 0x80 and 0xFD fail as leads.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;
    // The size check rejects a lead byte at the end of the text, where it has no trail byte to
    // pair with.
    if (!((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) || i + 1 >= text.size()) return false;
    // The pre-increment takes up the trail byte, so the loop's own ++i moves on to the next
    // character, not into the middle of a pair.
    const auto t = static_cast<uint8_t>(text[++i]);
    // Apart from 0x7F, every byte from 0x40 to 0xFC is accepted as a trail.
    if (t < 0x40 || t == 0x7F || t > 0xFC) return false;
  }
  return true;
}

// Builds the text as the handler logs it. For messages that are logged with a command code or a
// separator in front, that prefix is joined on here.
std::string Joined(std::string_view a, std::string_view b, std::string_view c = {}) {
  return std::string(a).append(b).append(c);
}

// The expected texts are pinned exactly, down to whether each colon is full-width or half-width,
// so a change to any of the encoded constants fails here.
TEST(HandlerMessages, EveryTextIsCp932AndReadsAsWritten) {
  namespace cfg = config_messages;
  namespace im = image_messages;
  namespace list = list_messages;
  struct Row {
    const char* set;
    std::string text;  // as the handler logs it, before the offending name
    const char* expected;
  };
  // Some constants are wrapped in std::string so that every text field holds an owned copy,
  // whatever type each message constant has.
  const Row rows[] = {
      {"sys", system_messages::kNoSuchEvent, "指定されたイベントはありません"},
      {"dat", std::string(save_messages::kCopyNamesMissing), "\\cp:コピー元、コピー先ファイルを指定してください。"},
      {"snd", sound_messages::kStreamLoadFailed, "\\l：サウンドデータのロードに失敗："},
      {"dsnd", sound_messages::kEffectLoadFailed, "\\l:サウンドデータのロードに失敗："},
      {"eff", effect_messages::kStreamChannelOutOfRange, "\\sc:範囲外のチャンネルを指定しました"},
      {"eff", effect_messages::kEffectChannelOutOfRange, "\\dc:範囲外のチャンネルを指定しました"},
      {"theora", movie_messages::kTheoraLoadFailed, "\\l:Theoraファイルのロードに失敗："},
      {"theora", movie_messages::kChannelOutOfRange, "\\sc:範囲外のチャンネルを指定しました"},
      {"show", movie_messages::kMovieLoadFailed, "\\l:ムービーファイルのロードに失敗："},
      {"flash", movie_messages::kFlashLoadFailed, "\\l:フラッシュファイルのロードに失敗："},
      {"rep", std::string(file_messages::kNoMoreRules), "これ以上追加できません。:"},
      {"file", std::string(file_messages::kFileLoadFailed), "\\l:ファイルの読み込みに失敗："},
      {"image", im::kLoadFailed, "\\l：画像のロードに失敗："},
      {"image", im::kEntryLoadFailed, "\\li：画像のロードに失敗：No"},
      {"image", im::kEntryQueryRange, "\\?li：範囲外を指定しました。"},
      {"image", im::kSoundLoadFailed, "\\ls：サウンドのロードに失敗：No"},
      {"image", im::kSoundQueryRange, "\\?ls：範囲外を指定しました。"},
      {"image", im::kFilterRange, "\\fo：範囲外を指定しました。"},
      {"image", im::kFilterQueryRange, "\\?fo：範囲外を指定しました。"},
      {"image", im::kMemNotList, "\\mem:list型を引数に指定してください"},
      {"image", im::kGfsRange, "\\gfs：範囲外の番号を指定しました。1～31までです。"},
      {"image", im::kGfsQueryRange, "\\?gfs：範囲外の番号を指定しました。1～31までです。"},
      {"image", im::kGfkRange, "\\gfk：範囲外の番号を指定しました。1～31までです。"},
      {"image", im::kGfkQueryRange, "\\?gfk：範囲外の番号を指定しました。1～31までです。"},
      {"image", im::kStreamChannelRange, "\\sc:範囲外のチャンネルを指定しました"},
      {"image", im::kEffectChannelRange, "\\dc:範囲外のチャンネルを指定しました"},
      {"mes", message_messages::kInvalidValue, "\\o：不正な値が入力されました："},
      {"cfg", Joined("\\fn2", cfg::kNoSuchFont), "\\fn2:指定された番号のフォントは存在しません。:"},
      {"cfg", Joined("\\fsc2", cfg::kNoSuchFont), "\\fsc2:指定された番号のフォントは存在しません。:"},
      {"cfg", Joined("\\fnl", cfg::kNoSuchObject), "\\fnl:指定されたオブジェクトが存在しません。:"},
      {"cfg", Joined("\\cvv", cfg::kNoSuchVoiceName), "\\cvv：指定された名前が登録されていません："},
      {"misc", std::string(misc_messages::kDataFileMissing), "\\fout:指定されたファイルが見つかりません"},
      {"list", Joined("\\s:", list::kOutOfRange), "\\s:範囲外の行にアクセスしました："},
      {"list", Joined("\\l:", list::kLoadFailed), "\\l:ファイルの読み込みに失敗："},
      {"list", Joined("\\asn:", list::kOtherKind), "\\asn:異なるオブジェクトはAssignできません："},
      {"list", Joined("\\asn:", list::kNoObject), "\\asn:オブジェクトが存在しません："},
  };
  // The CP932 check comes first, so a text with a broken character is reported together with the
  // text it was meant to be. The conversion back to UTF-8 then has to give exactly the expected
  // literal.
  for (const Row& row : rows) {
    EXPECT_TRUE(IsWholeCp932(row.text)) << row.set << ": " << row.expected;
    EXPECT_EQ(platform::Cp932ToUtf8(row.text), row.expected) << row.set;
  }
}

}  // namespace
}  // namespace kel
