/*
 * Builds the command test rig and its table checker. Parts extends the null parts factory: display
 * objects get a FakeAnimation and read through the harness's data-file services, Theora movies
 * read the data files, and the DirectShow and Flash players look in the rig's movie folder. The
 * constructor installs Parts and every object command set, writes a start-up script that declares
 * the objects and then parks on a long wait, and runs one step. Exec, Object, Display and
 * Animation then act on that parked context. Parts holds references to the rig and its harness, so
 * it lives only as long as the rig that owns it.
 */
#include "tests/commands/CommandRig.h"

#include <gtest/gtest.h>

#include "animation/KelTheoraMovie.h"
#include "animation/MoviePlayers.h"
#include "commands/ObjectCommandSets.h"
#include "graphics/KelGraphic.h"
#include "engine/interpreter/KelScript.h"
#include "scene/ImageLib.h"
#include "scene/KelObjectManager.h"
#include "scene/ScriptObject.h"

namespace kel::test {

// The null parts, but display objects over a recording animation and the rig's files.
class CommandRig::Parts : public NullPartsFactory {
 public:
  // The references point into the rig, which owns this object through parts_, so they stay valid
  // for the rig's whole life.
  Parts(CommandRig& rig, GraphicMaker makeGraphic) : h_(rig.h), rig_(rig), makeGraphic_(std::move(makeGraphic)) {}
  std::unique_ptr<TKelGraphic> MakeGraphic(TSound* sound) override {
    // With no maker given, the null factory's graphic is used.
    return makeGraphic_ ? makeGraphic_(sound) : NullPartsFactory::MakeGraphic(sound);
  }
  std::unique_ptr<TKelTheoraMovie> MakeTheoraMovie(TSound* sound, const void* owner) override {
    MovieFiles files;
    // A missing openDataFile service or a failed open gives nullptr; otherwise the whole file is
    // read into a memory stream.
    files.openData = [this](std::string_view name) -> std::unique_ptr<Stream> {
      std::string bytes;
      if (!h_.services.openDataFile || !h_.services.openDataFile(name, bytes)) return nullptr;
      return std::make_unique<MemoryStream>(std::move(bytes));
    };
    // The movie is given the harness clock, the same one Parts passes to the DirectShow player.
    return std::make_unique<TKelTheoraMovie>(sound, owner, &h_.clock, std::move(files));
  }
  std::unique_ptr<TKelDirectShowPlayer> MakeDirectShowPlayer(TSound* sound) override {
    TKelDirectShowPlayer::Environment env;
    // Both movie players find files in movieFolder through Find, not in the data files.
    env.findMovie = [this](std::string_view name) { return Find(name); };
    env.sound = sound;
    env.clock = &h_.clock;
    return std::make_unique<TKelDirectShowPlayer>(std::move(env));
  }
  std::unique_ptr<TKelFlashLib> MakeFlashPlayer() override {
    TKelFlashLib::Environment env;
    env.findMovie = [this](std::string_view name) { return Find(name); };
    return std::make_unique<TKelFlashLib>(std::move(env));
  }
  std::unique_ptr<TImageLib> MakeImage(TSound* sound) override {
    ImageFiles files;
    files.resolve = h_.services.resolveDataName;
    files.read = h_.services.openDataFile;
    // Every image object gets a FakeAnimation, which Animation() later recovers with dynamic_cast.
    return std::make_unique<TImageLib>(sound, std::make_unique<FakeAnimation>(), std::move(files));
  }
  std::unique_ptr<TImageAnimation> MakeAnimation(TSound*) override { return std::make_unique<FakeAnimation>(); }

  std::optional<std::filesystem::path> Find(std::string_view name) const {
    // An unset folder or an empty name finds nothing, so by default no "show" or "flash" movie is
    // found.
    if (rig_.movieFolder.empty() || name.empty()) return std::nullopt;
    std::filesystem::path p = rig_.movieFolder / std::string(name);
    // Only an existing regular file counts; a missing name or a directory gives nullopt.
    if (!std::filesystem::is_regular_file(p)) return std::nullopt;
    return p;
  }

 private:
  ScriptHarness& h_;
  CommandRig& rig_;
  GraphicMaker makeGraphic_;
};

CommandRig::CommandRig(std::vector<std::pair<std::string, std::string>> objects,
                       std::vector<std::pair<std::string, std::string>> files, TSound* sound,
                       GraphicMaker makeGraphic)
    : parts_(std::make_unique<Parts>(*this, std::move(makeGraphic))) {
  // Installed before Start, so the objects declared in the start-up script are built by these
  // parts.
  h.services.parts = parts_.get();
  // A null sound keeps the harness's own sound.
  if (sound) h.services.sound = sound;
  // Without this every object code would be reported as an unknown command.
  InstallObjectCommands(h.Script().ObjectCommands());
  for (const auto& [name, bytes] : files) h.AddScript(name, bytes);
  std::string script = "@@top\n";
  // Example: {"cfg", "c"} adds the line "\gvar,cfg,c".
  for (const auto& [type, variable] : objects) script += "\\gvar," + type + "," + variable + "\n";
  // The script then parks on this wait, so later Exec calls run in an otherwise idle context.
  script += "\\wait,999999\n";
  h.AddScript("StartUp.s", script);
  EXPECT_TRUE(h.Start());
  // One step runs the declarations; an unknown keyword shows up as the failed expectation below.
  h.Run(1);
  EXPECT_EQ(h.FirstError(), "");
}

CommandRig::~CommandRig() = default;

void CommandRig::Exec(std::string_view variable, std::string_view lines) {
  // Example: Exec("o", "qqqq") runs "\scp,o\qqqq".
  h.Script().ExecCommandText("\\scp," + std::string(variable) + "\\" + std::string(lines));
}

TKelObjectDataCustom* CommandRig::Object(std::string_view variable) {
  // The variable's string value is the object's name, and that name is looked up in the object
  // manager.
  return h.Script().ObjectManager().FindObject(h.Str(variable));
}

TImageLib* CommandRig::Display(std::string_view variable) {
  TKelObjectDataCustom* o = Object(variable);
  return o ? o->Display() : nullptr;
}

FakeAnimation* CommandRig::Animation(std::string_view variable) {
  TImageLib* d = Display(variable);
  // Gives nullptr when there is no display object or when its animation is not a FakeAnimation.
  return d ? dynamic_cast<FakeAnimation*>(d->Animation()) : nullptr;
}

void CheckRows(const std::function<std::unique_ptr<CommandRig>()>& make, std::string_view variable,
               std::span<const CommandRow> rows) {
  for (const CommandRow& row : rows) {
    // A fresh rig per row keeps each row's results and errors separate from every other row.
    std::unique_ptr<CommandRig> r = make();
    r->Exec(variable, row.lines);
    const std::string error = r->h.FirstError();
    // A non-empty error must be a prefix of the first error, so "\fn2:" matches any text logged by
    // that command; an empty error requires no error at all.
    if (*row.error) EXPECT_TRUE(error.starts_with(row.error)) << row.lines << " -> " << error;
    else EXPECT_EQ(error, "") << row.lines;
    // Only as many indices as the row lists are compared; results beyond them are not checked.
    for (size_t i = 0; i < row.ints.size(); ++i)
      EXPECT_EQ(r->h.Int("ResultInt[" + std::to_string(i) + "]"), row.ints[i]) << row.lines << " int " << i;
    for (size_t i = 0; i < row.strs.size(); ++i)
      EXPECT_EQ(r->h.Str("ResultStr[" + std::to_string(i) + "]"), row.strs[i]) << row.lines << " str " << i;
  }
}

}  // namespace kel::test
