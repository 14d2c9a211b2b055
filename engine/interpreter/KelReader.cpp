/*
 * Loads script files into a parsed Script: every comment-stripped line sits in one text buffer,
 * alongside line offsets and a label index. Loading follows "@@@" includes, and parsed scripts are
 * kept in a most-recently-used list bounded by kParsedBytesLimit. GotoLine selects a line, either
 * as a view into the script or, when replace rules, the replace library or prefixes apply, as a
 * rewritten copy in CurrentText. ReadCommandView then cuts commands out of that line, updating
 * CurrentLabel when it meets a label. SaveToStream and LoadFromStream write and read a fixed-size
 * position block plus the current line and the rules, and loading reparses the file and returns to
 * the label and line.
 */
#include "engine/interpreter/KelReader.h"

#include <algorithm>
#include <array>

#include "engine/bindings/BRegExp.h"
#include "engine/bindings/ScriptReplaceDLL.h"
#include "foundation/ByteReader.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/LittleEndian.h"
#include "foundation/ScriptMemory.h"
#include "foundation/StreamString.h"
#include "foundation/TextRoutines.h"

namespace kel {

namespace reader_messages {
// 指定されたファイルが見つかりません:
const char* const kFileNotFound =
    "\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1:";
// ファイル読み込みに失敗しました。
const char* const kLoadFailed =
    "\x83t\x83@\x83" "C\x83\x8B\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B";
// 自分のファイルをインクルードしようとしました:
const char* const kSelfInclude =
    "\x8E\xA9\x95\xAA\x82\xCC\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x83" "C\x83\x93\x83N\x83\x8B\x81[\x83h\x82\xB5\x82\xE6\x82\xA4\x82\xC6\x82\xB5\x82\xDC\x82\xB5\x82\xBD:";
// インクルードファイルの無限循環エラーです。
const char* const kIncludeLoop =
    "\x83" "C\x83\x93\x83N\x83\x8B\x81[\x83h\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x96\xB3\x8C\xC0\x8Fz\x8A\xC2\x83G\x83\x89\x81[\x82\xC5\x82\xB7\x81" "B";
// ファイル名が長すぎます:
const char* const kFileNameTooLong =
    "\x83t\x83@\x83" "C\x83\x8B\x96\xBC\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xDC\x82\xB7:";
}  // namespace reader_messages

// One loaded file with everything it included, with labels pointing at indices into lines. The
// cache and the reader share it as const; after loading only the mutable command tables change.
struct TKelReader::Script {
  uint64_t serial = 0;                               // see ScriptSerial
  std::string text;                                  // every line back to back
  std::vector<std::pair<size_t, size_t>> lines;      // offset and length in text
  std::vector<TLabelData> labels;
  std::unordered_map<std::string, int32_t> labelIndex;  // folded name -> first label
  // The commands at the lines' starts, one table per brace setting, filled as they are
  // read by ReadCommandView.
  mutable std::array<std::vector<LineCommand>, 2> commands;

