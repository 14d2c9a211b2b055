// The game state: the whole state of a script context written in one fixed order into a
// save file, and read back after a new-game reset.

#include <algorithm>
#include <span>
#include <vector>

#include "animation/MoviePlayers.h"
#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelSaveData.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptServices.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/ErrorLog.h"
#include "foundation/KelPath.h"
#include "foundation/RecordBlock.h"
#include "foundation/StreamString.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "graphics/ImageScaling.h"
#include "graphics/KelGraphic.h"
#include "platform/GameFileSystem.h"
#include "scene/Camera.h"
#include "scene/ImageLib.h"
#include "scene/KelLogData.h"
#include "scene/SystemKey.h"
#include "engine/interpreter/KelTextDialog.h"
#include "sound/Sound.h"

namespace kel {

namespace {

constexpr uint8_t kFormatVersionWritten = 4;
constexpr size_t kWatchTextCount = 64;

// Each side of a thumbnail is bounded; a setting beyond it is taken as the bound.
constexpr int kMaxThumbnailSide = 4096;

void WriteShortString(Stream& stream, std::string_view text, size_t fieldSize) {
  std::vector<uint8_t> field(fieldSize, 0);
  PutShortString(field, text);
  stream.WriteAll(field.data(), field.size());
}

std::string ReadShortString(std::string_view field) {
  return GetShortString(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(field.data()), field.size()));
}

// The snapshot set of a context that keeps none: only an empty one can be read.
bool ReadEmptySnapshotSet(Stream& stream) {
  uint32_t count = 1;
  return stream.ReadU32(count) && count == 0;
}

}  // namespace

std::unique_ptr<TARGB8888> TKelScript::MakeThumbnail(int width, int height, int limit) {
  if (ThumbnailHook) return ThumbnailHook(width, height);
  if (width < 1 || height < 1) return nullptr;
  DrawSceneDefault(0, true, limit >= 1 && limit < 4096 ? limit : 65535);
  TARGB8888* frame = graphic_->GetBuffer();
  if (ThumbnailDrawHook) ThumbnailDrawHook(frame);
  auto thumbnail = std::make_unique<TARGB8888>();
  if (frame && frame->Bitmap()) {
    thumbnail->SetSize(std::min(width, kMaxThumbnailSide), std::min(height, kMaxThumbnailSide));
    DrawReduced(*frame, *thumbnail, 0, 0, thumbnail->GetWidth(), thumbnail->GetHeight(), 0, 0, frame->GetWidth(),
                frame->GetHeight());
  }
  DrawSceneDefault(0, true, 0x20000);
  graphic_->Invalidate();
  return thumbnail->Bitmap() ? std::move(thumbnail) : nullptr;
}

std::unique_ptr<TKelSaveData> TKelScript::MakeSaveData() const {
  return services_ && services_->makeSaveData ? services_->makeSaveData(SystemConfig().CodeKey) : nullptr;
}

platform::GameFileSystem* TKelScript::Files() const { return services_ ? services_->files : nullptr; }
ScriptDialogs* TKelScript::Dialogs() const { return services_ ? services_->dialogs : nullptr; }
platform::Clipboard* TKelScript::Clipboard() const { return services_ ? services_->clipboard : nullptr; }

