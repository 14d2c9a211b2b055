#pragma once
// The script reader: loads a ".s" script with its includes, drops comments, records the
// labels and hands out one command at a time from the current position. Lines can be
// rewritten on their way in (line-replace library, replace rules, line prefixes). The
// position is saved and restored as part of the game-state stream.
//
// Parsed scripts are kept: the archives never change while the game runs, so a jump,
// call or return into a script already read reuses its lines.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/Stream.h"

namespace kel {

// Where the reader gets scripts: the data-file lookup (which serves ".s" names only from
// the archives).
struct ScriptSource {
  // The normalised name when the file exists, else empty.
  std::function<std::string(std::string_view name)> Resolve;
  // The whole file; false when it cannot be read.
  std::function<bool(std::string_view name, std::string& bytes)> Open;
};

struct TLabelData {
  std::string Name;  // folded label line, e.g. "@@top"
  uint32_t Hash = 0;
  int32_t LineIndex = 0;  // index in the loaded lines
  std::string FileName;   // folded name of the file holding it
  int32_t FileLine = 0;   // 0-based line within that file
  uint8_t IsEvent = 0;    // 1 for "@@!" labels
  std::string Key;        // FileName + Name: the label's key in the read-text log
};

struct TReplaceData {
  std::string Pattern;
  std::string Replacement;
  uint32_t Mode = 0;  // 0 plain, 1 match, 2 substitute, 3 split, 4 transliterate
};

class TKelReader {
 public:
  static constexpr size_t kShortStringMax = 127;
  // Rules kept at most: a new pattern past them is refused.
  static constexpr size_t kMaxReplaceRules = 1024;
  static constexpr size_t kPositionBlockSize = 521;
  static constexpr size_t kMaxIncludeFiles = 100;

  explicit TKelReader(ScriptSource source);

  // Called as OnLabelLine(label file name + label name, line within the label) whenever a
  // rewritable line under a label becomes current.
  std::function<void(std::string_view labelKey, int32_t lineInLabel)> OnLabelLine;

  // Game settings the reader follows.
  bool OldStringWordEnable = false;            // braces hide backslashes from ReadCommand
  bool OldScriptReplaceAddReturnCode = false;  // regex rules see the line with CR LF

  void Clear();
  bool LoadFile(std::string_view name, bool force);
  bool Jump(std::string_view fileName, std::string_view labelName);
  bool GotoLabel(std::string_view labelName, int32_t lineOffset, int32_t charOffset);
  // As GotoLabel for a label index that FindLabel gave under the current ScriptSerial.
  bool GotoLabelIndex(int32_t label, int32_t lineOffset, int32_t charOffset);
  bool GotoLine(int32_t index, int32_t offset);
  void NextLine();
  std::string ReadCommand();
  // The same command as a view into the current line, valid until the reader moves to
  // another line (the next read past the line's end, a jump, a load or a clear).
  std::string_view ReadCommandView();
  // Where the command ReadCommandView gave last stands in the parsed script: its line and
  // its start in the line, under ScriptSerial. False when it came from a rewritten or
  // restored line, which the script does not hold.
  bool LastCommandPlace(int32_t& line, int32_t& start) const {
    if (!currentInScript_ || lastCommandStart_ < 0) return false;
    line = Line;
    start = lastCommandStart_;
    return true;
  }
  bool IsAtEnd() const {
    if (!HasLines()) return true;
    return Line >= lineCount_ - 1 && Offset >= static_cast<int64_t>(current_.size());
  }
  int32_t FindLabel(std::string_view text) const;
  std::string GetCurrentLabel() const;
  // The current label's name and the file holding it, or empty texts.
  const std::string& CurrentLabelName() const;
  const std::string& CurrentLabelFile() const;
  int32_t GetLineInLabel() const;
  // Names the parsed script now current: labels found under one serial stay where they
  // are as long as it is the same (a script once parsed never changes); 0 for none.
  uint64_t ScriptSerial() const { return serial_; }
  int32_t GetOffset() const { return Offset; }
  const std::string& GetFileName() const { return FileName; }
  int32_t GetLabelFileLine(std::string_view labelName) const;
  std::string GetLabelFileName(std::string_view labelName) const;

  // False when the pattern is new and the rules are at their bound.
  bool AddReplaceRule(std::string_view pattern, std::string_view replacement, uint32_t mode);
  bool DeleteReplaceRule(std::string_view pattern);
  void ResetReplace();
  void SetReplaceEnabled(bool on) { ReplaceEnabled = on ? 1 : 0; }
  // The prefixes are kept as the position block stores them: at most 127 bytes.
  void SetTextLinePrefix(std::string_view text);
  void SetEmptyLinePrefix(std::string_view text);

