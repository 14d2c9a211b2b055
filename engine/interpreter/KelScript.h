#pragma once
// One script context: the game thread or the system thread. It owns the routine stack,
// the reader, the variables and the scene objects of the context, runs command lines
// through the handler chain (control flow, jumps, label lines, general commands, scoped
// objects) and runs one frame of the script at a time.
//
// The class is large; its parts live in several units:
//   KelScript.cpp          construction, the line executor and error reports
//   ScriptControlFlow.cpp  \if \for \case blocks
//   ScriptJumps.cpp        \jmp \go \sub \subr \ret \brk \cnt, label lines, result backups
//   ScriptUtilities.cpp    predeclared variables, parameter evaluation, result writes,
//                          file-use counting, read-text marks, label logs' permissions
//   GeneralCommands.cpp    the commands that need no object
//   ScriptSetup.cpp        set-up, reset, the object factory and the variable call-backs
//   ScriptFrame.cpp        the per-frame run, scene update and drawing, clicks
//   ScriptIndicators.cpp   wait indicator, system buttons, action names, wait tests,
//                          save files, script positions, label calls

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/interpreter/ObjectCommandTable.h"
#include "engine/interpreter/ReturnValue.h"
#include "engine/interpreter/ScriptThread.h"
#include "engine/interpreter/StateBlock.h"
#include "foundation/Stream.h"
#include "scene/AutoPlayCountdown.h"

namespace kel {

namespace platform {
class Clipboard;
class GameFileSystem;
}  // namespace platform

class TKelCalculation;
class TValue;
class TKelReader;
class TKelPath;
class TMTRandom;
class TLabelLog;
class TScriptThread;
class TScriptRoutine;
class TScriptBlock;
class TKelGraphic;
class TARGB8888;
class TSound;
class TInput;
class TImageLib;
class TCamera;
class TKelSystemKey;
class TKelObjectManager;
class TKelObjectDataCustom;
class TButtonLib;
class TKelDirectShowPlayer;
class TKelFlashLib;
class TKelLogData;
class TKelStackSaveData;
class TKelTextDialog;
struct ScriptObjectParts;
class ScriptDialogs;
class TKelDLLCustomObject;
class TKelSaveData;
struct ScriptServices;


// Script arithmetic wraps at 32 bits.
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Wait kinds of a routine.
enum WaitKindCode : uint8_t {
  kWaitNone = 0,
  kWaitPlay = 1,
  kWaitStop = 2,
  kWaitTimed = 3,
  kWaitClick = 4,
  kWaitClock = 5,
  kWaitSoundPosition = 6,
  kWaitMessageTyping = 7,
  kWaitMessagePage = 8,
  kWaitButton = 9,
  kWaitSound = 10,
};

// Play modes.
enum PlayModeCode : uint8_t { kPlayNormal = 0, kPlayView = 1, kPlayAuto = 2, kPlaySkip = 3, kPlayReadSkip = 4 };

// Lock bits of the system functions.
enum LockBit : uint32_t {
  kLockScreen = 1,
  kLockSave = 2,
  kLockLoad = 4,
  kLockConfig = 8,
  kLockLog = 16,
  kLockView = 32,
  kLockAuto = 64,
  kLockSkip = 128,
  kLockJump = 256,
  kLockMenu = 512,
  kLockReset = 1024,
  kLockMinimize = 2048,
};

class TKelScript {
 public:
  explicit TKelScript(std::string name);
  ~TKelScript();
  TKelScript(const TKelScript&) = delete;
  TKelScript& operator=(const TKelScript&) = delete;

  const std::string& Name() const { return name_; }
  bool IsSetUp() const { return setUp_; }

  // ---- set-up, reset, factory, call-backs (ScriptSetup.cpp)
  // Creates the context's own objects and binds the shared ones; false (nothing created)
  // when the save folder cannot be made.
  bool Setup(const ScriptServices& services, TKelScript* parent);
  // True when the folder of the game exists or could be made.
  static bool EnsureFolder(const platform::GameFileSystem& files, std::string_view path);
  // The new-game reset.
  void ResetAll();
  // The system-data file under "SaveData\": system variables and the two label logs.
  bool WriteSystemData(std::string_view fileName);
  bool ReadSystemData(std::string_view fileName);
  bool ParseSystemData(const std::string& bytes);