  // An estimate, not an exact count: text bytes, a fixed cost per line that covers both command
  // tables, and 96 per label. The cache counts it against kParsedBytesLimit, so it must give the
  // same number when added and when evicted.
  size_t Bytes() const {
    return text.size() + lines.size() * (16 + 2 * sizeof(LineCommand)) + labels.size() * 96;
  }
  // The index is not checked here; LineText does the range check before calling.
  std::string_view Line(size_t i) const { return std::string_view(text).substr(lines[i].first, lines[i].second); }
};

// The includes list grows by one for each LoadOne call of a single Parse. Parse reads its size to
// detect an include loop, and "@@@!" compares against it to skip files already loaded.
struct TKelReader::LoadContext {
  Script& script;
  std::vector<std::string> includes;  // every file of this load
};

namespace {

// Drops comments and TABs from one line; inComment carries "/* */" across the lines of
// one file.
void StripComments(std::string_view line, bool& inComment, std::string& out) {
  // The quote state is local to the line, so a quote left open does not carry on; only inComment
  // does.
  out.clear();
  bool quote = false;
  size_t i = 0;
  while (i < line.size()) {
    // A run of plain characters (double-byte ones whole) is copied in one go.
    size_t run = i;
    // A lead byte takes its trail byte with it, so a trail byte that equals '/', '*' or '"' is
    // never read as one.
    while (run < line.size()) {
      char b = line[run];
      if (IsSJISLeadByte(b)) {
        run = std::min(run + 2, line.size());
      } else if (b == '\t' || b == '"' || b == '/' || b == '*') {
        break;
      } else {
        ++run;
      }
    }
    if (run > i) {
      // Inside a block comment the run is dropped, but the index still moves past it.
      if (!inComment) out.append(line.substr(i, run - i));
      i = run;
      continue;
    }
    char c = line[i];
    if (c == '\t') {
      ++i;
      continue;
    }
    if (c == '"') {
      quote = !quote;
      if (!inComment) out.push_back(c);
      ++i;
      continue;
    }
    // Comment markers count only outside quotes. "//" drops the rest of the line but leaves
    // inComment as it was.
    if (!quote && i + 1 < line.size()) {
      char next = line[i + 1];
      if (c == '/' && next == '/') break;
      if (c == '/' && next == '*') {
        inComment = true;
        i += 2;
        continue;
      }
      if (c == '*' && next == '/') {
        inComment = false;
        i += 2;
        continue;
      }
    }
    if (!inComment) out.push_back(c);
    ++i;
  }
}

// Trims every byte up to 0x20, so CR, TAB and other control bytes go as well as spaces.
std::string_view TrimControl(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<uint8_t>(s[a]) <= 0x20) ++a;
  while (b > a && static_cast<uint8_t>(s[b - 1]) <= 0x20) --b;
  return s.substr(a, b - a);
}

// Trims spaces only, so other blanks at either end stay part of a command.
std::string_view TrimBlanks(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Bytes that end no command and open nothing: neither a Shift-JIS lead byte nor a quote,
// a backslash or a brace. A command's scan steps over runs of them at once.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  // Computed at compile time; the lead-byte ranges here must match IsSJISLeadByte, or a trail byte
  // could be taken as a quote or backslash.
  for (int b = 0; b < 256; ++b)
    plain[static_cast<size_t>(b)] = !((b >= 0x81 && b <= 0x9F) || b >= 0xE0) && b != '"' && b != '\\' && b != '{' && b != '}';
  return plain;
}();

// The folder part of a name, up to and including its last "\" or ":".
std::string_view FolderOf(std::string_view name) {
  // Lead bytes skip their trail byte, so a trail byte equal to '\' is not taken for a separator.
  // For example "scr\sub\a.txt" gives "scr\sub\", and "a.txt" gives an empty folder.
  size_t end = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsSJISLeadByte(name[i])) {
      ++i;
      continue;
    }
    if (name[i] == '\\' || name[i] == ':') end = i + 1;
  }
  return name.substr(0, end);
}

// At most max bytes, never half a double-byte character.
std::string_view CutText(std::string_view text, size_t max) {
  // For example, with max 3 and "ab" followed by one double-byte character, i reaches 2, the
  // character would end at 4 > 3, and the result is "ab".
  if (text.size() <= max) return text;
  size_t i = 0;
  while (i < max) {
    size_t n = IsSJISLeadByte(text[i]) ? 2 : 1;
    if (i + n > max) break;
    i += n;
  }
  return text.substr(0, i);
}

// Every occurrence of the folded pattern in the folded text replaced in text; matches
// start only on character boundaries. Folding keeps the byte length, so positions carry
// over. False when nothing was found.
bool ReplaceAllFolded(std::string& text, const std::string& foldedText, const std::string& foldedPattern,
                      const std::string& replacement) {
  // foldedText must match text byte for byte and foldedPattern must not be empty, or the search
  // would never advance; ApplyReplaceRules skips empty patterns. A hit that starts inside a
  // double-byte character is passed over, and the search resumes at the next character boundary.
  // The replacement is never searched again, because the search continues after the match in
  // foldedText.
  std::string out;
  size_t copied = 0, boundary = 0, from = 0;
  bool found = false;
  while (true) {
    size_t pos = foldedText.find(foldedPattern, from);
    if (pos == std::string::npos) break;
    while (boundary < pos) boundary += IsSJISLeadByte(text[boundary]) ? 2 : 1;
    if (boundary != pos) {
      from = boundary;
      continue;
    }
    out.append(text, copied, pos - copied);
    out.append(replacement);
    copied = boundary = from = pos + foldedPattern.size();
    found = true;
  }
  if (!found) return false;
  out.append(text, copied, std::string::npos);
  text = std::move(out);
  return true;
}

// The field is a length byte followed by up to kShortStringMax bytes, so it needs kShortStringMax
// + 1 bytes of room; bytes after the text keep whatever the field held.
void PutShortString(uint8_t* field, std::string_view text) {
  std::string_view cut = CutText(text, TKelReader::kShortStringMax);
  field[0] = static_cast<uint8_t>(cut.size());
  std::copy(cut.begin(), cut.end(), field + 1);
}

