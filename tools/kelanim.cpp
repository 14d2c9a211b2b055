// kelanim: writes ".b" animation files from a JSON description, and prints what the
// player's own reader makes of one.
//
//   kelanim build DESC.json OUT.b
//   kelanim dump FILE.b
//
// Texts in the JSON are UTF-8; inside the file they are CP932. Embedded files are named by
// "file", relative to the description's folder. Exit codes: 0 success, 1 failure, 2 usage.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "animation/ABMPFile.h"
#include "animation/MotionDataManager.h"
#include "foundation/ErrorLog.h"
#include "platform/Cp932.h"
#include "tools/AnimationWriter.h"
#include "tools/JsonValue.h"
#include "tools/ToolOutput.h"

namespace kel {
namespace {

// Printed to stdout for --help or -h (exit 0), and to stderr when the arguments match no command
// (exit 2).
const char* kUsage =
    "usage: kelanim build DESC.json OUT.b\n"
    "       kelanim dump FILE.b\n"
    "\n"
    "build writes the animation DESC.json describes; dump prints a \".b\" file as the player reads\n"
    "it, in the same JSON shape. Texts are UTF-8 (CP932 inside the file); a key the format does\n"
    "not use is an error that names it.\n"
    "\n"
    "DESC.json, formats abmp10, abmp11, abmp12 (the default):\n"
    "  {\"format\", \"dataName\", \"width\", \"height\", \"length\" (time units), \"loopStart\",\n"
    "   \"timeStep\", \"comment\", \"dataVersion\" (10..13), \"subVersion\",\n"
    "   \"motions\": [{\"name\", \"layers\": [{\"name\", \"version\" (10..17), \"visible\",\n"
    "                 \"groupMode\" (0 plain, 1 opens a group, 2 closes it), \"keys\": [KEY...]}]}],\n"
    "   \"images\": [{\"name\", \"fileName\", \"kind\", \"version\" (10..13), \"origin\": [x, y, z],\n"
    "               \"file\" (read from beside DESC.json)}],\n"
    "   \"sounds\": [{\"name\", \"fileName\", \"kind\" (0 .wav, 1 .ogg), \"version\" (10, 11), \"file\"}]}\n"
    "  image kinds: 0 .bmp, 1 .jpg, 2 or 3 .png, 4 .m movie, 5 .argb, 6 .b nested animation,\n"
    "               7 .ogv movie, 8 .mdl model\n"
    "  KEY: {\"time\", \"kind\", \"blend\", \"imageA\", \"imageB\" (image indices), \"playA\", \"playB\",\n"
    "        \"posX\", \"posY\", \"sizeX\", \"sizeY\", \"priority\", \"rotX\", \"rotY\", \"rotZ\",\n"
    "        \"mulColor\", \"addColor\" (numbers or \"0xRRGGBB\"), \"opacity\" (0..255), \"rectA\",\n"
    "        \"rectB\" ([x, y, w, h]), \"event\" (1 jumps to \"eventArgs\"[0]), \"eventArgs\",\n"
    "        \"controllers\": [{\"wave\", \"target\", \"curve\", \"strength\", \"p\": [..4]}], and the\n"
    "        rest of the key's fields by the same names: rectCurve, rectStrength, imageAnchorCode,\n"
    "        placeCurve, placeStrength, placeAnchorCode, colorCurve, effectValue, effectMode,\n"
    "        colorStrength, playCurve, playStrength, indexCurve, indexStrength, depthScale, depth,\n"
    "        filter, subdivision, rotationOrder, depthMode, compositorByte, scaleZ, imageSnap,\n"
    "        placeSnap, oldEventArgs, anchors, links}\n"
    "  key kinds: 0 nothing, 1 colour rectangle of the size pair, 2 picture A at its rectangle's\n"
    "             size, 3 picture A stretched to the size pair, 4 picture A placed with scales and\n"
    "             turns, 5 redraw the whole frame, 6 hit area, 7 nested animation, 8 hit area of\n"
    "             picture A, 9 10 11 pictures A and B blended by effect 1, 2, 3, 12 overlay level,\n"
    "             13 picture A into the overlay, 14 rectangle into the overlay, 15 17 markers,\n"
    "             16 quad record, 18 the image entry's 3-D model\n"
    "DESC.json, format ABMP7 (the oldest):\n"
    "  {\"format\": \"ABMP7\", \"imageKind\", \"image\" (file), \"sounds\": [{\"name\", \"file\"}],\n"
    "   \"motions\": [{\"name\", \"layers\": [{\"name\", \"keys\": [{\"time\", \"rect\", \"position\",\n"
    "   \"priority\", \"color\", \"type\", \"rectCurve\", \"placeCurve\", \"colorCurve\", \"event\",\n"
    "   \"eventArg\"}] (at most 32 keys)}]}]}\n";

// Returns 1 so callers can write `return Fail(...)` and give the failure exit code in one step.
int Fail(const std::string& message) {
  std::fprintf(stderr, "kelanim: %s\n", message.c_str());
  return 1;
}

// Reads the whole file in binary. A missing or unreadable file throws runtime_error, which Main
// turns into a message and exit code 1.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- the key fields, by their JSON names ----

struct ScalarField {
  // The JSON key name. KeyFromJson looks it up, and KeyToJson writes it under the same spelling,
  // so dump output uses the names build accepts.
  const char* name;
  // The range of the member's own type, filled in by KEL_SCALAR and passed to JsonValue::Int as
  // the allowed range of the input value.
  int64_t low, high;
  // Widens the member to int64_t so one printing path serves members of every integer type.
  std::function<int64_t(const TABMPKey&)> get;
  // Narrows the already range-checked value back to the member's type with a static_cast.
  std::function<void(TABMPKey&, int64_t)> set;
};

// Like ScalarField, for a key member that holds several values, each read and written by index;
// KeyFromJson and KeyToJson use at most four of them.
struct ArrayField {
  const char* name;
  int64_t low, high;
  std::function<int64_t(const TABMPKey&, size_t)> get;
  std::function<void(TABMPKey&, size_t, int64_t)> set;
};

// Builds a ScalarField from a TABMPKey member; decltype gives the member's type, so both range and
// casts follow it. For example, a uint8_t member gets the range 0..255.
#define KEL_SCALAR(json, member)                                                                   \
  ScalarField {                                                                                    \
    json, std::numeric_limits<decltype(TABMPKey::member)>::min(),                                  \
        std::numeric_limits<decltype(TABMPKey::member)>::max(),                                    \
        [](const TABMPKey& k) { return static_cast<int64_t>(k.member); },                          \
        [](TABMPKey& k, int64_t v) { k.member = static_cast<decltype(TABMPKey::member)>(v); }      \
  }
// Uses the member type's value_type, so the member must be a container class such as std::array
// rather than a plain C array.
#define KEL_ARRAY(json, member)                                                                    \
  ArrayField {                                                                                     \
    json, std::numeric_limits<decltype(TABMPKey::member)::value_type>::min(),                      \
        std::numeric_limits<decltype(TABMPKey::member)::value_type>::max(),                        \
        [](const TABMPKey& k, size_t i) { return static_cast<int64_t>(k.member[i]); },             \
        [](TABMPKey& k, size_t i, int64_t v) {                                                     \
          k.member[i] = static_cast<decltype(TABMPKey::member)::value_type>(v);                    \
        }                                                                                          \
  }

// Built once, on the first call, as a function-local static. The order here is the order KeyToJson
// prints the fields in; KeyFromJson does not depend on it.
const std::vector<ScalarField>& Scalars() {
  static const std::vector<ScalarField> fields = {
      KEL_SCALAR("time", Time),
      KEL_SCALAR("kind", Kind),
      KEL_SCALAR("blend", Blend),
      KEL_SCALAR("imageA", ImageA),
      KEL_SCALAR("imageB", ImageB),
      KEL_SCALAR("playA", PlayA),
      KEL_SCALAR("playB", PlayB),
      KEL_SCALAR("posX", PosX),
      KEL_SCALAR("posY", PosY),
      KEL_SCALAR("sizeX", SizeX),
      KEL_SCALAR("sizeY", SizeY),
      KEL_SCALAR("priority", Priority),
      KEL_SCALAR("rotZ", RotZ),
      KEL_SCALAR("addColor", AddColor),
      KEL_SCALAR("mulColor", MulColor),
      KEL_SCALAR("opacity", Opacity),
      KEL_SCALAR("rectCurve", RectCurve),
      KEL_SCALAR("rectStrength", RectStrength),
      KEL_SCALAR("imageAnchorCode", ImageAnchorCode),
      KEL_SCALAR("placeCurve", PlaceCurve),
      KEL_SCALAR("placeStrength", PlaceStrength),
      KEL_SCALAR("placeAnchorCode", PlaceAnchorCode),
      KEL_SCALAR("colorCurve", ColorCurve),
      KEL_SCALAR("event", Event),
      KEL_SCALAR("effectValue", EffectValue),
      KEL_SCALAR("effectMode", EffectMode),
      KEL_SCALAR("colorStrength", ColorStrength),
      KEL_SCALAR("playCurve", PlayCurve),
      KEL_SCALAR("playStrength", PlayStrength),
      KEL_SCALAR("indexCurve", IndexCurve),
      KEL_SCALAR("indexStrength", IndexStrength),
      KEL_SCALAR("rotX", RotX),
      KEL_SCALAR("rotY", RotY),
      KEL_SCALAR("depthScale", DepthScale),
      KEL_SCALAR("depth", Depth),
      KEL_SCALAR("filter", Filter),
      KEL_SCALAR("subdivision", Subdivision),
      KEL_SCALAR("rotationOrder", RotationOrder),
      KEL_SCALAR("depthMode", DepthMode),
      KEL_SCALAR("compositorByte", CompositorByte),
      KEL_SCALAR("scaleZ", ScaleZ),
      KEL_SCALAR("imageSnap", ImageSnap),
      KEL_SCALAR("placeSnap", PlaceSnap),
  };
  return fields;
}

// The array-valued key fields, built once like Scalars().
const std::vector<ArrayField>& Arrays() {
  static const std::vector<ArrayField> fields = {
      KEL_ARRAY("rectA", RectA),   KEL_ARRAY("rectB", RectB),         KEL_ARRAY("oldEventArgs", OldEventArgs),
      KEL_ARRAY("anchors", Anchors), KEL_ARRAY("eventArgs", EventArgs), KEL_ARRAY("links", Links),
  };
  return fields;
}

// Starts from a default TABMPKey and overwrites only what the JSON gives.
TABMPKey KeyFromJson(const JsonValue& j) {
  TABMPKey k;
  for (const ScalarField& f : Scalars()) {
    // Only names present are set, so an absent field keeps TABMPKey's own default value.
    if (j.Has(f.name)) f.set(k, j.Int(f.name, 0, f.low, f.high));
  }
  for (const ArrayField& f : Arrays()) {
    const auto& items = j[f.name].Items();
    // Rejected before the loop, so the index passed to set never exceeds 3.
    if (items.size() > 4) throw JsonError(std::string("more than 4 values in \"") + f.name + "\"");
    for (size_t i = 0; i < items.size(); ++i) f.set(k, i, items[i].Integer(f.low, f.high));
  }
  // A listed controller is filled field by field. A missing wave, target or curve becomes 0 and a
  // missing strength becomes 100; controllers beyond the list keep their defaults.
  const auto& controllers = j["controllers"].Items();
  if (controllers.size() > 4) throw JsonError("more than 4 controllers");
  for (size_t i = 0; i < controllers.size(); ++i) {
    const JsonValue& c = controllers[i];
    TABMPController& ctl = k.Controllers[i];
    ctl.Wave = static_cast<uint8_t>(c.Int("wave", 0, 0, 255));
    ctl.Target = static_cast<uint8_t>(c.Int("target", 0, 0, 255));
    ctl.Curve = static_cast<uint8_t>(c.Int("curve", 0, 0, 255));
    ctl.Strength = static_cast<uint8_t>(c.Int("strength", 100, 0, 255));
    const auto& p = c["p"].Items();
    if (p.size() > 4) throw JsonError("more than 4 controller parameters");
    // Each parameter must fit int16_t; P has four slots, so the size check above comes first.
    for (size_t n = 0; n < p.size(); ++n) ctl.P[n] = static_cast<int16_t>(p[n].Integer(-32768, 32767));
  }
  return k;
}

// Prints every field, including those still at their default. It prints all four values of each
// array and all four controllers, so dumps of different keys have the same shape.
std::string KeyToJson(const TABMPKey& k) {
  std::string out = "{";
  bool first = true;
  // Puts ", " before every field except the first.
  auto sep = [&] {
    if (!first) out += ", ";
    first = false;
  };
  for (const ScalarField& f : Scalars()) {
    sep();
    out += std::string("\"") + f.name + "\": " + std::to_string(f.get(k));
  }
  for (const ArrayField& f : Arrays()) {
    sep();
    out += std::string("\"") + f.name + "\": [";
    for (size_t i = 0; i < 4; ++i) out += (i ? ", " : "") + std::to_string(f.get(k, i));
    out += "]";
  }
  sep();
  out += "\"controllers\": [";
  for (size_t i = 0; i < 4; ++i) {
    const TABMPController& c = k.Controllers[i];
    // to_string promotes the uint8_t fields to int, so they print as digits rather than
    // characters.
    out += (i ? ", " : "") + std::string("{\"wave\": ") + std::to_string(c.Wave) +
           ", \"target\": " + std::to_string(c.Target) + ", \"curve\": " + std::to_string(c.Curve) +
           ", \"strength\": " + std::to_string(c.Strength) + ", \"p\": [" + std::to_string(c.P[0]) + ", " +
           std::to_string(c.P[1]) + ", " + std::to_string(c.P[2]) + ", " + std::to_string(c.P[3]) + "]}";
  }
  return out + "]}";
}

// Reads a UTF-8 text member and converts it to the CP932 stored inside the file.
std::string Text(const JsonValue& j, std::string_view name) { return platform::Utf8ToCp932(j.Str(name)); }
// The reverse of Text, for dump: CP932 from the file becomes a quoted UTF-8 JSON string.
std::string Utf8(std::string_view cp932) { return JsonQuote(platform::Cp932ToUtf8(cp932)); }

// ---- build ----

std::string BuildNew(const JsonValue& desc, int32_t fileVersion, const std::filesystem::path& base) {
  // Fills a TABMPData10 tree of motions, layers and keys from the description. It then gathers the
  // image and sound tables with their embedded file bytes, and hands both to WriteAnimationFile
  // with fileVersion 10, 11 or 12 from Build.
  TABMPData10 data;
  data.DataName = platform::Utf8ToCp932(desc.Str("dataName", "NoName"));
  data.Width = static_cast<uint32_t>(desc.Int("width", 0, 0, 0xFFFFFFFF));
  data.Height = static_cast<uint32_t>(desc.Int("height", 0, 0, 0xFFFFFFFF));
  data.Length = static_cast<uint32_t>(desc.Int("length", 0, 0, 0xFFFFFFFF));
  data.LoopStart = static_cast<uint32_t>(desc.Int("loopStart", 0, 0, 0xFFFFFFFF));
  data.TimeStep = static_cast<uint32_t>(desc.Int("timeStep", 1, 0, 0xFFFFFFFF));
  data.Comment = Text(desc, "comment");
  const auto& motions = desc["motions"].Items();
  // Motions, layers and keys are each capped at 255, checked before any of that list is built.
  if (motions.size() > 255) throw JsonError("more than 255 motions");
  // Emptied first so the file holds exactly the listed motions, whatever a default TABMPData10
  // starts with; Layers and Keys are cleared below for the same reason.
  data.Motions.clear();
  for (const JsonValue& m : motions) {
    auto motion = std::make_unique<TABMPMotion10>(&data);
    motion->MotionName = platform::Utf8ToCp932(m.Str("name", "NoName"));
    motion->Layers.clear();
    const auto& layers = m["layers"].Items();
    if (layers.size() > 255) throw JsonError("more than 255 layers");
    for (const JsonValue& l : layers) {
      auto layer = std::make_unique<TABMPLayer10>(motion.get());
      layer->LayerName = platform::Utf8ToCp932(l.Str("name", "NoName"));
      // Layer versions run 10..17 and default to 17, the newest; the data and image versions
      // default to 13 and sounds to 11.
      layer->Version = static_cast<int32_t>(l.Int("version", 17, 10, 17));
      layer->Visible = static_cast<uint8_t>(l.Int("visible", 1, 0, 255));
      layer->GroupMode = static_cast<uint8_t>(l.Int("groupMode", 0, 0, 255));
      layer->Keys.clear();
      const auto& keys = l["keys"].Items();
      if (keys.size() > 255) throw JsonError("more than 255 keys");
      for (const JsonValue& k : keys) layer->Keys.push_back(KeyFromJson(k));
      motion->Layers.push_back(std::move(layer));
    }
    data.Motions.push_back(std::move(motion));
  }

  AnimationFileDesc file;
  file.FileVersion = fileVersion;
  file.DataVersion = static_cast<int32_t>(desc.Int("dataVersion", 13, 10, 13));
  file.SubVersion = static_cast<uint32_t>(desc.Int("subVersion", 1, 0, 0xFFFFFFFF));
  for (const JsonValue& i : desc["images"].Items()) {
    AnimationImageDesc img;
    img.Version = static_cast<int32_t>(i.Int("version", 13, 10, 13));
    img.Name = Text(i, "name");
    img.FileName = Text(i, "fileName");
    img.Kind = static_cast<uint8_t>(i.Int("kind", 2, 0, 255));
    const auto& origin = i["origin"].Items();
    if (origin.size() > 3) throw JsonError("more than 3 origin values");
    // Pointers let one loop fill x, y and z in order; fewer than three values leave the rest
    // unchanged.
    int32_t* o[3] = {&img.OriginX, &img.OriginY, &img.OriginZ};
    for (size_t n = 0; n < origin.size(); ++n) *o[n] = static_cast<int32_t>(origin[n].Integer(INT32_MIN, INT32_MAX));
    // The path is taken relative to the description's folder. Without "file", Data stays empty.
    if (i.Has("file")) img.Data = ReadFile(base / i.Str("file"));
    file.Images.push_back(std::move(img));
  }
  for (const JsonValue& s : desc["sounds"].Items()) {
    AnimationSoundDesc snd;
    snd.Version = static_cast<int32_t>(s.Int("version", 11, 10, 11));
    snd.Name = Text(s, "name");
    snd.FileName = Text(s, "fileName");
    snd.Kind = static_cast<uint8_t>(s.Int("kind", 1, 0, 255));
    if (s.Has("file")) snd.Data = ReadFile(base / s.Str("file"));
    file.Sounds.push_back(std::move(snd));
  }
  return WriteAnimationFile(data, file);
}

// Builds the oldest (ABMP7) format, whose layers keep their keys in a fixed table of 32 slots
// filled by index.
std::string BuildOld(const JsonValue& desc, const std::filesystem::path& base) {
  OldAnimationDesc out;
  for (const JsonValue& m : desc["motions"].Items()) {
    OldMotionDesc motion;
    motion.Name = Text(m, "name");
    for (const JsonValue& l : m["layers"].Items()) {
      OldLayerDesc layer;
      layer.Name = Text(l, "name");
      const auto& keys = l["keys"].Items();
      // Keeps n within the 32 slots of layer.Keys.
      if (keys.size() > 32) throw JsonError("an old layer has 32 keys");
      for (size_t n = 0; n < keys.size(); ++n) {
        const JsonValue& k = keys[n];
        TABMPOldKey& key = layer.Keys[n];
        key.Time = static_cast<int32_t>(k.Int("time", 0, INT32_MIN, INT32_MAX));
        const auto& rect = k["rect"].Items();
        const auto& position = k["position"].Items();
        if (rect.size() > 4 || position.size() > 4) throw JsonError("more than 4 corner values");
        for (size_t c = 0; c < rect.size(); ++c) key.Rect[c] = static_cast<uint16_t>(rect[c].Integer(0, 65535));
        for (size_t c = 0; c < position.size(); ++c) {
          // Negative positions are allowed and wrap on the cast to uint16_t: -1 is stored as
          // 65535.
          key.Position[c] = static_cast<uint16_t>(position[c].Integer(-32768, 65535));
        }
        // Priority accepts the same signed-or-unsigned range and wraps the same way.
        key.Priority = static_cast<uint16_t>(k.Int("priority", 0, -32768, 65535));
        // An absent colour defaults to 0xFFFFFFFF.
        key.Color = static_cast<uint32_t>(k.Int("color", 0xFFFFFFFF, 0, 0xFFFFFFFF));
        key.Type = static_cast<uint8_t>(k.Int("type", 0, 0, 255));
        key.RectCurve = static_cast<uint8_t>(k.Int("rectCurve", 0, 0, 255));
        key.PlaceCurve = static_cast<uint8_t>(k.Int("placeCurve", 0, 0, 255));
        key.ColorCurve = static_cast<uint8_t>(k.Int("colorCurve", 0, 0, 255));
        key.Event = static_cast<uint8_t>(k.Int("event", 0, 0, 255));
        key.EventArg = static_cast<uint8_t>(k.Int("eventArg", 0, 0, 255));
      }
      motion.Layers.push_back(std::move(layer));
    }
    out.Motions.push_back(std::move(motion));
  }
  out.ImageKind = static_cast<uint8_t>(desc.Int("imageKind", 2, 0, 255));
  if (desc.Has("image")) out.Image = ReadFile(base / desc.Str("image"));
  for (const JsonValue& s : desc["sounds"].Items()) {
    // A sound without "file" is written with empty data.
    out.Sounds.push_back({Text(s, "name"), s.Has("file") ? ReadFile(base / s.Str("file")) : std::string()});
  }
  return WriteOldAnimationFile(out);
}

// Parses the description, builds the bytes for its format, and only then checks for unread keys.
// Any error therefore leaves OUT.b as it was, because the file is opened only after every check
// passes.
int Build(const std::filesystem::path& specPath, const std::filesystem::path& outPath) {
  JsonValue desc = JsonValue::Parse(ReadFile(specPath));
  std::string format = desc.Str("format", "abmp12");
  std::filesystem::path base = specPath.parent_path();
  std::string bytes;
  if (format == "ABMP7") {
    bytes = BuildOld(desc, base);
  } else if (format == "abmp10" || format == "abmp11" || format == "abmp12") {
    // The version comes from the format name's last digit: "abmp12"[5] is '2', giving 2 + 10 = 12,
    // and likewise 10 and 11.
    bytes = BuildNew(desc, format[5] - '0' + 10, base);
  } else {
    return Fail("unknown format \"" + format + "\"");
  }
  // A misspelt key would otherwise build with its default: nothing is written then.
  const std::vector<std::string> unread = desc.UnreadMembers();
  // Every unread key is reported before failing, not just the first one.
  for (const std::string& key : unread) {
    std::fprintf(stderr, "kelanim: %s: unknown key \"%s\" (format %s has no such key there)\n",
                 specPath.string().c_str(), key.c_str(), format.c_str());
  }
  // Returns before WriteToolOutput, so a description with an unknown key never produces a file.
  if (!unread.empty()) return 1;
  const std::string error = tools::WriteToolOutput(outPath, bytes);
  return error.empty() ? 0 : Fail(error);
}

// ---- dump ----

// Keeps the lists as read; picture sizes from the PNG or BMP headers.
class ProbeMedia : public TABMPMedia {
 public:
  // Keeps each image record but empties its Data, so only the byte count survives. Width and
  // height start at 0 and are whatever ProbeImageSize reports from the bytes.
  bool LoadImages(const std::vector<TABMPImageRecord>& images) override {
    for (const auto& r : images) {
      // Aggregate initialisation in member order: record, width, height; bytes is set below.
      Image img{r, 0, 0};
      img.record.Data = {};
      ProbeImageSize(r.Data, img.width, img.height);
      // Measured from r.Data, because img.record.Data was emptied above.
      img.bytes = r.Data.size();
      this->images.push_back(std::move(img));
    }
    // Always reports success, so reading goes on whatever the media bytes hold.
    return true;
  }
  bool LoadSounds(const std::vector<TABMPSoundRecord>& sounds) override {
    for (const auto& r : sounds) {
      // The sound's size is taken before its copied Data is emptied.
      Sound snd{r, r.Data.size()};
      snd.record.Data = {};
      this->sounds.push_back(std::move(snd));
    }
    return true;
  }
  // An index past the list leaves width and height as the caller set them.
  void GetImageSize(size_t index, int32_t& width, int32_t& height) override {
    if (index < images.size()) {
      width = images[index].width;
      height = images[index].height;
    }
  }

