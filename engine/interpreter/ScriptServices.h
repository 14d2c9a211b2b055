#pragma once
// What a script context is given at set-up: the engine's shared objects, and the maker
// of the objects each context owns (graphic buffer, images, camera, key bindings, movie
// players). The null maker gives the headless stand-ins.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kel {

namespace platform {
class Clipboard;
class Clock;
class Desktop;
class GameFileSystem;
class RegistryStore;
}  // namespace platform

class TSound;
class TInput;
class TKelLogData;
class TKelStackSaveData;
class TLabelLog;
class TKelGraphic;
class TImageLib;
class TImageAnimation;
class TCamera;
class TKelSystemKey;
class TKelDirectShowPlayer;
class TKelFlashLib;
class TKelTheoraMovie;
class TKelObjectDataCustom;
class TKelDLLCustomObject;
class TKelSaveData;
class ScriptDialogs;

class ScriptPartsFactory {
 public:
  virtual ~ScriptPartsFactory() = default;
  virtual std::unique_ptr<TKelGraphic> MakeGraphic(TSound* sound) = 0;
  virtual std::unique_ptr<TImageLib> MakeImage(TSound* sound) = 0;
  // The animation a display object of the scene shows; none (the null maker's): the
  // object shows nothing.
  virtual std::unique_ptr<TImageAnimation> MakeAnimation(TSound* sound);
  virtual std::unique_ptr<TCamera> MakeCamera() = 0;
  virtual std::unique_ptr<TKelSystemKey> MakeSystemKey(TInput& input) = 0;
  virtual std::unique_ptr<TKelDirectShowPlayer> MakeDirectShowPlayer(TSound* sound) = 0;
  virtual std::unique_ptr<TKelFlashLib> MakeFlashPlayer() = 0;
  // The movie of a "theora" object; owner is the script context that makes it.
  virtual std::unique_ptr<TKelTheoraMovie> MakeTheoraMovie(TSound* sound, const void* owner) = 0;
};

// Makes the null stand-ins of every part.
class NullPartsFactory : public ScriptPartsFactory {
 public:
  std::unique_ptr<TKelGraphic> MakeGraphic(TSound* sound) override;
  std::unique_ptr<TImageLib> MakeImage(TSound* sound) override;
  std::unique_ptr<TCamera> MakeCamera() override;
  std::unique_ptr<TKelSystemKey> MakeSystemKey(TInput& input) override;
  std::unique_ptr<TKelDirectShowPlayer> MakeDirectShowPlayer(TSound* sound) override;
  std::unique_ptr<TKelFlashLib> MakeFlashPlayer() override;
  std::unique_ptr<TKelTheoraMovie> MakeTheoraMovie(TSound* sound, const void* owner) override;
};

struct ScriptServices {
  platform::GameFileSystem* files = nullptr;  // the game folder; saves go under "SaveData\"
  platform::Clock* clock = nullptr;           // seeds the random generator
  std::optional<uint32_t> randomSeed;         // fixed seed for repeatable runs
  TSound* sound = nullptr;
  TInput* input = nullptr;
  TKelLogData* logData = nullptr;
  TKelStackSaveData* stackSave = nullptr;
  TLabelLog* fileUseLog = nullptr;
  TLabelLog* readTextLog = nullptr;
  TKelDLLCustomObject* plugins = nullptr;  // the plug-in object classes, may be null
  ScriptPartsFactory* parts = nullptr;
  // The data-file lookup: the resolved name (empty when absent), and the whole file.
  std::function<std::string(std::string_view name)> resolveDataName;
  std::function<bool(std::string_view name, std::string& bytes)> openDataFile;
  // Shows the one-button box with the message-table text of the key.
  std::function<void(const char* messageKey)> showMessage;
  // Makes a save file for the game's code key; unset, nothing can be saved or loaded.
  std::function<std::unique_ptr<TKelSaveData>(uint32_t key)> makeSaveData;
  // The dialogs scripts open and the desktop's clipboard; null: none.
  ScriptDialogs* dialogs = nullptr;
  platform::Clipboard* clipboard = nullptr;
  // The registry and the desktop session of the "reg" and "misc" objects; null: none.
  platform::RegistryStore* registry = nullptr;
  platform::Desktop* desktop = nullptr;
  // The system-information library's answer to a key; unset: every answer is empty.
  std::function<std::string(std::string_view key)> querySystemInfo;
  // Whether archive slot n is mounted; unset: none is.
  std::function<bool(int slot)> packSlotMounted;
};

}  // namespace kel