// A whole field is consumed whatever the length byte says, so the next field starts at a fixed
// place. A length above kShortStringMax marks the block as corrupt.
bool GetShortString(ByteReader& reader, std::string& out) {
  std::string_view field = reader.Bytes(TKelReader::kShortStringMax + 1);
  if (!reader.ok()) return false;
  size_t n = static_cast<uint8_t>(field[0]);
  if (n > TKelReader::kShortStringMax) return false;
  out.assign(field.substr(1, n));
  return true;
}

}  // namespace

TKelReader::TKelReader(ScriptSource source) : source_(std::move(source)) {
  // Clear resets the position and ResetReplace empties the rules and enables replacing; together
  // they give a reader with no script.
  Clear();
  ResetReplace();
}

// Only position and line state are reset. The loaded script, the parse cache, the rules and
// ReplaceEnabled all stay.
void TKelReader::Clear() {
  hasLines_ = false;
  lineCount_ = 0;
  current_ = {};
  currentInScript_ = false;
  CurrentText.clear();
  FileName.clear();
  LabelName.clear();
  TextLinePrefix.clear();
  EmptyLinePrefix.clear();
  LineInLabel = 0;
  SavedOffset = 0;
  Line = -1;
  Offset = 0;
  CurrentLabel = -1;
}

void TKelReader::ReportLoadError(std::string_view message) { LogError("ScriptLoad:" + std::string(message)); }

// ---------------------------------------------------------------------------------------
// Loading

bool TKelReader::LoadOne(LoadContext& context, std::string_view fileName) {
  // Once more than kMaxIncludeFiles names are listed, further loads stop without adding
  // themselves, so the list ends at the limit plus one and Parse reports a loop.
  if (context.includes.size() > kMaxIncludeFiles) return false;
  context.includes.emplace_back(fileName);
  std::string bytes;
  // An unset Open hook is treated like a missing file.
  if (!source_.Open || !source_.Open(fileName, bytes)) {
    ReportLoadError(reader_messages::kFileNotFound + std::string(fileName));
    return false;
  }
  std::string_view text(bytes);
  // Everything from the first NUL byte on is ignored.
  text = text.substr(0, text.find('\0'));

  Script& script = context.script;
  const std::string foldedFile = CaseFold(fileName);
  bool inComment = false;
  int32_t fileLine = 0;
  size_t pos = 0;
  std::string stripped;
  script.text.reserve(script.text.size() + text.size());
  // CR, LF and CRLF each end a line, and a last line without an ending is still read. For example
  // "a\r\nb\rc" gives "a", "b" and "c".
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;

    // Stripping only removes: room for the line keeps a long one from doubling the buffer.
    if (stripped.capacity() < line.size()) stripped.reserve(line.size());
    StripComments(line, inComment, stripped);
    std::string_view t = TrimControl(stripped);
    // An include line is replaced by the lines of the included file and is not stored itself, but
    // fileLine still counts it. A bare "@@@" is too short for an include and becomes a label.
    if (t.size() >= 4 && StartsWith(t, "@@@") && t[3] != '!') {
      // The includer's comment state is its own.
      bool saved = inComment;
      IncludeFile(context, fileName, t.substr(3), false);
      inComment = saved;
    } else if (t.size() >= 4 && StartsWith(t, "@@@!")) {
      bool saved = inComment;
      IncludeFile(context, fileName, t.substr(4), true);
      inComment = saved;
    } else {
      if (t.size() >= 2 && StartsWith(t, "@@")) {
        TLabelData label;
        // The key is the whole trimmed line folded, "@@" included, so lookups must pass the label
        // text in the same form.
        label.Name = CaseFold(t);
        label.Hash = StringHash(label.Name);
        // The label's own line is appended right after, so LineIndex is that line's index.
        label.LineIndex = static_cast<int32_t>(script.lines.size());
        label.FileName = foldedFile;
        label.FileLine = fileLine;
        label.IsEvent = t.size() >= 3 && t[2] == '!' ? 1 : 0;
        label.Key = label.FileName + label.Name;
        // emplace keeps the first of two labels with the same folded name, while labels holds
        // both.
        script.labelIndex.emplace(label.Name, static_cast<int32_t>(script.labels.size()));
        script.labels.push_back(std::move(label));
      }
      // The stripped but untrimmed text is stored; trimming only decides what counts as a
      // directive or label.
      script.lines.emplace_back(script.text.size(), stripped.size());
      script.text.append(stripped);
    }
    ++fileLine;
  }
  return true;
}

