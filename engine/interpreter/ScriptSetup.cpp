// Set-up and the new-game reset of a script context, the object factory, the call-backs
// through which the variables, the search path, the reader and the movie player reach
// back into the script, object swaps and command texts.

#include <algorithm>

#include "animation/KelTheoraMovie.h"
#include "animation/MoviePlayers.h"
#include "engine/interpreter/KelCalculation.h"
#include "engine/bindings/KelDLLCustomObject.h"
#include "engine/bindings/KelObjectDataDLLObject.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/LabelLog.h"
#include "engine/interpreter/ParamSplit.h"
#include "engine/interpreter/SaveSlotFiles.h"
#include "engine/interpreter/ScriptServices.h"
#include "engine/interpreter/ScriptSettings.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/CaseFold.h"
#include "foundation/KelPath.h"
#include "foundation/MTRandom.h"
#include "foundation/SystemData.h"
#include "foundation/TextRoutines.h"
#include "graphics/NullGraphic.h"
#include "platform/Clock.h"
#include "platform/GameFileSystem.h"
#include "scene/Camera.h"
#include "scene/ImageAnimation.h"
#include "scene/Input.h"
#include "scene/KelObjectManager.h"
#include "scene/NullScene.h"
#include "scene/ScriptObjectClasses.h"
#include "scene/SystemKey.h"
#include "engine/interpreter/KelTextDialog.h"
#include "sound/Sound.h"