  // ---- the game state (GameState.cpp)
  // Into the target when given, else into "SaveData\" + fileName; false when both are
  // missing or the save fails. A save into a stream is a snapshot: it holds an empty set
  // of snapshots in their place.
  bool SaveGame(std::string_view fileName, bool compress, Stream* target = nullptr);
  // From the source (a snapshot, which leaves the snapshots as they are) when given, else
  // from "SaveData\" + fileName. A save that cannot be opened, or whose contents cannot be
  // read whole, is refused with a warning and the game goes on as it was.
  bool LoadGame(std::string_view fileName, Stream* source = nullptr);
  // The payload of a save: items in their fixed order, and the reader of it (after a reset).
  // Without snapshots, an empty set stands in their place; keeping them, the stored set is
  // only checked.
  bool WriteGameState(Stream& stream, bool withSnapshots = true);
  bool ReadGameState(Stream& stream, bool keepSnapshots = false);
  // A save file for the game's code key; null when the context was given no maker.
  std::unique_ptr<TKelSaveData> MakeSaveData() const;
  // The game folder the saves live in; null when the context was given none.
  platform::GameFileSystem* Files() const;
  // The save's thumbnail: the scene reduced to the size; none for an empty size or frame.
  std::unique_ptr<TARGB8888> MakeThumbnail(int width, int height, int limit);
  // A new script object of the type keyword, not yet registered; nullptr for an unknown type.
  std::unique_ptr<TKelObjectDataCustom> CreateObject(std::string_view typeName, std::string_view objectName);
  // What display objects are made from: their makers, sound, input and data files. The
  // engine's own screens build their pictures and buttons from it too.
  ScriptObjectParts ObjectParts();
  bool CreateObjectVar(std::string_view typeName, std::string_view objectName);
  bool DeleteObjectVar(std::string_view objectName);
  bool SaveObjectVar(Stream& stream, std::string_view objectName);
  bool LoadObjectVar(Stream& stream, std::string_view typeName, std::string_view objectName);
  bool DataFileExists(std::string_view name) const;
  // The whole data file of that name; false when there is none.
  bool ReadDataFile(std::string_view name, std::string& bytes) const;
  std::string GetCurrentScriptFolder() const;
  void OnFlashCommand(const std::string& command, const std::string& args);
  static int GetObjectNameIndex(const TKelObjectDataCustom& object);
  bool SwapObjects(std::string_view name1, std::string_view name2);
  // Runs each "\"-separated piece after the first as a command line.
  bool ExecCommandText(std::string_view text);
  TKelScript& GetRootScript() { return parent_ ? *parent_ : *this; }

  // Jumps to the label of the file as "\go" does; used to start a thread. False when the
  // file or label is unknown.
  bool StartAt(std::string_view file, std::string_view label);

  // ---- the line executor (KelScript.cpp)
  // Runs one line; the result is always false.
  bool ExecCommand(std::string_view line);
  // Runs the reader's next command.
  void ExecNextCommand();
  void ErrorUndefinedCommand(std::string_view line, std::string_view objectName, TKelObjectDataCustom& object);
  void ReportScriptError();
  // The script whose objects and variables commands address.
  TKelScript& Owner() { return stateBlock_.UseRootObjects() ? GetRootScript() : *this; }

  // ---- the handler chain
  bool ControlFlowCommand(uint32_t code, ScriptParams& params);  // ScriptControlFlow.cpp
  bool JumpCommand(uint32_t code, ScriptParams& params);         // ScriptJumps.cpp
  bool LabelLine(std::string_view name);                        // ScriptJumps.cpp
  bool GeneralCommand(uint32_t code, ScriptParams& params);      // GeneralCommands.cpp
  void BackupResults(TScriptRoutine& routine);
  void RestoreResults(TScriptRoutine& routine);