void TKelReader::IncludeFile(LoadContext& context, std::string_view includer, std::string_view includeName,
                             bool once) {
  // The include name is tried first relative to the includer's folder, then as given.
  std::string found = source_.Resolve(std::string(FolderOf(includer)) + std::string(includeName));
  if (found.empty()) found = source_.Resolve(includeName);
  if (found.empty()) {
    ReportLoadError(reader_messages::kFileNotFound + std::string(includeName));
    return;
  }
  if (CaseFold(found) == CaseFold(includer)) {
    ReportLoadError(reader_messages::kSelfInclude + found);
    return;
  }
  // "@@@!" skips a file already loaded anywhere in this load, the main file included; a plain
  // "@@@" loads it again.
  if (once) {
    for (const std::string& name : context.includes)
      if (CompareNames(name, found) == 0) return;
  }
  LoadOne(context, found);
}

std::shared_ptr<const TKelReader::Script> TKelReader::Parse(std::string_view name) {
  std::string key = CaseFold(name);
  // A hit moves its entry to the front, so eviction from the back drops the least recently used
  // script.
  auto cached = parsedIndex_.find(key);
  if (cached != parsedIndex_.end()) {
    parsed_.splice(parsed_.begin(), parsed_, cached->second);
    return cached->second->second;
  }
  // The name must resolve before anything is built, so an unknown file gives nullptr without a
  // message.
  if (!source_.Resolve || source_.Resolve(name).empty()) return nullptr;
  // The position block keeps 127 bytes of the name: a longer one could never be restored.
  if (name.size() > kShortStringMax) {
    ReportLoadError(reader_messages::kFileNameTooLong + std::string(name));
    return nullptr;
  }
  auto script = std::make_shared<Script>();
  script->serial = ++nextSerial_;
  LoadContext context{*script, {}};
  // The flag is cleared so that only this load's errors decide whether the result is cached. A
  // flag the caller had set is set again afterwards, and errors from this load stay set.
  const bool flagBefore = ErrorFlag();
  SetErrorFlag(false);
  bool result = LoadOne(context, name);
  // Only a load without errors is kept: another load must report them again.
  const bool clean = !ErrorFlag();
  if (flagBefore) SetErrorFlag(true);
  if (context.includes.size() >= kMaxIncludeFiles) {
    ReportLoadError(reader_messages::kIncludeLoop);
    return nullptr;
  }
  if (!result) {
    ReportLoadError(reader_messages::kLoadFailed);
    return nullptr;
  }
  // A script larger than the limit on its own is returned but never cached. Eviction never drops
  // the entry just added: with limit 100, one cached 60 and a new 50, the total 110 evicts the 60
  // and leaves 50.
  if (clean && script->Bytes() <= kParsedBytesLimit) {
    parsed_.emplace_front(key, script);
    parsedIndex_[key] = parsed_.begin();
    parsedBytes_ += script->Bytes();
    while (parsedBytes_ > kParsedBytesLimit && parsed_.size() > 1) {
      parsedBytes_ -= parsed_.back().second->Bytes();
      parsedIndex_.erase(parsed_.back().first);
      parsed_.pop_back();
    }
  }
  return script;
}

// The cache is keyed by folded name and never notices a changed file, so this is how a reread is
// forced.
void TKelReader::ForgetParsedScripts() {
  parsed_.clear();
  parsedIndex_.clear();
  parsedBytes_ = 0;
}

void TKelReader::Switch(std::shared_ptr<const Script> script, std::string_view name) {
  // The current line may be a view into the script being let go.
  if (script_ && current_.data() >= script_->text.data() &&
      current_.data() < script_->text.data() + script_->text.size()) {
    CurrentText.assign(current_);
    current_ = CurrentText;
    currentInScript_ = false;
  }
  script_ = std::move(script);
  // Line and Offset are left alone; callers place the reader with GotoLabel or restore a line
  // themselves.
  serial_ = script_->serial;
  hasLines_ = true;
  lineCount_ = static_cast<int32_t>(script_->lines.size());
  CurrentLabel = -1;
  FileName = std::string(name);
}

bool TKelReader::LoadFile(std::string_view name, bool force) {
  // Unless forced, a name equal to the current one, exactly or after folding, counts as loaded.
  if (!force && (FileName == name || CaseFold(FileName) == CaseFold(name))) return true;
  auto script = Parse(name);
  // A failed load leaves the current script, label and line as they were.
  if (!script) return false;
  Switch(std::move(script), name);
  return true;
}