namespace kel {

std::unique_ptr<TKelGraphic> NullPartsFactory::MakeGraphic(TSound*) { return std::make_unique<NullGraphic>(); }
std::unique_ptr<TImageLib> NullPartsFactory::MakeImage(TSound*) { return std::make_unique<NullImageLib>(); }
// The base maker returns no animation, so a factory that does not override it (the null one among
// them) gives display objects none.
std::unique_ptr<TImageAnimation> ScriptPartsFactory::MakeAnimation(TSound*) { return nullptr; }
std::unique_ptr<TCamera> NullPartsFactory::MakeCamera() { return std::make_unique<TCamera>(); }
std::unique_ptr<TKelSystemKey> NullPartsFactory::MakeSystemKey(TInput& input) {
  return std::make_unique<TKelSystemKey>(input);
}
std::unique_ptr<TKelDirectShowPlayer> NullPartsFactory::MakeDirectShowPlayer(TSound*) {
  return std::make_unique<TKelDirectShowPlayer>();
}
std::unique_ptr<TKelFlashLib> NullPartsFactory::MakeFlashPlayer() { return std::make_unique<TKelFlashLib>(); }
// Only the sound and the owning context are passed on; the other two arguments are left empty.
std::unique_ptr<TKelTheoraMovie> NullPartsFactory::MakeTheoraMovie(TSound* sound, const void* owner) {
  return std::make_unique<TKelTheoraMovie>(sound, owner, nullptr, MovieFiles{});
}

// True when the path exists and is not a file; otherwise the result of CreateFolder decides, so a
// plain file named "SaveData" makes set-up fail unless the folder can still be made.
bool TKelScript::EnsureFolder(const platform::GameFileSystem& files, std::string_view path) {
  return (files.Exists(path) && !files.IsFile(path)) || files.CreateFolder(path);
}

// Missing files, parts or input fail set-up before any member is assigned, so a failed call leaves
// the context as it was and setUp_ stays false.
bool TKelScript::Setup(const ScriptServices& services, TKelScript* parent) {
  if (!services.files || !services.parts || !services.input) return false;
  if (!EnsureFolder(*services.files, "SaveData")) {
    if (services.showMessage) services.showMessage("SaveDirectoryERROR");
    return false;
  }
  // A slot exchange that an earlier run left halfway is finished before any save is seen.
  if (!parent) FinishSaveSwap(SaveFileStore::On(*services.files), "SaveData");
  // Only a pointer is kept: ObjectParts, DataFileExists and ReadDataFile read the services again
  // later, so the record must outlive the context.
  services_ = &services;
  parent_ = parent;
  sound_ = services.sound;
  input_ = services.input;
  logData_ = services.logData;
  stackSave_ = services.stackSave;
  readTextLog_ = services.readTextLog;
  fileUseLog_ = services.fileUseLog;
  plugins_ = services.plugins;
  ScriptPartsFactory& parts = *services.parts;

  // A fixed seed wins, then the clock; with neither the seed is 0, so such runs repeat just like
  // fixed-seed ones.
  const uint32_t seed = services.randomSeed ? *services.randomSeed : services.clock ? services.clock->NowMs() : 0;
  random_ = std::make_unique<TMTRandom>(624, 397);
  random_->SetSeed(seed);
  thread_ = std::make_unique<TScriptThread>();
  thread_->Name = name_;
  // The reader gets its own copies of the two lookup functions, which the services record also
  // keeps.
  reader_ = std::make_unique<TKelReader>(ScriptSource{services.resolveDataName, services.openDataFile});
  reader_->OldStringWordEnable = OldStringWordEnable();
  // These hooks and the call-backs below capture this, so the reader, search path, player and
  // graphic must not outlive the context that owns them.
  reader_->OnLabelLine = [this](std::string_view key, int32_t line) { MarkLabelLine(key, line); };
  searchPath_ = std::make_unique<TKelPath>();
  searchPath_->SetFoundHook([this](std::string_view name) { CountFileUse(name); });
  searchPath_->SetExistsHook([this](std::string_view name) { return DataFileExists(name); });
  searchPath_->SetBasePathHook([this]() { return GetCurrentScriptFolder(); });
  // Read once here; ResetAll does not read the setting again.
  searchPath_->SetQuiet(OldFileErrorLevel());
  directShow_ = parts.MakeDirectShowPlayer(sound_);
  flash_ = parts.MakeFlashPlayer();
  // A movie command becomes a label call through OnFlashCommand.
  flash_->SetCommandCallback([this](const std::string& command, const std::string& args) {
    OnFlashCommand(command, args);
  });
  systemKeys_ = parts.MakeSystemKey(*input_);
  graphic_ = parts.MakeGraphic(sound_);
  // The graphic redraws the scene through DrawSceneDefault, and the integer interface flag becomes
  // a bool.
  graphic_->SetSceneDrawCallback([this](int drawFlag, int withInterface, int limit) {
    return DrawSceneDefault(drawFlag, withInterface != 0, limit);
  });
  sceneSkipImage_ = parts.MakeImage(sound_);
  // The debug skip image is used in place of the scene-skip image whenever that file is present.
  sceneSkipImage_->LoadImages(DataFileExists("System\\etc\\DebugSkip.b") ? "System\\etc\\DebugSkip.b"
                                                                           : "System\\SceneSkip\\SceneSkip.b");
  cursorImage_ = parts.MakeImage(sound_);
  systemCursorImage_ = parts.MakeImage(sound_);
  camera_ = parts.MakeCamera();
  textDialog_ = std::make_unique<TKelTextDialog>();
  objectManager_ = std::make_unique<TKelObjectManager>();
  // Key actions 26..29 move the keyboard focus by direction, 30..33 by tab order; the
  // mouse pointer follows the focus.
  objectManager_->SetKeyboardCursorHook([this](int action) {
    static constexpr int kDirections[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static constexpr int kSteps[4] = {1, -1, 100, -100};
    // Actions outside 26..33, and any action without input, are ignored. For example, action 27
    // uses kDirections[1] = {1, 0}, and action 32 uses kSteps[2] = 100.
    if (action < 26 || action > 33 || !input_) return;
    const int x = input_->MouseX(), y = input_->MouseY();
    const uint32_t mask = stateBlock_.MouseLayerMask();
    const int w = SystemConfig().ScreenWidth, h = SystemConfig().ScreenHeight;
    const TKelObjectManager::Point p =
        action < 30 ? objectManager_->MoveCursorByKey(x, y, kDirections[action - 26][0], kDirections[action - 26][1],
                                                      mask, w, h)
                    : objectManager_->MoveCursorByTab(x, y, kSteps[action - 30], mask, w, h);
    // The pointer is moved only when the manager returns a different point.
    if (p.x != x || p.y != y) input_->SetMousePos(p.x, p.y);
  });

  auto callbacks = std::make_shared<TObjectVarCallbacks>();
  // Object variables created, freed, saved or loaded in the calculation reach this context's
  // object manager; the middle name argument is unused by all four.
  callbacks->ObjectCreateCallback = [this](const std::string& type, const std::string&, const std::string& element) {
    return CreateObjectVar(type, element);
  };
  callbacks->ObjectFreeCallback = [this](const std::string&, const std::string&, const std::string& element) {
    return DeleteObjectVar(element);
  };
  callbacks->ObjectSaveCallback = [this](Stream& stream, const std::string&, const std::string&,
                                         const std::string& element) { return SaveObjectVar(stream, element); };
  callbacks->ObjectLoadCallback = [this](Stream& stream, const std::string& type, const std::string&,
                                         const std::string& element) { return LoadObjectVar(stream, type, element); };
  calculation_ = std::make_unique<TKelCalculation>(callbacks);
  calculation_->OldStringWordEnable = OldStringWordEnable();

  if (!parent_) ReadSystemData("SystemData.dat");
  RegisterSystemVariables();
  // ResetAll calls Reset or Clear on every part, so it must come after all of them are made.
  ResetAll();
  // This is set after ResetAll, which registers this context's own system variables first.
  if (parent_) calculation_->SetOverrideTables(&parent_->Calculation().GetSystemVarTable(), nullptr, nullptr);
  setUp_ = true;
  return true;
}

void TKelScript::ResetAll() {
  // The count rises and the hook runs before any part is cleared.
  ++resetCount_;
  if (ResetHook) ResetHook();
  ClickCountdown = 0;
  SkipEnded = 0;
  FrameCounter = 0;
  PendingTime = 0;
  FrameEventLabel.clear();
  SelectSaveExists(true);
  input_->Reset();
  RegisterSystemVariables();
  reader_->Clear();
  reader_->ResetReplace();
  searchPath_->Clear();
  graphic_->Reset();
  camera_->Reset();
  cursorImage_->Reset();
  systemCursorImage_->Reset();
  systemKeys_->Clear();
  directShow_->Clear();
  flash_->Reset();
  thread_->Clear();
  // The base level is one routine with one frame of kind 11, the same kind CallSubroutine gives a
  // call frame; ReturnToRoutine refuses index 0, so the base routine is never returned from.
  thread_->Push().Push().Kind = 11;
  CancelPlayMode(true);

  // The block is zeroed and then given its defaults. Every mask keeps its low 28 bits set and its
  // top four clear, and lines per frame starts at 0x10000 (65536).
  stateBlock_.Zero();
  stateBlock_.SetPlayMode(kPlayNormal);
  stateBlock_.SetLinesPerFrame(0x10000);
  stateBlock_.SetLockFlags(0x0FFFFFFF);
  stateBlock_.SetCustomLockMask(0x0FFFFFFF);
  stateBlock_.SetMouseLayerMask(0x0FFFFFFF);
  stateBlock_.SetDrawLayerMask(0x0FFFFFFF);
  stateBlock_.SetCursorVisible(1);
  stateBlock_.SetUseRootObjects(0);
  stateBlock_.SetU32(StateBlock::kThumbnailParam, 0xFFFF);

  for (std::string& s : SaveInfo) s.clear();
  ReadMarkingOff = false;
  FileCountingOff = false;
  for (std::string& s : WatchTexts) s.clear();
  AutoPlayCountdown() = 0;
  ExtraTime = 0;
  frameCountdown_ = 0;
  dropTimeCounter_ = 0;
  PendingSystemCursorFile.clear();
  graphic_->InvalidateFrame();
  // Reset ends with one default scene draw over an invalidated frame.
  DrawSceneDefault(0, true, 0x20000);
}

ScriptObjectParts TKelScript::ObjectParts() {
  ScriptObjectParts parts;
  parts.sound = sound_;
  if (services_ && services_->parts) {
    // The makers capture this and read services_ when they run; without a factory the parts carry
    // no makers at all.
    parts.makeImage = [this] { return services_->parts->MakeImage(sound_); };
    parts.makeTheora = [this] { return services_->parts->MakeTheoraMovie(sound_, this); };
    parts.makeAnimation = [this] { return services_->parts->MakeAnimation(sound_); };
  }
  parts.input = input_;
  parts.logData = logData_;
  if (services_) {
    parts.readDataFile = services_->openDataFile;
    parts.resolveDataName = services_->resolveDataName;
  }
  return parts;
}

std::unique_ptr<TKelObjectDataCustom> TKelScript::CreateObject(std::string_view typeName,
                                                               std::string_view objectName) {
  // Only the type is folded; the object name is passed on as given.
  const std::string type = CaseFold(typeName);
  const ScriptObjectParts parts = ObjectParts();
  // The plug-in classes are compared after the keywords and a later match replaces an
  // earlier one, so a class named like a keyword wins. The registry keeps its names
  // folded; the last matching class wins, and only that one is made.
  if (TScriptObjectDLL* library = plugins_ ? plugins_->FindClass(type) : nullptr) {
    return std::make_unique<TKelObjectDataDLLObject>(objectName, *library, type);
  }
  return MakeScriptObject(type, objectName, parts);
}

bool TKelScript::CreateObjectVar(std::string_view typeName, std::string_view objectName) {
  std::unique_ptr<TKelObjectDataCustom> object = CreateObject(typeName, objectName);
  // False when no object could be made or the manager refuses it; a refused object is destroyed
  // with its pointer.
  return object && objectManager_->AddObject(std::move(object));
}

bool TKelScript::DeleteObjectVar(std::string_view objectName) { return objectManager_->DeleteObject(objectName); }

bool TKelScript::SaveObjectVar(Stream& stream, std::string_view objectName) {
  TKelObjectDataCustom* object = objectManager_->FindObject(objectName);
  return object && object->SaveToStream(stream);
}

bool TKelScript::LoadObjectVar(Stream& stream, std::string_view typeName, std::string_view objectName) {
  std::unique_ptr<TKelObjectDataCustom> object = CreateObject(typeName, objectName);
  if (!object) return false;
  const bool loaded = object->LoadFromStream(stream);
  // A refused object fails the call. An object that is added is kept even when its load failed,
  // and the call then returns false.
  if (!objectManager_->AddObject(std::move(object))) return false;
  return loaded;
}

bool TKelScript::DataFileExists(std::string_view name) const {
  // A resolved name that is empty counts as absent, as does an unset resolver or service record.
  return services_ && services_->resolveDataName && !services_->resolveDataName(name).empty();
}

bool TKelScript::ReadDataFile(std::string_view name, std::string& bytes) const {
  return services_ && services_->openDataFile && services_->openDataFile(name, bytes);
}

// This is the search path's base folder: the current label's file up to and including its last
// backslash or colon. For example, "Script\Main.txt" gives "Script\", "C:Main" gives "C:", and a
// bare name gives an empty text.
std::string TKelScript::GetCurrentScriptFolder() const {
  if (!reader_) return {};
  const std::string label = reader_->GetCurrentLabel();
  if (label.empty()) return {};
  const std::string file = reader_->GetLabelFileName(label);
  const size_t slash = file.find_last_of("\\:");
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

void TKelScript::OnFlashCommand(const std::string& command, const std::string& args) {
  // For a command "play", the two names are "@@play" and "@@!play", and the arguments pass through
  // unchanged.
  CallLabel("@@" + command, "@@!" + command, args);
}

int TKelScript::GetObjectNameIndex(const TKelObjectDataCustom& object) {
  const std::string& name = object.Name();
  const size_t comma = name.find(',');
  if (comma == std::string::npos) return 0;
  const size_t end = name.find(',', comma + 1);
  // This is the number between the first and second comma, blanks trimmed. For example, "se, 3,x"
  // gives 3, "bgm,2" gives 2 (with no second comma the rest is taken), and a name without a comma
  // gives 0.
  return TextToInt(TrimBlanks(std::string_view(name).substr(comma + 1, end == std::string::npos ? end : end - comma - 1)));
}

bool TKelScript::SwapObjects(std::string_view name1, std::string_view name2) {
  // Both names are looked up in the owner's manager, which need not be this context's.
  TKelObjectManager& manager = Owner().ObjectManager();
  TKelObjectDataCustom* a = manager.FindObject(name1);
  TKelObjectDataCustom* b = manager.FindObject(name2);
  // Both objects must exist, be distinct and share the full type code; the low seven bits then
  // choose the swap.
  if (!a || !b || a == b || a->TypeCode() != b->TypeCode()) return false;
  switch (a->TypeCode() & 0x7F) {
    case 4:
      // Types 4 and 5 swap the sound channels numbered by their names, not the objects. This
      // counts as success even when there is no sound.
      if (sound_) sound_->Streams().SwapChannels(GetObjectNameIndex(*a), GetObjectNameIndex(*b));
      return true;
    case 5:
      if (sound_) sound_->Effects().SwapChannels(GetObjectNameIndex(*a), GetObjectNameIndex(*b));
      return true;
    case 6: case 7: case 8: case 19: case 20: case 21: case 28:  // their display or data object
    case 9: case 35: case 38:                                    // their second payload
      return a->SwapPayload(*b);
    default:
      return false;
  }
}

// Pieces are split on backslashes, and the text before the first one is dropped. Each non-empty
// piece gets its backslash back and runs, and every piece runs even after one fails; for example,
// "\wait 10\ret" runs "\wait 10" and then "\ret".
bool TKelScript::ExecCommandText(std::string_view text) {
  const std::vector<std::string> pieces = SplitText("\\", text, false, 0, false);
  bool result = true;
  for (size_t i = 1; i < pieces.size(); ++i) {
    if (pieces[i].empty()) continue;
    if (!ExecCommand("\\" + pieces[i])) result = false;
  }
  return result;
}

}  // namespace kel