bool TKelScript::WriteGameState(Stream& stream, bool withSnapshots) {
  // The state block says what follows it: every stream written has the frame-event label and
  // the items of the current version, whether or not the game was saved before.
  stateBlock_.SetU8(StateBlock::kFrameEventSaved, 1);
  stateBlock_.SetU8(StateBlock::kFormatVersion, kFormatVersionWritten);
  bool ok = thread_->SaveToStream(stream);
  ok = ok && reader_->SaveToStream(&stream);
  ok = ok && searchPath_->SaveToStream(stream);
  ok = ok && (!logData_ || logData_->SaveToStream(stream));
  ok = ok && (!sound_ || sound_->SaveToStream(stream));
  ok = ok && cursorImage_->SaveToStream(stream);
  ok = ok && systemCursorImage_->SaveToStream(stream);
  ok = ok && graphic_->SaveToStream(stream);
  ok = ok && systemKeys_->SaveToStream(stream);
  ok = ok && camera_->SaveToStream(stream);
  ok = ok && directShow_->SaveToStream(stream);
  ok = ok && textDialog_->SaveToStream(stream);
  ok = ok && calculation_->GetVarTable2().SaveToStream(stream);
  ok = ok && calculation_->GetVarTable3().SaveToStream(stream);
  ok = ok && (!SaveHook || SaveHook(stream));
  ok = ok && stateBlock_.SaveToStream(stream);
  if (!ok) return false;
  WriteStreamString(&stream, FrameEventLabel.substr(0, 0xFFFF));
  stream.WriteU8(ReadMarkingOff ? 1 : 0);
  stream.WriteU8(FileCountingOff ? 1 : 0);
  for (const std::string& text : WatchTexts) WriteShortString(stream, text, 64);
  ok = flash_->SaveToStream(stream);
  // A snapshot carries no snapshots of its own: each would hold all the earlier ones, and k
  // snapshots would take 2^k times the room of one. An empty set keeps the format.
  ok = ok && (stackSave_ && withSnapshots ? stackSave_->SaveToStream(stream) : stream.WriteU32(0));
  if (!ok) return false;
  for (const std::string& text : SaveInfo) WriteStreamString(&stream, text.substr(0, 0xFFFF));
  return true;
}

bool TKelScript::ReadGameState(Stream& stream, bool keepSnapshots) {
  // Each item is checked: a reader that fails leaves the rest of the payload meaningless.
  if (!thread_->LoadFromStream(stream) || !reader_->LoadFromStream(&stream) || !searchPath_->LoadFromStream(stream))
    return false;
  if (logData_ && !logData_->LoadFromStream(stream)) return false;
  if (sound_ && !sound_->LoadFromStream(stream)) return false;
  if (!cursorImage_->LoadFromStream(stream) || !systemCursorImage_->LoadFromStream(stream) ||
      !graphic_->LoadFromStream(stream) || !systemKeys_->LoadFromStream(stream) || !camera_->LoadFromStream(stream) ||
      !directShow_->LoadFromStream(stream) || !textDialog_->LoadFromStream(stream))
    return false;
  if (!calculation_->GetVarTable2().LoadFromStream(stream) || !calculation_->GetVarTable3().LoadFromStream(stream))
    return false;
  if (LoadHook && !LoadHook(stream)) return false;
  if (!stateBlock_.LoadFromStream(stream)) return false;
  if (stateBlock_.U8(StateBlock::kFrameEventSaved) != 0 && !ReadStreamString(stream, FrameEventLabel)) return false;
  uint8_t flag = 0;
  if (!stream.ReadU8(flag)) return false;
  ReadMarkingOff = flag != 0;
  const uint8_t version = stateBlock_.U8(StateBlock::kFormatVersion);
  if (!stream.ReadU8(flag)) return false;
  FileCountingOff = flag != 0;
  const size_t fieldSize = version >= 3 ? 64 : 16;
  std::string fields;
  if (!stream.ReadBytes(fields, kWatchTextCount * fieldSize)) return false;
  for (size_t i = 0; i < kWatchTextCount; ++i)
    WatchTexts[i] = ReadShortString(std::string_view(fields).substr(i * fieldSize, fieldSize));
  if (version >= 1 && !flash_->LoadFromStream(stream)) return false;
  if (version >= 2) {
    const bool read = !stackSave_                 ? ReadEmptySnapshotSet(stream)
                      : keepSnapshots            ? stackSave_->SkipStream(stream)
                                                 : stackSave_->LoadFromStream(stream);
    if (!read) return false;
  }
  if (version >= 4) {
    for (std::string& text : SaveInfo)
      if (!ReadStreamString(stream, text)) return false;
  } else {
    for (std::string& text : SaveInfo) text.clear();
    for (size_t i = 0; i < 4; ++i) SaveInfo[i] = stateBlock_.ShortString(StateBlock::kOldSaveInfo + i * 64, 64);
  }
  return true;
}