bool TKelReader::Jump(std::string_view fileName, std::string_view labelName) {
  // "self" in any letter case keeps the current script and only moves to the label.
  if (fileName.size() != 4 || CompareNames(fileName, "self") != 0) {
    auto script = Parse(fileName);
    if (!script) return false;
    // Switch only when the label is there, so that a failed jump keeps file and line.
    if (script->labelIndex.find(CaseFold(labelName)) == script->labelIndex.end()) return false;
    Switch(std::move(script), fileName);
  }
  return GotoLabel(labelName, 0, 0);
}

// ---------------------------------------------------------------------------------------
// Labels and lines

int32_t TKelReader::FindLabel(std::string_view text) const {
  if (!script_) return -1;
  // foldScratch_ is reused so a lookup needs no new allocation.
  CaseFold(text, foldScratch_);
  auto found = script_->labelIndex.find(foldScratch_);
  return found == script_->labelIndex.end() ? -1 : found->second;
}

namespace {
// Returned when no script is loaded, so callers always receive a reference.
const std::vector<TLabelData> kNoLabels;
}  // namespace

const std::vector<TLabelData>& TKelReader::Labels() const { return script_ ? script_->labels : kNoLabels; }

std::string_view TKelReader::LineText(int32_t index) const {
  // Out of range, including when no script is loaded, the line is empty.
  if (index < 0 || index >= LineCountOfText()) return {};
  return script_->Line(static_cast<size_t>(index));
}

std::string TKelReader::GetCurrentLabel() const { return CurrentLabelName(); }

const std::string& TKelReader::CurrentLabelName() const {
  // A label name is returned by reference, so the absent case needs a string that lives on.
  static const std::string none;
  const auto& labels = Labels();
  if (CurrentLabel < 0 || static_cast<size_t>(CurrentLabel) >= labels.size()) return none;
  return labels[static_cast<size_t>(CurrentLabel)].Name;
}

const std::string& TKelReader::CurrentLabelFile() const {
  static const std::string none;
  const auto& labels = Labels();
  if (CurrentLabel < 0 || static_cast<size_t>(CurrentLabel) >= labels.size()) return none;
  return labels[static_cast<size_t>(CurrentLabel)].FileName;
}


int32_t TKelReader::GetLineInLabel() const {
  const auto& labels = Labels();
  if (CurrentLabel < 0 || static_cast<size_t>(CurrentLabel) >= labels.size()) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(Line) -
                              static_cast<uint32_t>(labels[static_cast<size_t>(CurrentLabel)].LineIndex));
}

int32_t TKelReader::GetLabelFileLine(std::string_view labelName) const {
  int32_t i = FindLabel(labelName);
  return i < 0 ? -1 : Labels()[static_cast<size_t>(i)].FileLine;
}

std::string TKelReader::GetLabelFileName(std::string_view labelName) const {
  int32_t i = FindLabel(labelName);
  return i < 0 ? std::string() : Labels()[static_cast<size_t>(i)].FileName;
}

bool TKelReader::GotoLabel(std::string_view labelName, int32_t lineOffset, int32_t charOffset) {
  return GotoLabelIndex(FindLabel(labelName), lineOffset, charOffset);
}

bool TKelReader::GotoLabelIndex(int32_t i, int32_t lineOffset, int32_t charOffset) {
  if (i < 0 || static_cast<size_t>(i) >= Labels().size()) return false;
  CurrentLabel = i;
  // LineCount restarts at the line offset, the count OnLabelLine reports.
  LineCount = static_cast<uint32_t>(lineOffset);
  int64_t index = static_cast<int64_t>(Labels()[static_cast<size_t>(i)].LineIndex) + lineOffset;
  return GotoLine(index < 0 || index > INT32_MAX ? -1 : static_cast<int32_t>(index), charOffset);
}

bool TKelReader::Rewrites(std::string_view text) const {
  // This must decide the same way as the rewriting in GotoLine: a line this calls unchanged is
  // read straight from the script and skips every rewrite.
  if (ReplaceEnabled && (!Rules.empty() || ScriptReplaceDLL())) return true;
  if (text.empty()) return !EmptyLinePrefix.empty();
  const char first = text[0];
  return !TextLinePrefix.empty() && first != '\\' && first != ' ' && first != '\t' && first != '/' && first != '@';
}

