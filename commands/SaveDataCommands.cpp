/*
 * Three dispatchers give scripts save files, in-memory snapshots and the system-data file. All of
 * them act on the root script, so a nested script reaches the same game state. The file and
 * snapshot sets share their codes: each reads a save through a TKelSaveData from MakeSaveData,
 * either from a file under "SaveData\" or from the bytes the snapshot stack keeps by name, and
 * both answer success as 1 or 0 in ResultInt[0]. The system-data set acts only on names that
 * IsSaveFileName allows.
 */
#include "commands/SaveDataCommands.h"

#include <string>

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/KelSaveData.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"
#include "platform/GameFileSystem.h"

namespace kel {

namespace {

using namespace save_messages;

constexpr std::string_view kSystemDataName = "SystemData.dat";

// Joins a bare name to the save folder, so "a.dat" becomes "SaveData\a.dat".
std::string SavePath(std::string_view name) { return "SaveData\\" + std::string(name); }

void Answer(TKelScript& script, bool result) {
  script.ClearResults();
  script.SetVarInt("ResultInt", 0, result ? 1 : 0);
}

// The header of a save file ("" for a missing or damaged one): null when it cannot be read.
std::unique_ptr<TKelSaveData> ReadSaveFile(TKelScript& game, std::string_view name, bool whole) {
  std::unique_ptr<TKelSaveData> save = game.MakeSaveData();
  platform::GameFileSystem* files = game.Files();
  // Any missing piece yields null; the second and third LoadFromFile arguments both take whole.
  if (!save || !files || !game.SaveFileExists(name) || !save->LoadFromFile(*files, SavePath(name), whole, whole))
    return nullptr;
  return save;
}

std::unique_ptr<TKelSaveData> ReadSnapshot(TKelScript& game, std::string_view name, bool whole) {
  TKelStackSaveData* snapshots = game.StackSave();
  // A null stack or null data from the lookup makes the read fail.
  const std::string* data = snapshots ? snapshots->Data(snapshots->IndexOf(name)) : nullptr;
  std::unique_ptr<TKelSaveData> save = game.MakeSaveData();
  if (!data || !save) return nullptr;
  MemoryStream in(*data);
  // Ownership passes to the caller only when the stream parses.
  return save->LoadFromStream(in, whole, whole) ? std::move(save) : nullptr;
}

// "gd": the six parts of the save's date, then its texts.
void AnswerDate(TKelScript& script, const TKelSaveData* save, int texts) {
  script.ClearResults();
  // The results were already cleared, so a save that could not be read answers nothing at all.
  if (!save) return;
  const SaveDateTime t = DecodeSaveTime(save->SaveTime());
  const int32_t parts[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
  for (int i = 0; i < 6; ++i) script.SetVarInt("ResultInt", i, parts[i]);
  // The file set asks for 4 texts, the snapshot set for 1.
  for (int i = 0; i < texts; ++i) script.SetVarStr("ResultStr", i, save->InfoText(i));
}

}  // namespace

bool SaveDataObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  TKelScript& game = script.GetRootScript();
  switch (code) {
    case Cmd("l"): {
      const std::string name = f.Text(1);
      const bool loaded = game.LoadGame(name);
      Answer(script, loaded);
      return true;
    }
    case Cmd("s"): {
      const std::string name = f.Text(1);
      Answer(script, game.SaveGame(name, true));
      return true;
    }
    case Cmd("g"):
    case Cmd("?g"):
      // Only the header is read, so this answers whether the save exists and parses, without
      // loading its payload.
      Answer(script, ReadSaveFile(game, f.Text(1), false) != nullptr);
      return true;
    case Cmd("c"): {
      const std::string name = f.Text(1);
      // Parameters 2..5 are texts 0..3, 6..8 texts 4..6. The whole save is read, so it is
      // written again with its thumbnail, payload, date and flags.
      std::unique_ptr<TKelSaveData> save = ReadSaveFile(game, name, true);
      bool written = false;
      if (save) {
        for (int i = 0; i < TKelSaveData::kInfoTexts; ++i) save->SetInfoText(i, f.Text(static_cast<size_t>(i) + 2));
        // Files() cannot be null here, because ReadSaveFile returns null without it; the save is
        // written with its own cipher and compression settings.
        written = save->SaveToFile(*game.Files(), SavePath(name), save->Enciphered(), save->Compressed());
      }
      Answer(script, written);
      return true;
    }
    case Cmd("d"): Answer(script, game.DeleteSaveFile(f.Text(1))); return true;
    case Cmd("cp"): {
      const std::string source = f.Text(1), destination = f.Text(2);
      // Empty names are refused before CopySaveFile, with a logged error and a 0 answer.
      if (source.empty() || destination.empty()) {
        LogError(kCopyNamesMissing);
        Answer(script, false);
        return true;
      }
      Answer(script, game.CopySaveFile(source, destination));
      return true;
    }
    case Cmd("gd"):
    case Cmd("?gd"): {
      const std::unique_ptr<TKelSaveData> save = ReadSaveFile(game, f.Text(1), false);
      AnswerDate(script, save.get(), 4);
      return true;
    }
    // The file and snapshot sets share their codes; only the snapshots have a stack to empty.
    case Cmd("i"): return true;
    default: return false;
  }
}

bool SnapshotObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  TKelScript& game = script.GetRootScript();
  TKelStackSaveData* snapshots = game.StackSave();
  switch (code) {
    case Cmd("l"): {
      const std::string name = f.Text(1);
      const std::string* data = snapshots ? snapshots->Data(snapshots->IndexOf(name)) : nullptr;
      bool loaded = false;
      if (data) {
        MemoryStream in(*data);  // a copy: the load may replace the snapshots
        // An empty name together with a stream makes LoadGame read the snapshot bytes instead of a
        // file.
        loaded = game.LoadGame("", &in);
      }
      Answer(script, loaded);
      return true;
    }
    case Cmd("s"): {
      const std::string name = f.Text(1);
      MemoryStream out;
      // The game is saved to memory with an empty file name; the stack stores the bytes under the
      // name only if that save succeeded.
      Answer(script, snapshots && game.SaveGame("", true, &out) && snapshots->Put(name, out.TakeBytes()));
      return true;
    }
    case Cmd("g"):
    case Cmd("?g"):
      Answer(script, ReadSnapshot(game, f.Text(1), false) != nullptr);
      return true;
    case Cmd("c"): {
      const std::string name = f.Text(1);
      std::unique_ptr<TKelSaveData> save = ReadSnapshot(game, name, true);
      bool written = false;
      if (save) {
        // Only text 0 changes for a snapshot; snapshots is non-null here, since ReadSnapshot found
        // the data through it.
        save->SetInfoText(0, f.Text(2));
        MemoryStream out;
        written = save->SaveToStream(out, save->Enciphered(), save->Compressed()) && snapshots->Put(name, out.TakeBytes());
      }
      Answer(script, written);
      return true;
    }
    case Cmd("d"): Answer(script, snapshots && snapshots->DeleteByName(f.Text(1))); return true;
    case Cmd("cp"): {
      const std::string source = f.Text(1), destination = f.Text(2);
      const std::string* data = snapshots ? snapshots->Data(snapshots->IndexOf(source)) : nullptr;
      // The bytes are copied, so the source and destination are stored independently.
      Answer(script, data && snapshots->Put(destination, std::string(*data)));
      return true;
    }
    case Cmd("gd"):
    case Cmd("?gd"): {
      const std::unique_ptr<TKelSaveData> save = ReadSnapshot(game, f.Text(1), false);
      AnswerDate(script, save.get(), 1);
      return true;
    }
    case Cmd("i"):
      if (snapshots) snapshots->Clear();
      return true;
    default: return false;
  }
}