  // ---- utilities (ScriptUtilities.cpp)
  void RegisterSystemVariables();
  // Evaluates at the current routine depth.
  void EvalParam(std::string_view text, TReturnValue& value);
  TReturnValue EvalParam(std::string_view text);
  void SetVarInt(std::string_view name, int index, int32_t value);
  void SetVarStr(std::string_view name, int index, std::string_view text);
  void SetVarObj(std::string_view name, int index, std::string_view objectName);
  void ClearVariable(std::string_view name);
  void ClearResults();
  static void PadParamList(ScriptParams& params, size_t n);
  void IgnoreNextFrameTime() { dropTimeCounter_ = 2; }
  void SetFrameCountdown(int n);
  bool IsSoundWaitDone();
  void CountFileUse(std::string_view name);
  void MarkTextRead(std::string_view labelKey, int32_t line);
  // MarkTextRead for a line of the reader's current label.
  void MarkLabelLine(std::string_view labelKey, int32_t line);
  void UpdateSelfFile();
  // Read-text tracking and play-mode permissions.
  bool IsTextRead();
  bool CanSkip();
  bool CanReadSkip() { return CanSkip() && IsTextRead(); }
  bool CanAuto() const { return !(stateBlock_.LockFlags() & kLockAuto); }
  bool CanView() const { return !(stateBlock_.LockFlags() & kLockView); }
  bool CanSceneSkip() const;
  bool CanSceneReturn();
  bool SceneReturn();
  std::string ResolveLabelParam(std::string_view text);
  void ApplyPendingIndicatorState();

  // ---- the frame (ScriptFrame.cpp)
  void RunFrame(int elapsed, bool inputEnabled, bool running);
  void UpdateScene(int elapsed);
  int DrawScene(int drawFlag, bool withInterface, int limit, int x, int y, float scaleX, float scaleY, float angle);
  void Click(int x, int y, int kind, bool automatic);
  void RouteMouse(int x, int y);
  void PostSystemRequest(uint8_t code);
  void ClearClickWait();
  void CancelPlayMode(bool forced);

  // ---- indicators, actions, waits, saves, positions, label calls (ScriptIndicators.cpp)
  // The process-wide opacity 0..255 of the message windows' animation layers.
  void SetMessageWindowAlpha(int value);
  int MessageWindowAlpha() const;
  void UpdateWaitIndicator();
  void UpdateSystemButtons();
  bool OnSystemButtonClick(uint32_t buttons, int x, int y);
  void PostButtonAction(TButtonLib& button, uint8_t code);
  static int ActionNameToId(std::string_view name);
  int PollSystemKeyAction(int32_t& argument);
  bool IsTimedWaitOver();
  bool IsWaitTimeClear();
  bool IsSoundStopped();
  bool IsVoicePlaying();
  void GetMessageWaitState(uint8_t& kind);
  bool IsStopWaitDone();
  void EndStopWait();
  bool ClearButtonResults();
  void EndSkipMode();
  void RestoreAfterSceneSkip();
  int DrawSceneDefault(int drawFlag, bool withInterface, int limit);
  // A name that stays inside "SaveData\".
  static bool IsSaveFileName(std::string_view name);
  bool SaveFileExists(std::string_view name) const;
  bool DeleteSaveFile(std::string_view name) const;
  bool CopySaveFile(std::string_view source, std::string_view destination) const;
  bool QuickSaveExists() const { return true; }
  bool SelectSaveExists(bool force);
  // File, 1-based line, label.
  std::vector<std::string> GetScriptPosition(bool useCaller, bool shortForm);
  std::string EvalTextParam(std::string_view text);
  void CallLabel(std::string_view label, std::string_view fallback, std::string_view args);
  void RunLabelNow(std::string_view label, std::string_view args);
  bool TryCallLabel(std::string_view label, std::string_view tag);

  // ---- subroutine calls shared by "\sub", "\subr" and the label calls (ScriptJumps.cpp)
  // Jumps to label in file ("self" for the current one) and pushes a routine whose
  // parameters are the given values. False, with a logged error, when the target is unknown.
  // `makeArguments` fills the (at most 16) parameter values and marks those given; it
  // returns ParamCount and runs only once the target is found.
  using SubroutineArguments = std::function<int(std::array<TReturnValue, 16>&, std::array<bool, 16>&)>;
  // Where a command line's literal label was found last: its index under a script serial.
  struct LabelCache {
    uint64_t serial = 0;
    int32_t index = -1;
  };
  bool CallSubroutine(std::string_view label, std::string_view file, bool keepResults,
                      const SubroutineArguments& makeArguments, LabelCache* cache = nullptr);
  // Leaves routine `index` and every routine above it as "\ret" does.
  void ReturnToRoutine(int index);

