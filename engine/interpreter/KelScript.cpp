#include "engine/interpreter/KelScript.h"

#include "animation/MoviePlayers.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/LabelLog.h"
#include "engine/interpreter/ParamSplit.h"
#include "foundation/ScriptMemory.h"
#include "engine/interpreter/ScriptMessages.h"
#include "engine/interpreter/ScriptSettings.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/ErrorLog.h"
#include "foundation/KelPath.h"
#include "foundation/MTRandom.h"
#include "graphics/KelGraphic.h"
#include "scene/Camera.h"
#include "scene/ImageLib.h"
#include "scene/KelObjectManager.h"
#include "scene/SystemKey.h"
#include "engine/interpreter/KelTextDialog.h"

namespace kel {

namespace msg = script_messages;

TKelScript::TKelScript(std::string name) : name_(std::move(name)) {}

TKelScript::~TKelScript() {
  if (setUp_ && !parent_) WriteSystemData("SystemData.dat");
  // The variables go first: freeing an owning object variable frees its objects through
  // the manager, which must still be there.
  calculation_.reset();
  objectManager_.reset();
}

int32_t TKelScript::RoutineDepth() const { return static_cast<int32_t>(thread_->GetCount()) - 1; }


void TKelScript::ExecNextCommand() {
  const std::string_view command = reader_->ReadCommandView();
  CommandPlace place;
  if (reader_->LastCommandPlace(place.line, place.start)) place.serial = reader_->ScriptSerial();
  nextPlace_ = place;
  ExecCommand(command);
}

bool TKelScript::ExecCommand(std::string_view line) {
  const CommandPlace place = std::exchange(nextPlace_, CommandPlace{});
  TKelScript& owner = Owner();
  // A line read again at its place in the script has its kept split there: the same place
  // and length name the same text, trimmed and split as before.
  SplitLine* split = nullptr;
  std::string_view trimmed;
  PlaceSlot* slot = place.serial != 0 ? FindPlaceSlot(place) : nullptr;
  if (slot && slot->entry && slot->start == place.start && slot->size == line.size() &&
      splitLinesOldWords_ == OldStringWordEnable()) {
    split = &slot->entry->second;
  } else {
    size_t b = 0, e = line.size();
    while (b < e && static_cast<uint8_t>(line[b]) <= 32) ++b;
    while (e > b && static_cast<uint8_t>(line[e - 1]) <= 32) --e;
    trimmed = line.substr(b, e - b);
    if (trimmed.empty() || (trimmed[0] != '\\' && trimmed[0] != '@')) return false;
    if (trimmed.size() < ScriptMemory::kLongText) {
      SplitLines::value_type* entry = SplitCommandLine(trimmed);
      split = entry ? &entry->second : nullptr;
      // Looked up again: the look-up may have emptied the store and the slots with it.
      slot = entry && place.serial != 0 ? FindPlaceSlot(place) : nullptr;
      if (slot) *slot = PlaceSlot{entry, place.start, static_cast<uint32_t>(line.size())};
    }
  }

  // A long line's split and the copies its handler makes count as script data (kept
  // lines are all short).
  const ScriptMemoryHold hold(split ? 0 : trimmed.size());
  if (paramLists_.size() <= execDepth_) paramLists_.push_back(std::make_unique<ScriptParams>());
  ScriptParams& ownList = *paramLists_[execDepth_];
  uint32_t code;
  ScriptParams* list = &ownList;
  LineRoute route = LineRoute::kChain;
  if (!split) {
    ownList = SplitParams(trimmed, ',', 9, OldStringWordEnable());
    code = PackCommandCode(ownList[0]);
  } else {
    code = split->code;
    route = split->route;
    // Most handlers may change their parameters: they get a copy of the kept split, in a
    // list kept per call depth so that the copy reuses the texts' storage.
    if (split->readOnly)
      list = &split->params;
    else
      ownList = split->params;
  }
  ScriptParams& params = *list;
  struct DepthGuard {
    size_t& depth;
    explicit DepthGuard(size_t& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  } guard(execDepth_);
  struct RunningGuard {
    SplitLine*& running;
    SplitLine* outer;
    RunningGuard(SplitLine*& r, SplitLine* line) : running(r), outer(r) { running = line; }
    ~RunningGuard() { running = outer; }
  } running(runningSplit_, split);
  // A kept line knows which handler of the chain takes it; the ones before it would only
  // have let it pass (or, while a body is skipped, swallowed it, as Suppressing tells).
  switch (route) {
    case LineRoute::kChain:
      if (!ControlFlowCommand(code, params) && !JumpCommand(code, params) && !LabelLine(params[0]) &&
          !GeneralCommand(code, params))
        ObjectCommands(owner, code, params, line);
      break;
    case LineRoute::kControlFlow:
      ControlFlowCommand(code, params);
      break;
    case LineRoute::kJump:
      if (!Suppressing()) JumpCommand(code, params);
      break;
    case LineRoute::kLabel:
      if (!Suppressing()) LabelLine(params[0]);
      break;
    case LineRoute::kCommand:
      if (!Suppressing() && !GeneralCommand(code, params)) ObjectCommands(owner, code, params, line);
      break;
  }
  // A long line's parameters are not kept for the next line at this depth to reuse.
  if (trimmed.size() >= ScriptMemory::kLongText) ScriptParams().swap(ownList);
  if (ErrorFlag()) ReportScriptError();
  return false;
}

namespace {

bool IsControlFlowCode(uint32_t code) {
  switch (code) {
    case Cmd("if"): case Cmd("then"): case Cmd("else"): case Cmd("fi"): case Cmd("end"):
    case Cmd("for"): case Cmd("next"): case Cmd("case"): case Cmd("ans"):
      return true;
    default:
      return false;
  }
}

bool IsJumpCode(uint32_t code) {
  switch (code) {
    case Cmd("jmp"): case Cmd("go"): case Cmd("sub"): case Cmd("subr"): case Cmd("ret"):
    case Cmd("brk"): case Cmd("cnt"):
      return true;
    default:
      return false;
  }
}

bool IsLabelText(std::string_view name) { return name.size() >= 3 && name[0] == '@' && name[1] == '@'; }

}  // namespace

TKelScript::LineRoute TKelScript::RouteOf(uint32_t code, std::string_view name) {
  if (IsControlFlowCode(code)) return LineRoute::kControlFlow;
  if (IsJumpCode(code)) return LineRoute::kJump;
  if (IsLabelText(name)) return LineRoute::kLabel;
  return LineRoute::kCommand;
}

bool TKelScript::ReadsParamsOnly(uint32_t code, std::string_view name) {
  // The handlers of these only read their parameters; a label line is only looked at.
  switch (code) {
    case Cmd("cal"): case Cmd("if"): case Cmd("then"): case Cmd("else"): case Cmd("fi"):
    case Cmd("for"): case Cmd("next"): case Cmd("end"): case Cmd("jmp"): case Cmd("go"):
    case Cmd("ret"): case Cmd("brk"): case Cmd("cnt"): case Cmd("wait"): case Cmd("len"):
    case Cmd("hlen"): case Cmd("pos"): case Cmd("cpy"): case Cmd("copy"): case Cmd("upc"):
    case Cmd("lowc"): case Cmd("rep"): case Cmd("sub"): case Cmd("subr"):
      return true;
    default:
      return code == 0 && IsLabelText(name);
  }
}

TKelScript::SplitLines::value_type* TKelScript::SplitCommandLine(std::string_view trimmed) {
  // Lines running below this one may use their kept splits: only the outermost line
  // empties the store.
  const bool outermost = execDepth_ == 0;
  const bool oldWords = OldStringWordEnable();
  if (oldWords != splitLinesOldWords_) {
    if (!outermost) return nullptr;
    ForgetSplits();
    splitLinesOldWords_ = oldWords;
  }
  // Lines read where the script holds them come back at the same place: the last split
  // found for a place answers without hashing the text.
  RecentSplit& recent =
      recentSplits_[(reinterpret_cast<uintptr_t>(trimmed.data()) * 0x9E3779B97F4A7C15ull) >> 56];
  if (recent.place == trimmed.data() && recent.entry && recent.entry->first == trimmed) return recent.entry;
  auto found = splitLines_.find(trimmed);
  if (found == splitLines_.end()) {
    // Bounded: a script that makes lines without end only loses the speed-up.
    if (splitLines_.size() >= kMaxSplitLines) {
      if (!outermost) return nullptr;
      ForgetSplits();
    }
    SplitLine split;
    split.params = SplitParams(trimmed, ',', 9, oldWords);
    split.code = PackCommandCode(split.params[0]);
    // The call handlers read up to 19 entries: padded here, they need no copy.
    if (split.code == Cmd("sub") || split.code == Cmd("subr")) PadParamList(split.params, 19);
    split.route = RouteOf(split.code, split.params[0]);
    split.readOnly = ReadsParamsOnly(split.code, split.params[0]);
    found = splitLines_.emplace(std::string(trimmed), std::move(split)).first;
  }
  recent = RecentSplit{trimmed.data(), &*found};
  return &*found;
}

void TKelScript::ForgetSplits() {
  splitLines_.clear();
  recentSplits_.fill(RecentSplit{});
  placeSlots_.clear();
  placeSerial_ = 0;
  placeLines_ = nullptr;
  placeSlotCount_ = 0;
}

TKelScript::PlaceSlot* TKelScript::FindPlaceSlotOfScript(const CommandPlace& place) {
  if (place.serial != placeSerial_ || !placeLines_) {
    auto found = placeSlots_.find(place.serial);
    if (found == placeSlots_.end()) {
      const auto lines = static_cast<size_t>(std::max(reader_->LineCountOfText(), 0));
      if (reader_->ScriptSerial() != place.serial || lines == 0) return nullptr;
      // Bounded: past the limit the slots start over, which only costs look-ups.
      if (placeSlotCount_ + lines > kMaxPlaceSlots) {
        placeSlots_.clear();
        placeSlotCount_ = 0;
        if (lines > kMaxPlaceSlots) return nullptr;
      }
      found = placeSlots_.emplace(place.serial, std::vector<PlaceSlot>(lines)).first;
      placeSlotCount_ += lines;
    }
    placeSerial_ = place.serial;
    placeLines_ = &found->second;
  }
  if (place.line < 0 || static_cast<size_t>(place.line) >= placeLines_->size()) return nullptr;
  return &(*placeLines_)[static_cast<size_t>(place.line)];
}

void TKelScript::ObjectCommands(TKelScript& owner, uint32_t code, ScriptParams& params, std::string_view lineView) {
  // The line may be a view into the reader's line, which a handler that moves the reader
  // replaces: the messages use a copy.
  const std::string line(lineView);
  TScriptRoutine& routine = CurrentRoutine();
  // A handler that loads a game (or resets it) replaces the routines: the scope it ran in is
  // gone, and the line ends there.
  const uint32_t resets = resetCount_;
  for (size_t i = 0; i < 16 && resetCount_ == resets; ++i) {
    // Copied: the handler may change the scope list.
    const std::string name = routine.ScopeList[i];
    if (name.empty()) {
      if (i == 0) LogError(msg::kNoScope);
      return;
    }
    TKelObjectDataCustom* object = owner.ObjectManager().FindObject(name);
    if (!object) {
      LogError(std::string(msg::kUndefinedObject) + name);
      continue;
    }
    const ObjectCommandHandler handler = objectCommands_.Find(object->TypeCode());
    if (!handler || !handler(*this, code, params, *object)) ErrorUndefinedCommand(line, name, *object);
  }
}

void TKelScript::ErrorUndefinedCommand(std::string_view line, std::string_view objectName,
                                       TKelObjectDataCustom& object) {
  std::string keyword = object.ClassKeyword();
  if (keyword.empty()) keyword = ObjectTypeKeyword(object.TypeCode());
  std::string text = msg::kUndefinedCommand;
  text.append(objectName).append("(").append(keyword).append(").").append(line);
  LogError(text);
}

void TKelScript::ReportScriptError() {
  auto position = [](const std::vector<std::string>& p) {
    return p[0] + " (" + p[1] + msg::kLineSuffix + ") : " + p[2];
  };
  const std::vector<std::string> caller = GetScriptPosition(true, true);
  const std::vector<std::string> current = GetScriptPosition(false, true);
  AppendErrorLogLine("");
  AppendErrorLogLine(std::string(msg::kThreadNameHeading) + name_);
  AppendErrorLogLine(std::string(msg::kCallerHeading) + position(caller));
  AppendErrorLogLine(std::string(msg::kCurrentHeading) + position(current));
}

}  // namespace kel
