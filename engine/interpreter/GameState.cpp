// The game state: the whole state of a script context written in one fixed order into a
// save file, and read back after a new-game reset.

#include <algorithm>

#include "animation/MoviePlayers.h"
#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptServices.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/ErrorLog.h"
#include "foundation/KelPath.h"
#include "foundation/StreamString.h"
#include "foundation/SystemData.h"
#include "graphics/KelGraphic.h"
#include "platform/GameFileSystem.h"
#include "scene/Camera.h"
#include "scene/ImageLib.h"
#include "scene/KelLogData.h"
#include "scene/SystemKey.h"
#include "screens/SaveFile.h"
#include "screens/ScreenData.h"
#include "sound/Sound.h"

namespace kel {

namespace {

constexpr uint8_t kFormatVersionWritten = 4;
constexpr size_t kWatchTextCount = 64;

// A short string of fieldSize bytes: length byte, text, zero padding.
void WriteShortString(Stream& stream, std::string_view text, size_t fieldSize) {
  std::string field(fieldSize, '\0');
  const size_t n = std::min(text.size(), fieldSize - 1);
  field[0] = static_cast<char>(n);
  std::copy_n(text.data(), n, field.data() + 1);
  stream.WriteBytes(field);
}

std::string ReadShortString(std::string_view field) {
  const size_t n = std::min<size_t>(static_cast<uint8_t>(field[0]), field.size() - 1);
  return std::string(field.substr(1, n));
}

}  // namespace

std::string TKelScript::MakeThumbnail(int width, int height, int limit) {
  if (ThumbnailHook) return ThumbnailHook(width, height);
  DrawSceneDefault(0, true, limit >= 1 && limit < 4096 ? limit : 65535);
  if (ThumbnailDrawHook) ThumbnailDrawHook(graphic_->GetBuffer());
  // The reduced picture needs the image layer; until it draws, the save has no thumbnail.
  DrawSceneDefault(0, true, 0x20000);
  graphic_->Invalidate();
  return {};
}

bool TKelScript::WriteGameState(Stream& stream) {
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
  ok = ok && (!stackSave_ || stackSave_->SaveToStream(stream));
  if (!ok) return false;
  for (const std::string& text : SaveInfo) WriteStreamString(&stream, text.substr(0, 0xFFFF));
  return true;
}

bool TKelScript::ReadGameState(Stream& stream) {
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
  if (version >= 2 && stackSave_ && !stackSave_->LoadFromStream(stream)) return false;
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
  stateBlock_.SetU8(StateBlock::kFrameEventSaved, 1);
  stateBlock_.SetU8(StateBlock::kFormatVersion, kFormatVersionWritten);
  if (sound_) {
    const TSound::Limiter limiter = sound_->GetLimiter();
    stateBlock_.SetU32(StateBlock::kLimiterLevel, static_cast<uint32_t>(limiter.level));
    stateBlock_.SetU32(StateBlock::kLimiterThreshold1, static_cast<uint32_t>(limiter.threshold1));
    stateBlock_.SetU32(StateBlock::kLimiterThreshold2, static_cast<uint32_t>(limiter.threshold2));
    stateBlock_.SetU32(StateBlock::kLimiterRelease, static_cast<uint32_t>(limiter.release));
    stateBlock_.SetU32(StateBlock::kLimiterAttack, static_cast<uint32_t>(limiter.attack));
  }
  MemoryStream payload;
  if (!WriteGameState(payload)) return false;
  std::string thumbnail = MakeThumbnail(SystemConfig().ThumWidth, SystemConfig().ThumHeight,
                                        static_cast<int>(stateBlock_.U32(StateBlock::kThumbnailParam)));

  const uint32_t key = SystemConfig().CodeKey;
  std::unique_ptr<TKelSaveData> save =
      services_->makeSaveData ? services_->makeSaveData(key) : std::make_unique<InterimSaveData>(key);
  std::array<std::string, 7> header;
  std::copy_n(SaveInfo.begin(), 7, header.begin());
  save->SetHeader(header);
  save->SetData(payload.TakeBytes());
  save->SetThumbnail(std::move(thumbnail));
  if (target) return save->SaveToStream(*target, true, compress);
  return IsSaveFileName(fileName) && services_->files &&
         save->SaveToFile(*services_->files, "SaveData\\" + std::string(fileName), true, compress);
}

bool TKelScript::LoadGame(std::string_view fileName, Stream* source) {
  if (!setUp_) return false;
  WriteSystemData("SystemData.dat");
  const uint32_t key = SystemConfig().CodeKey;
  std::unique_ptr<TKelSaveData> save =
      services_->makeSaveData ? services_->makeSaveData(key) : std::make_unique<InterimSaveData>(key);
  bool opened = false;
  if (source) {
    opened = save->LoadFromStream(*source, false, true);
  } else {
    if (fileName.empty() || !SaveFileExists(fileName)) return false;
    opened = save->LoadFromFile(*services_->files, "SaveData\\" + std::string(fileName), false, true);
  }
  if (!opened) {
    if (services_->showMessage) services_->showMessage("ReadSaveFileError");
    return false;
  }

  MemoryStream payload(save->Data());
  ResetAll();
  if (!ReadGameState(payload)) {
    // Half a game is no game: start over clean and say why.
    ResetAll();
    LogError("LoadGame", "the save data is damaged: " + std::string(fileName));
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