  // ---- state
  StateBlock& State() { return stateBlock_; }
  const StateBlock& State() const { return stateBlock_; }
  TKelCalculation& Calculation() { return *calculation_; }
  TKelReader& Reader() { return *reader_; }
  TScriptThread& Thread() { return *thread_; }
  TScriptRoutine& CurrentRoutine() { return *thread_->CurrentRoutine(); }
  TKelObjectManager& ObjectManager() { return *objectManager_; }
  ObjectCommandTable& ObjectCommands() { return objectCommands_; }
  TKelPath& SearchPath() { return *searchPath_; }
  TMTRandom& Random() { return *random_; }
  TKelGraphic& Graphic() { return *graphic_; }
  TKelDirectShowPlayer& DirectShowPlayer() { return *directShow_; }
  TKelFlashLib& FlashPlayer() { return *flash_; }
  TCamera& Camera() { return *camera_; }
  TKelSystemKey& SystemKeys() { return *systemKeys_; }
  TImageLib& CursorImage() { return *cursorImage_; }
  TImageLib& SystemCursorImage() { return *systemCursorImage_; }
  TImageLib& SceneSkipImage() { return *sceneSkipImage_; }
  TSound* Sound() { return sound_; }
  TInput* Input() { return input_; }
  TKelTextDialog& TextDialog() { return *textDialog_; }
  // The dialogs and the clipboard the context was given; null when none.
  ScriptDialogs* Dialogs() const;
  platform::Clipboard* Clipboard() const;
  // What the context was given at set-up; null before.
  const ScriptServices* Services() const { return services_; }
  TLabelLog* ReadTextLog() { return readTextLog_; }
  TKelStackSaveData* StackSave() { return stackSave_; }
  TKelLogData* LogData() { return logData_; }
  // Counts the new-game resets (every load goes through one).
  uint32_t ResetCount() const { return resetCount_; }
  TLabelLog* FileUseLog() { return fileUseLog_; }
  TKelScript* Parent() { return parent_; }

  // The posted system request of this frame.
  uint8_t SystemRequest = 0;
  std::string SystemRequestArg;
  std::string SystemRequestTarget;

  // Frame bookkeeping.
  uint32_t FrameCounter = 0;
  int32_t PendingTime = 0;
  int32_t LastElapsed = 0;
  int32_t ExtraTime = 0;
  int32_t FrameCountdown() const { return frameCountdown_; }
  int32_t ClickCountdown = 0;
  int32_t SkipEnded = 0;
  uint8_t LastWaitKind = 0;

  // Scene skip.
  bool SceneSkipActive = false;
  uint8_t SceneSkipLoads = 0;
  std::string SceneSkipFile;
  int32_t SceneSkipLine = 0;
  std::string SceneSkipLabel;

  // Optional hooks, each called only when assigned: the new-game reset, the save and load
  // of an outside party's state (inside the payload), the thumbnail (replaces the drawn
  // one), the thumbnail's scene draw, and the scene draw's last step.
  std::function<void()> ResetHook;
  std::function<bool(Stream&)> SaveHook;
  std::function<bool(Stream&)> LoadHook;
  std::function<std::unique_ptr<TARGB8888>(int width, int height)> ThumbnailHook;
  std::function<void(TARGB8888* frame)> ThumbnailDrawHook;
  std::function<void(TARGB8888* frame)> AfterDrawHook;
  // The "ext" object's two hooks ("s" and "i") and the request text "s" leaves for them.
  std::function<void(TKelScript& script)> ExtensionSetHook;
  std::function<void(TKelScript& script)> ExtensionInitHook;
  std::string ExtensionText;
  // What the engine gives the game thread: the engine reset to a label of a file, the
  // settings apply and the screen-mode apply.
  std::function<void(const std::string& label, const std::string& file)> EngineReset;
  std::function<void()> ApplyConfigCallback;
  std::function<void()> ApplyScreenModeCallback;
  // Empties the engine's picture, sound and data-file caches.
  std::function<void()> FlushCachesCallback;
  // The window colour that follows the graphic's background colour (0x02BBGGRR).
  std::function<void(uint32_t colour)> SetWindowColor;
  // The display's current width and height; unset before the engine gives it.
  std::function<std::pair<int, int>()> DisplaySize;
  uint32_t WindowColor = 0;