bool TKelScript::SaveGame(std::string_view fileName, bool compress, Stream* target) {
  if (!setUp_ || (!target && fileName.empty())) return false;
  WriteSystemData("SystemData.dat");
  if (sound_) {
    const TSound::Limiter limiter = sound_->GetLimiter();
    stateBlock_.SetU32(StateBlock::kLimiterLevel, static_cast<uint32_t>(limiter.level));
    stateBlock_.SetU32(StateBlock::kLimiterThreshold1, static_cast<uint32_t>(limiter.threshold1));
    stateBlock_.SetU32(StateBlock::kLimiterThreshold2, static_cast<uint32_t>(limiter.threshold2));
    stateBlock_.SetU32(StateBlock::kLimiterRelease, static_cast<uint32_t>(limiter.release));
    stateBlock_.SetU32(StateBlock::kLimiterAttack, static_cast<uint32_t>(limiter.attack));
  }
  // Room for a state the size of the last one: a stream grown step by step copies and
  // touches fresh memory many times over, a good part of a save's time.
  MemoryStream payload;
  payload.Bytes().reserve(lastStateBytes_ + lastStateBytes_ / 8);
  // A save into a stream is a snapshot ("mdat").
  if (!WriteGameState(payload, target == nullptr)) return false;
  lastStateBytes_ = payload.Bytes().size();
  std::unique_ptr<TARGB8888> thumbnail = MakeThumbnail(
      SystemConfig().ThumWidth, SystemConfig().ThumHeight, static_cast<int>(stateBlock_.U32(StateBlock::kThumbnailParam)));

  std::unique_ptr<TKelSaveData> save = MakeSaveData();
  if (!save) return false;
  TKelSaveData::InfoTexts header;
  std::copy_n(SaveInfo.begin(), header.size(), header.begin());
  save->SetHeader(header);
  save->SetData(payload.TakeBytes());
  if (thumbnail) save->SetThumbnail(*thumbnail);
  if (target) return save->SaveToStream(*target, true, compress);
  return IsSaveFileName(fileName) && services_->files &&
         save->SaveToFile(*services_->files, "SaveData\\" + std::string(fileName), true, compress);
}

bool TKelScript::LoadGame(std::string_view fileName, Stream* source) {
  if (!setUp_) return false;
  WriteSystemData("SystemData.dat");
  std::unique_ptr<TKelSaveData> save = MakeSaveData();
  if (!save) return false;
  bool opened = false;
  if (source) {
    opened = save->LoadFromStream(*source, false, true);
  } else {
    if (fileName.empty() || !SaveFileExists(fileName)) return false;
    opened = save->LoadFromFile(*services_->files, "SaveData\\" + std::string(fileName), false, true);
  }
  const std::string what = source ? std::string("a snapshot") : std::string(fileName);
  if (!opened) {
    LogWarning("LoadGame", "the save is damaged, foreign or of a later version; not loaded: " + what);
    if (services_->showMessage) services_->showMessage("ReadSaveFileError");
    return false;
  }

  // The game as it runs, to go back to when the save's contents cannot be read whole. A
  // snapshot leaves the snapshots as they are, so they need no copy.
  const bool snapshot = source != nullptr;
  MemoryStream running;
  const bool kept = WriteGameState(running, !snapshot);
  MemoryStream payload(save->Data());
  save.reset();
  ResetAll();
  if (!ReadGameState(payload, snapshot)) {
    LogWarning("LoadGame", "the save's contents cannot be read; not loaded: " + what);
    ResetAll();
    running.Seek(0, SeekOrigin::Begin);
    if (!kept || !ReadGameState(running, snapshot)) {
      ResetAll();
      LogWarning("LoadGame", "the running game could not be brought back; the game starts anew");
    }
    graphic_->InvalidateFrame();
    DrawSceneDefault(0, true, 0x20000);
    if (services_->showMessage) services_->showMessage("ReadSaveFileError");
    return false;
  }

  TSound::Limiter limiter;
  auto field = [&](size_t offset, int32_t fallback) {
    const int32_t v = static_cast<int32_t>(stateBlock_.U32(offset));
    return v < 1 ? fallback : v;
  };
  limiter.threshold1 = field(StateBlock::kLimiterThreshold1, 32767);
  limiter.threshold2 = field(StateBlock::kLimiterThreshold2, 98301);
  limiter.level = field(StateBlock::kLimiterLevel, 32767);
  limiter.release = field(StateBlock::kLimiterRelease, 500);
  limiter.attack = field(StateBlock::kLimiterAttack, 44100);
  if (sound_) sound_->SetLimiter(limiter);

  graphic_->InvalidateFrame();
  CancelPlayMode(true);
  DrawSceneDefault(0, true, 0x20000);
  return true;
}

}  // namespace kel