bool SystemDataObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  TKelScript& game = script.GetRootScript();
  // The file: the parameter, "SystemData.dat" when it is empty; only names inside "SaveData\".
  auto fileName = [&] {
    // An absent parameter and one that evaluates to empty text both fall back to the default name.
    const std::string name = f.Empty(1) ? std::string(kSystemDataName) : f.Text(1);
    return name.empty() ? std::string(kSystemDataName) : name;
  };
  switch (code) {
    case Cmd("l"): {
      const std::string name = fileName();
      // A rejected name does nothing and answers nothing; "l" and "s" write no result.
      if (TKelScript::IsSaveFileName(name)) game.ReadSystemData(name);
      return true;
    }
    case Cmd("s"): {
      const std::string name = fileName();
      if (TKelScript::IsSaveFileName(name)) game.WriteSystemData(name);
      return true;
    }
    // Clears the system variable table in memory only; the file is left untouched.
    case Cmd("i"): game.Calculation().GetSystemVarTable().Clear(); return true;
    case Cmd("d"): {
      // Unlike "l", "s" and "g", this takes the parameter as given, without the default name.
      const std::string name = f.Text(1);
      platform::GameFileSystem* files = game.Files();
      // Only files of the save folder: a name that leaves it deletes nothing.
      const bool deleted = files && TKelScript::IsSaveFileName(name) && files->IsFile(SavePath(name)) &&
                           files->Remove(SavePath(name));
      Answer(script, deleted);
      return true;
    }
    case Cmd("g"):
    case Cmd("?g"): {
      const std::string name = fileName();
      platform::GameFileSystem* files = game.Files();
      Answer(script, files && TKelScript::IsSaveFileName(name) && files->IsFile(SavePath(name)));
      return true;
    }
    default: return false;
  }
}

}  // namespace kel