  // Set by the sys object; called every frame.
  std::string FrameEventLabel;
  // Read-text marking and file-use counting switched off.
  bool ReadMarkingOff = false;
  bool FileCountingOff = false;
  // The 64 watch texts of the file-use counter.
  std::array<std::string, 64> WatchTexts;
  // The state name waiting to be applied to the system cursor image.
  std::string PendingIndicatorState;
  // The system-cursor file waiting to be applied.
  std::string PendingSystemCursorFile;
  // The eight save-information strings.
  std::array<std::string, 8> SaveInfo;
  // The game's version text as its scripts give it (shown in the settings' environment
  // report); kept across resets and not saved with games.
  std::string VersionText;
  // The key of the current routine's local variables.
  int32_t RoutineDepth() const;

 private:
  void ObjectCommands(TKelScript& owner, uint32_t code, ScriptParams& params, std::string_view line);
  bool Suppressing();
  void RecordPosition(TScriptBlock& block);
  std::string FileArgument(std::string_view text);
  // The reader jumps; on success the routine's open blocks (and with dropRoutines every
  // subroutine level) are dropped.
  bool JumpTo(std::string_view label, std::string_view file, bool dropRoutines, LabelCache* cache = nullptr);
  // The reader's jump to label in file; a line's cache spares the look-up of a label in
  // the current file.
  bool JumpReader(std::string_view file, std::string_view label, LabelCache* cache);
  // The label cache of the line now running when params are its kept split and the
  // jump goes to a literal label in the current file; else null.
  LabelCache* LineLabelCache(const ScriptParams& params);
  // The reader back at a block's recorded label, line in label and position in line.
  bool GoBackTo(const TScriptBlock& block);
  void DropLocalsAbove(int32_t depth);
  void DeclareOrFallBack(uint8_t scope, ScriptParams& params);