  // One image as Dump prints it: the record without its bytes, the probed size, and how many bytes
  // it had.
  struct Image {
    TABMPImageRecord record;
    int32_t width = 0, height = 0;
    size_t bytes = 0;
  };
  struct Sound {
    TABMPSoundRecord record;
    size_t bytes = 0;
  };
  std::vector<Image> images;
  std::vector<Sound> sounds;
};

// Reads the file into memory and runs the player's own reader on it, with ProbeMedia collecting
// the image and sound tables. It then prints the data tree and those tables as JSON on stdout and
// releases the data back to the cache.
int Dump(const std::filesystem::path& path) {
  MemoryStream stream(ReadFile(path));
  TMotionDataManager cache;
  ProbeMedia media;
  TABMPLoadResult result;
  // Points the error log at a folder under the temp directory. The reader's failure reason is then
  // taken from ErrorLogLines below.
  SetErrorLogFolder(std::filesystem::temp_directory_path() / "kelanim-absent");
  // The reader is given the file name in CP932, as the player passes names.
  std::string name = platform::Utf8ToCp932(path.filename().string());
  if (!ReadAnimationFile(stream, name, cache, media, result)) {
    // The last logged line is the reason when there is one; otherwise the generic text.
    std::string why = ErrorLogLines().empty() ? "not an animation file" : ErrorLogLines().back();
    return Fail(path.string() + ": " + platform::Cp932ToUtf8(why));
  }
  // Only dereferenced after ReadAnimationFile reported success.
  const TABMPData10& d = *result.Data;
  std::string out = "{\n  \"format\": " + std::to_string(result.FormatVersion) + ",\n";
  out += "  \"data\": {\"name\": " + Utf8(d.DataName) + ", \"version\": " + std::to_string(d.Version) +
         ", \"width\": " + std::to_string(d.Width) + ", \"height\": " + std::to_string(d.Height) +
         ", \"length\": " + std::to_string(d.Length) + ", \"loopStart\": " + std::to_string(d.LoopStart) +
         ", \"timeStep\": " + std::to_string(d.TimeStep) + ", \"comment\": " + Utf8(d.Comment) + ",\n";
  out += "    \"motions\": [";
  for (size_t m = 0; m < d.MotionCount(); ++m) {
    const TABMPMotion10& motion = d.Motion(m);
    out += std::string(m ? "," : "") + "\n      {\"name\": " + Utf8(motion.MotionName) +
           ", \"version\": " + std::to_string(motion.Version) + ", \"layers\": [";
    for (size_t l = 0; l < motion.LayerCount(); ++l) {
      const TABMPLayer10& layer = motion.Layer(l);
      out += std::string(l ? "," : "") + "\n        {\"name\": " + Utf8(layer.LayerName) +
             ", \"version\": " + std::to_string(layer.Version) + ", \"visible\": " + std::to_string(layer.Visible) +
             ", \"groupMode\": " + std::to_string(layer.GroupMode) + ", \"keys\": [";
      for (size_t k = 0; k < layer.KeyCount(); ++k) {
        // Keys go through KeyToJson, so they have the same names and order as build reads.
        out += std::string(k ? "," : "") + "\n          " + KeyToJson(layer.Keys[k]);
      }
      out += "]}";
    }
    out += "]}";
  }
  // Images and sounds come from ProbeMedia, in the order the reader passed them to LoadImages and
  // LoadSounds.
  out += "]},\n  \"images\": [";
  for (size_t i = 0; i < media.images.size(); ++i) {
    const auto& img = media.images[i];
    const TABMPImageRecord& r = img.record;
    out += std::string(i ? "," : "") + "\n    {\"version\": " + std::to_string(r.Version) + ", \"name\": " +
           Utf8(r.Name) + ", \"fileName\": " + Utf8(r.FileName) + ", \"kind\": " + std::to_string(r.Kind) +
           ", \"origin\": [" + std::to_string(r.OriginX) + ", " + std::to_string(r.OriginY) + ", " +
           std::to_string(r.OriginZ) + "], \"bytes\": " + std::to_string(img.bytes) +
           ", \"loadName\": " + Utf8(r.LoadName) + ", \"width\": " + std::to_string(img.width) +
           ", \"height\": " + std::to_string(img.height) + "}";
  }
  out += "],\n  \"sounds\": [";
  for (size_t i = 0; i < media.sounds.size(); ++i) {
    const auto& snd = media.sounds[i];
    const TABMPSoundRecord& r = snd.record;
    out += std::string(i ? "," : "") + "\n    {\"version\": " + std::to_string(r.Version) + ", \"name\": " +
           Utf8(r.Name) + ", \"fileName\": " + Utf8(r.FileName) + ", \"kind\": " + std::to_string(r.Kind) +
           ", \"bytes\": " + std::to_string(snd.bytes) + ", \"loadName\": " + Utf8(r.LoadName) + "}";
  }
  out += "]\n}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Hands the loaded data back to the cache. This is reached only after printing, on the success
  // path.
  cache.Release(result.Data);
  return 0;
}

// Help wins over every other argument. Only "build" with two paths and "dump" with one path are
// commands; anything else prints the usage to stderr and exits 2.
int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  try {
    if (args.size() == 3 && args[0] == "build") return Build(args[1], args[2]);
    if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  } catch (const std::exception& e) {
    // Any std::exception from reading, parsing or building becomes a message and exit code 1.
    return Fail(e.what());
  }
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace
}  // namespace kel

// Forwards to kel::Main, which sits in an unnamed namespace and so cannot be named from outside
// this file.
int main(int argc, char** argv) { return kel::Main(argc, argv); }