bool TKelReader::GotoLine(int32_t index, int32_t offset) {
  // The line is cleared before the range check, so a failed move leaves no current line.
  current_ = {};
  currentInScript_ = false;
  CurrentText.clear();
  if (index < 0 || index >= LineCountOfText()) return false;
  const std::vector<TLabelData>& labels = script_->labels;
  const TLabelData* label =
      CurrentLabel >= 0 && static_cast<size_t>(CurrentLabel) < labels.size() ? &labels[static_cast<size_t>(CurrentLabel)]
                                                                              : nullptr;
  // Lines under "@@!" labels are never rewritten.
  const bool rewrite = !(label && label->IsEvent == 1);
  // The callback runs before Line changes and only for lines under a label that is not an event
  // label.
  if (rewrite && label && OnLabelLine) OnLabelLine(label->Key, static_cast<int32_t>(LineCount));
  Line = index;
  Offset = offset;
  // A line nothing rewrites is read where the script holds it. A rewritten one is made in
  // the line buffer, which is reused from line to line, but not kept at the size of a
  // long line once a short one follows.
  const std::string_view text = LineText(index);
  // For example, after a long rewritten line, a line shorter than half the buffer frees the buffer
  // instead of keeping it at that size.
  if (CurrentText.capacity() >= ScriptMemory::kLongText && text.size() < CurrentText.capacity() / 2)
    std::string().swap(CurrentText);
  if (!rewrite || !Rewrites(text)) {
    current_ = text;
    currentInScript_ = true;
    return true;
  }
  CurrentText.assign(text);
  // The replace library runs before the rules. An empty result takes EmptyLinePrefix, and
  // TextLinePrefix goes in front unless the first byte is '\', space, TAB, '/' or '@'.
  ApplyLineReplaceLibrary(CurrentText);
  ApplyReplaceRules(CurrentText);
  if (CurrentText.empty()) CurrentText = EmptyLinePrefix;
  if (!CurrentText.empty()) {
    char first = CurrentText[0];
    if (first != '\\' && first != ' ' && first != '\t' && first != '/' && first != '@')
      CurrentText.insert(0, TextLinePrefix);
  }
  // current_ views CurrentText, so CurrentText must not change while the line is being read.
  current_ = CurrentText;
  return true;
}

void TKelReader::NextLine() {
  ++LineCount;
  // Past INT32_MAX the move is refused instead of wrapping.
  GotoLine(Line == INT32_MAX ? -1 : Line + 1, 0);
}

std::string TKelReader::ReadCommand() { return std::string(ReadCommandView()); }

// The returned view lives only until the line changes or CurrentText is rewritten. ReadCommand
// copies it when it must live longer.
std::string_view TKelReader::ReadCommandView() {
  lastCommandStart_ = -1;
  if (!HasLines()) return {};
  if (Offset < 0 || static_cast<size_t>(Offset) >= current_.size()) {
    // At the end of a line the reader moves on; an empty or missing next line gives one empty
    // command.
    if (Offset >= 0) NextLine();
    // A negative offset (only a corrupt save gives one) reads from the line's start.
    if (Offset < 0) Offset = 0;
    if (current_.empty()) return {};
  }
  const std::string_view text = current_;
  const size_t start = static_cast<size_t>(Offset);
  // A command at the start of a line of the parsed script was found before.
  LineCommand* known = nullptr;
  // Only lines read straight from the script at offset 0 are cached; a rewritten line can differ
  // between reads.
  if (currentInScript_ && start == 0) {
    // Where a command ends depends on the brace setting too.
    std::vector<LineCommand>& commands = script_->commands[OldStringWordEnable ? 1 : 0];
    // Each brace setting's table is sized to the line count on first use.
    if (commands.empty()) commands.resize(script_->lines.size());
    known = &commands[static_cast<size_t>(Line)];
  }
  // A filled entry has end >= 0; the label change it recorded is applied again, as a fresh scan
  // would.
  if (known && known->end >= 0) {
    Offset = known->end;
    lastCommandStart_ = 0;
    if (known->label >= 0) {
      CurrentLabel = known->label;
      LineCount = 0;
    }
    return text.substr(static_cast<size_t>(known->begin), static_cast<size_t>(known->size));
  }
  int depth = 0;
  bool quote = false;
  int backslashes = 0;
  size_t i = start;
  while (i < text.size()) {
    while (i < text.size() && kPlainBytes[static_cast<uint8_t>(text[i])]) ++i;
    if (i >= text.size()) break;
    char c = text[i];
    if (IsSJISLeadByte(c)) {
      i = std::min(i + 2, text.size());
      continue;
    }
    // With the setting on, everything between braces is opaque: quotes and backslashes there count
    // for nothing.
    if (OldStringWordEnable) {
      if (c == '{') ++depth;
      if (c == '}') --depth;
    }
    if (depth == 0) {
      if (c == '"') {
        quote = !quote;
      } else if (!quote && c == '\\' && ++backslashes == 2) {
        break;
      }
    }
    ++i;
  }
  Offset = static_cast<int32_t>(i);
  lastCommandStart_ = static_cast<int32_t>(start);
  const std::string_view command = TrimBlanks(text.substr(start, i - start));
  int32_t label = -1;
  // Reaching a label line while reading moves CurrentLabel there and restarts LineCount.
  if (command.size() >= 2 && command[0] == '@' && command[1] == '@') {
    label = FindLabel(command);
    if (label >= 0) {
      CurrentLabel = label;
      LineCount = 0;
    }
  }
  if (known) {
    *known = LineCommand{static_cast<int32_t>(i), static_cast<int32_t>(command.data() - text.data()),
                         static_cast<int32_t>(command.size()), label};
  }
  return command;
}