  std::string name_;
  bool setUp_ = false;
  TKelScript* parent_ = nullptr;
  StateBlock stateBlock_;
  int32_t frameCountdown_ = 0;
  int32_t dropTimeCounter_ = 0;
  int selectSaveCalls_ = 0;
  uint32_t resetCount_ = 0;
  size_t lastStateBytes_ = 0;  // the size of the last saved game state
  // What "SelfFileName" holds, so that unchanged names are not written again; emptied
  // whenever the variables are declared anew.
  std::string selfFileWritten_;
  uint64_t selfFileSerial_ = 0;  // the script and label selfFileWritten_ was found for
  int32_t selfFileLabel_ = -1;
  // Whether the game or the system table declares ParamCount, ParamInt, ParamStr (a call
  // then leaves that name alone), as of the tables' generations.
  struct ParameterShadows {
    const TValue* game = nullptr;
    const TValue* system = nullptr;
    uint64_t gameGeneration = 0;
    uint64_t systemGeneration = 0;
    std::array<bool, 3> outer{};
  };
  ParameterShadows parameterShadows_;
  // The handles of the game-table variables written most (the results), by name, as of
  // the table's generation.
  struct KnownVariable {
    std::string name;
    int handle = -1;
  };
  static constexpr size_t kKnownNameMax = 15;  // kept without an allocation
  std::array<KnownVariable, 4> knownVariables_;
  const TValue* knownVariablesTable_ = nullptr;
  uint64_t knownVariablesGeneration_ = 0;
  size_t knownVariablesNext_ = 0;
  int GameVariable(TValue& table, std::string_view name);
  std::array<TReturnValue, 16> callValues_;  // a call's argument values on their way in
  // A call's caller position on its way into the new frame.
  std::string callerFile_;
  std::string callerLabel_;
  // Read marks already in the log: every line of a label is reported as it becomes
  // current, and a line not above the stored one changes nothing, so the log need not be
  // asked again. Valid while the log's generation stays.
  struct TransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, int32_t, TransparentHash, std::equal_to<>> knownMarks_;
  const TLabelLog* knownMarksLog_ = nullptr;
  uint64_t knownMarksGeneration_ = 0;
  // The highest line marked per label of the reader's current script (-1: none yet), as
  // of the log's generation.
  std::vector<int32_t> markedLines_;
  uint64_t markedSerial_ = 0;
  const TLabelLog* markedLog_ = nullptr;
  uint64_t markedGeneration_ = 0;
  // Which handler of the chain takes a line: decided once for a kept line (kChain: try
  // them in turn).
  enum class LineRoute : uint8_t { kChain, kControlFlow, kJump, kLabel, kCommand };
  static LineRoute RouteOf(uint32_t code, std::string_view name);
  static bool ReadsParamsOnly(uint32_t code, std::string_view name);
  // Command lines as split and packed, by their trimmed text.
  struct SplitLine {
    ScriptParams params;
    uint32_t code = 0;
    LineRoute route = LineRoute::kChain;
    bool readOnly = false;  // its handler only reads the parameters: no copy needed
    LabelCache label;
  };
  SplitLine* runningSplit_ = nullptr;  // the kept split of the line running now
  static constexpr size_t kMaxSplitLines = 32768;
  using SplitLines = std::unordered_map<std::string, SplitLine, TransparentHash, std::equal_to<>>;
  SplitLines splitLines_;
  // The kept split of a line with its text; null when it cannot be kept now.
  SplitLines::value_type* SplitCommandLine(std::string_view trimmed);
  // Where the line ExecNextCommand hands to ExecCommand stands in the reader's script
  // (serial 0: nowhere); taken by that ExecCommand alone.
  struct CommandPlace {
    uint64_t serial = 0;
    int32_t line = 0;
    int32_t start = 0;
  };
  CommandPlace nextPlace_;
  // The kept split of the command at each line of a parsed script, by the script's serial,
  // so that a line read again needs no look-up by its text. A script once parsed never
  // changes, so its serial, line, start and length name one text. Bounded in total;
  // emptied with the kept splits.
  struct PlaceSlot {
    SplitLines::value_type* entry = nullptr;
    int32_t start = -1;
    uint32_t size = 0;
  };
  static constexpr size_t kMaxPlaceSlots = size_t{1} << 20;
  std::unordered_map<uint64_t, std::vector<PlaceSlot>> placeSlots_;
  uint64_t placeSerial_ = 0;                    // the serial whose slots placeLines_ holds
  std::vector<PlaceSlot>* placeLines_ = nullptr;
  size_t placeSlotCount_ = 0;
  PlaceSlot* FindPlaceSlot(const CommandPlace& place) {
    if (place.serial == placeSerial_ && placeLines_ && place.line >= 0 &&
        static_cast<size_t>(place.line) < placeLines_->size())
      return &(*placeLines_)[static_cast<size_t>(place.line)];
    return FindPlaceSlotOfScript(place);
  }
  PlaceSlot* FindPlaceSlotOfScript(const CommandPlace& place);
  void ForgetSplits();
  struct RecentSplit {
    const char* place = nullptr;
    SplitLines::value_type* entry = nullptr;
  };
  std::array<RecentSplit, 256> recentSplits_{};
  bool splitLinesOldWords_ = false;
  std::vector<std::unique_ptr<ScriptParams>> paramLists_;  // nested lines keep their list in place
  size_t execDepth_ = 0;
  std::string lastMarkKey_;
  int32_t lastMarkLine_ = -1;
  bool selectSaveExists_ = false;

  // Shared, owned elsewhere.
  TSound* sound_ = nullptr;
  TInput* input_ = nullptr;
  TKelLogData* logData_ = nullptr;
  TKelStackSaveData* stackSave_ = nullptr;
  TLabelLog* readTextLog_ = nullptr;
  TLabelLog* fileUseLog_ = nullptr;
  TKelDLLCustomObject* plugins_ = nullptr;
  const ScriptServices* services_ = nullptr;

  // Owned.
  std::unique_ptr<TMTRandom> random_;
  std::unique_ptr<TScriptThread> thread_;
  std::unique_ptr<TKelReader> reader_;
  std::unique_ptr<TKelPath> searchPath_;
  std::unique_ptr<TKelDirectShowPlayer> directShow_;
  std::unique_ptr<TKelFlashLib> flash_;
  std::unique_ptr<TKelSystemKey> systemKeys_;
  std::unique_ptr<TKelGraphic> graphic_;
  std::unique_ptr<TImageLib> sceneSkipImage_;
  std::unique_ptr<TImageLib> cursorImage_;
  std::unique_ptr<TImageLib> systemCursorImage_;
  std::unique_ptr<TCamera> camera_;
  std::unique_ptr<TKelTextDialog> textDialog_;
  std::unique_ptr<TKelObjectManager> objectManager_;
  std::unique_ptr<TKelCalculation> calculation_;
  ObjectCommandTable objectCommands_;
};

}  // namespace kel