  // The position stream; nothing happens for a null stream. Save is false when the
  // stream refuses a field; Load is false for a malformed stream (nothing changed) or
  // when the saved script cannot be loaded.
  bool SaveToStream(Stream* stream);
  bool LoadFromStream(Stream* stream);

  // Read access for the interpreter and the tests.
  int32_t LineCountOfText() const { return lineCount_; }
  std::string_view LineText(int32_t index) const;
  const std::vector<TLabelData>& Labels() const;
  const std::vector<TReplaceData>& ReplaceRules() const { return Rules; }
  std::string_view GetCurrentText() const { return current_; }
  int32_t GetLine() const { return Line; }
  int32_t GetCurrentLabelIndex() const { return CurrentLabel; }
  uint8_t GetReplaceEnabled() const { return ReplaceEnabled; }
  const std::string& GetTextLinePrefix() const { return TextLinePrefix; }
  const std::string& GetEmptyLinePrefix() const { return EmptyLinePrefix; }
  // Parses the same file again on its next load (for tests and a re-mount).
  void ForgetParsedScripts();

  // One load's result: the text of every line, the labels and their index.
  struct Script;

 private:
  struct LoadContext;

  std::shared_ptr<const Script> Parse(std::string_view name);
  bool LoadOne(LoadContext& context, std::string_view fileName);
  void IncludeFile(LoadContext& context, std::string_view includer, std::string_view includeName, bool once);
  void Switch(std::shared_ptr<const Script> script, std::string_view name);
  void ReportLoadError(std::string_view message);
  // Whether a line becoming current would be changed by the library, the rules or the
  // prefixes.
  bool Rewrites(std::string_view text) const;
  void ApplyLineReplaceLibrary(std::string& text) const;
  void ApplyReplaceRules(std::string& text) const;
  void SortReplaceRules();
  bool HasLines() const { return script_ && hasLines_; }

  ScriptSource source_;
  std::shared_ptr<const Script> script_;  // the lines and labels of the current load
  uint64_t serial_ = 0;                   // its serial (see ScriptSerial)
  bool hasLines_ = false;                 // Clear drops the lines but keeps the labels
  int32_t lineCount_ = 0;                 // lines of the current script; 0 without lines
  int32_t CurrentLabel = -1;
  uint32_t LineCount = 0;
  int32_t Line = -1;
  int32_t Offset = 0;
  std::vector<TReplaceData> Rules;
  // The position block.
  std::string FileName;
  std::string LabelName;
  int32_t LineInLabel = 0;
  int32_t SavedOffset = 0;
  uint8_t ReplaceEnabled = 1;
  std::string TextLinePrefix;
  std::string EmptyLinePrefix;

  // The current line: a view into the parsed script's text, or into CurrentText when the
  // line was rewritten (or restored from a stream).
  std::string_view current_;
  bool currentInScript_ = false;    // current_ is a view into the parsed script's text
  int32_t lastCommandStart_ = -1;   // see LastCommandPlace
  std::string CurrentText;
  // The command at the start of a line of the parsed script as ReadCommandView found it:
  // a line of the script reads the same each time under one brace setting, so it is
  // scanned once. Kept with the script, by line (Script::commands).
  struct LineCommand {
    int32_t end = -1;    // where the command ends in the line; -1: not read yet
    int32_t begin = 0;   // the command without its blanks
    int32_t size = 0;
    int32_t label = -1;  // the label it names; -1: none
  };
  // Folded names for label look-ups, kept between them.
  mutable std::string foldScratch_;
  uint64_t nextSerial_ = 0;

  // Parsed scripts by folded name, most recent first, bounded by their text size.
  static constexpr size_t kParsedBytesLimit = 64u << 20;
  std::list<std::pair<std::string, std::shared_ptr<const Script>>> parsed_;
  std::unordered_map<std::string, decltype(parsed_)::iterator> parsedIndex_;
  size_t parsedBytes_ = 0;
};

// The system's texts (CP932), shared with the tests.
namespace reader_messages {
extern const char* const kFileNotFound;       // 指定されたファイルが見つかりません:
extern const char* const kLoadFailed;         // ファイル読み込みに失敗しました。
extern const char* const kSelfInclude;        // 自分のファイルをインクルードしようとしました:
extern const char* const kIncludeLoop;        // インクルードファイルの無限循環エラーです。
extern const char* const kFileNameTooLong;    // ファイル名が長すぎます:
}  // namespace reader_messages

}  // namespace kel