// ---------------------------------------------------------------------------------------
// Rewriting

void TKelReader::ApplyLineReplaceLibrary(std::string& text) const {
  // The library's result replaces the whole line.
  const TScriptReplaceDLL* library = ScriptReplaceDLL();
  if (!ReplaceEnabled || !library) return;
  text = library->Replace(text);
}

void TKelReader::ApplyReplaceRules(std::string& text) const {
  if (!ReplaceEnabled || Rules.empty()) return;
  // With the old setting and any pattern rule present, CRLF is appended so patterns can see the
  // line's end. Afterwards every CRLF pair is removed, not only the one appended.
  const bool addReturn = OldScriptReplaceAddReturnCode &&
                         std::any_of(Rules.begin(), Rules.end(), [](const TReplaceData& r) { return r.Mode > 0; });
  if (addReturn) text += "\r\n";
  std::string folded;
  bool foldedValid = false;
  for (const TReplaceData& rule : Rules) {
    if (rule.Pattern.empty() || rule.Mode > 4) continue;
    if (rule.Mode == 0) {
      // The folded line is made again only after the text changed.
      if (!foldedValid) folded = CaseFold(text);
      foldedValid = !ReplaceAllFolded(text, folded, CaseFold(rule.Pattern), rule.Replacement);
      continue;
    }
    foldedValid = false;
    switch (rule.Mode) {
      case 1:
        // Mode 1 puts the replacement in front of the line when the pattern matches anywhere in
        // it.
        if (!RegexMatch(rule.Pattern, text).empty()) text = rule.Replacement + text;
        break;
      case 2:
        text = RegexSubst(rule.Pattern, text);
        break;
      case 3: {
        // Mode 3 splits into at most 32 pieces and writes the replacement before each piece; no
        // pieces leaves the line as it was.
        std::vector<std::string> pieces = RegexSplit(rule.Pattern, text, 32);
        if (!pieces.empty()) {
          text.clear();
          for (const std::string& piece : pieces) text += rule.Replacement + piece;
        }
        break;
      }
      case 4:
        text = RegexTrans(rule.Pattern, text);
        break;
    }
  }
  if (addReturn) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
        continue;
      }
      out.push_back(text[i]);
    }
    text = std::move(out);
  }
}

// Rules apply in list order, so longer patterns run first. For example, lengths a2, b5, c5 give c,
// b, a: the downward scan takes c at index 2, and b replaces it only if strictly longer.
void TKelReader::SortReplaceRules() {
  // Longest pattern first; among equals the one nearest the end moves up, and the rule in
  // place stays unless a later one is strictly longer.
  for (size_t i = 0; i < Rules.size(); ++i) {
    size_t best = i;
    for (size_t j = Rules.size() - 1; j > i; --j)
      if (Rules[j].Pattern.size() > Rules[best].Pattern.size()) best = j;
    if (best != i) std::swap(Rules[i], Rules[best]);
  }
}

bool TKelReader::AddReplaceRule(std::string_view pattern, std::string_view replacement, uint32_t mode) {
  // A rule whose pattern matches by CompareNames is overwritten in place without sorting again.
  for (TReplaceData& rule : Rules) {
    if (CompareNames(rule.Pattern, pattern) == 0) {
      rule.Pattern = std::string(pattern);
      rule.Replacement = std::string(replacement);
      rule.Mode = mode;
      return true;
    }
  }
  // A full list refuses a new pattern but still takes an update to an existing one.
  if (Rules.size() >= kMaxReplaceRules) return false;
  Rules.push_back({std::string(pattern), std::string(replacement), mode});
  SortReplaceRules();
  return true;
}

bool TKelReader::DeleteReplaceRule(std::string_view pattern) {
  // An empty list counts as success; otherwise only the first matching rule is removed, and no
  // match gives false.
  if (Rules.empty()) return true;
  for (auto it = Rules.begin(); it != Rules.end(); ++it) {
    if (CompareNames(it->Pattern, pattern) == 0) {
      Rules.erase(it);
      return true;
    }
  }
  return false;
}

void TKelReader::ResetReplace() {
  Rules.clear();
  TextLinePrefix.clear();
  EmptyLinePrefix.clear();
  ReplaceEnabled = 1;
}

// The prefixes are cut to kShortStringMax so they fit their fields in the position block.
void TKelReader::SetTextLinePrefix(std::string_view text) { TextLinePrefix = std::string(CutText(text, kShortStringMax)); }

void TKelReader::SetEmptyLinePrefix(std::string_view text) {
  EmptyLinePrefix = std::string(CutText(text, kShortStringMax));
}

// ---------------------------------------------------------------------------------------
// The position stream

bool TKelReader::SaveToStream(Stream* stream) {
  // A null stream counts as success. LabelName, LineInLabel and SavedOffset are refreshed here as
  // a side effect.
  if (!stream) return true;
  LabelName = GetCurrentLabel();
  LineInLabel = GetLineInLabel();
  SavedOffset = Offset;
  // The block layout is file name at 0, label at 128, line in label at 256, offset at 260,
  // ReplaceEnabled at 264, then the text prefix at 265 and the empty-line prefix at 393.
  // LoadFromStream reads it back in this order.
  std::array<uint8_t, kPositionBlockSize> block{};
  PutShortString(block.data(), FileName);
  PutShortString(block.data() + 128, LabelName);
  PutU32(block.data() + 256, static_cast<uint32_t>(LineInLabel));
  PutU32(block.data() + 260, static_cast<uint32_t>(SavedOffset));
  block[264] = ReplaceEnabled;
  PutShortString(block.data() + 265, TextLinePrefix);
  PutShortString(block.data() + 393, EmptyLinePrefix);
  // A string too long for the stream format throws, and the throw ends the save with false.
  try {
    if (!stream->WriteAll(block.data(), block.size())) return false;
    WriteStreamString(stream, current_);
    if (!stream->WriteU32(static_cast<uint32_t>(Rules.size()))) return false;
    for (const TReplaceData& rule : Rules) {
      WriteStreamString(stream, rule.Pattern);
      WriteStreamString(stream, rule.Replacement);
      if (!stream->WriteU32(rule.Mode)) return false;
    }
  } catch (const StreamStringTooLong&) {
    return false;
  }
  return true;
}

bool TKelReader::LoadFromStream(Stream* stream) {
  // Everything read is checked before any member is set, so a short or malformed stream fails with
  // the reader unchanged.
  if (!stream) return true;
  std::string blockBytes;
  if (!stream->ReadBytes(blockBytes, kPositionBlockSize)) return false;
  ByteReader block(blockBytes);
  std::string fileName, labelName, textPrefix, emptyPrefix;
  if (!GetShortString(block, fileName) || !GetShortString(block, labelName)) return false;
  int32_t lineInLabel = block.I32();
  int32_t savedOffset = block.I32();
  uint8_t replaceEnabled = block.U8();
  if (replaceEnabled > 1 || !GetShortString(block, textPrefix) || !GetShortString(block, emptyPrefix)) return false;

  std::string currentText;
  uint32_t count = 0;
  if (!ReadStreamString(*stream, currentText) || !stream->ReadU32(count)) return false;
  // Each rule takes at least two lengths and a mode.
  if (count > static_cast<uint64_t>(stream->Remaining()) / 8) return false;
  std::vector<TReplaceData> rules(count);
  for (TReplaceData& rule : rules) {
    if (!ReadStreamString(*stream, rule.Pattern) || !ReadStreamString(*stream, rule.Replacement) ||
        !stream->ReadU32(rule.Mode))
      return false;
  }

  LabelName = std::move(labelName);
  LineInLabel = lineInLabel;
  SavedOffset = savedOffset;
  ReplaceEnabled = replaceEnabled;
  TextLinePrefix = std::move(textPrefix);
  EmptyLinePrefix = std::move(emptyPrefix);
  CurrentText = std::move(currentText);
  current_ = CurrentText;
  currentInScript_ = false;
  Rules = std::move(rules);
  // Forcing makes a name equal to the current one go through Parse and Switch again instead of
  // being taken as loaded.
  if (!LoadFile(fileName, true)) return false;
  // The line is rebuilt from the script; the stored text stays when the label is gone.
  std::string stored(current_);
  // GotoLabel clears the line before moving, so the stored copy is what survives a label that no
  // longer exists.
  if (!GotoLabel(LabelName, LineInLabel, SavedOffset)) {
    CurrentText = std::move(stored);
    current_ = CurrentText;
    currentInScript_ = false;
  }
  return true;
}

}  // namespace kel
