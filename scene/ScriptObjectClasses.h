#pragma once
// The script-object classes that scripts create by type keyword. Most carry nothing but
// their type code and draw category, which route commands and decide the scene passes;
// the ones with a payload own or reference it here.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DataFileReader.h"
#include "foundation/FileIOLib.h"
#include "animation/KelTheoraMovie.h"
#include "scene/ImageLib.h"
#include "scene/ImageScrollBar.h"
#include "scene/ButtonLib.h"
#include "scene/MessageLib.h"
#include "scene/ScriptObject.h"

namespace kel {

class TImageAnimation;
class TInput;
class TSound;
class TKelLogData;

struct ScriptObjectClass {
  std::string_view keyword;
  uint8_t typeCode;
  uint8_t drawCategory;
};
// Every class made by keyword, in the order the factory matches them.
std::span<const ScriptObjectClass> ScriptObjectClasses();

// What the classes with a payload are made with.
struct ScriptObjectParts {
  TSound* sound = nullptr;
  // Makes the display object of an image; without it images get one that shows nothing.
  std::function<std::unique_ptr<TImageLib>()> makeImage;
  // Makes the movie of a "theora" object; without it the object holds one that finds no file.
  std::function<std::unique_ptr<TKelTheoraMovie>()> makeTheora;
  // Makes the animation of the other display objects (message windows, scroll-bar parts);
  // none: they show nothing.
  std::function<std::unique_ptr<TImageAnimation>()> makeAnimation;
  TInput* input = nullptr;
  // The back log message windows add to.
  TKelLogData* logData = nullptr;
  DataFileReader readDataFile;
  DataNameResolver resolveDataName;
};

// The object of a keyword (folded), or nullptr for a keyword no class has.
std::unique_ptr<TKelObjectDataCustom> MakeScriptObject(std::string_view keyword, std::string_view name,
                                                       const ScriptObjectParts& parts);

// "list": lines of text.
class TKelObjectDataStringList : public TKelObjectDataCustom {
 public:
  explicit TKelObjectDataStringList(std::string_view name);
  void Reset() override;
  void GetInfo(std::string& text) override;
  // u32 line count, then each line as a stream string.
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;
  bool SwapPayload(TKelObjectDataCustom& other) override;

  std::vector<std::string> Lines;
};

// "file": one text file held as lines.
class TKelObjectDataFile : public TKelObjectDataCustom {
 public:
  TKelObjectDataFile(std::string_view name, DataFileReader read, DataNameResolver resolve);
  void Reset() override;
  void GetInfo(std::string& text) override;
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;
  bool SwapPayload(TKelObjectDataCustom& other) override;

  TFileIOLib File;
};

// "img" and "simg": a display object.
class TKelObjectDataImage : public TKelObjectDataCustom {
 public:
  TKelObjectDataImage(std::string_view name, uint8_t typeCode, uint8_t drawCategory, std::unique_ptr<TImageLib> image);
  TImageLib* Display() override { return image_.get(); }
  void Reset() override;
  void GetInfo(std::string& text) override;
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;
  void Update(TARGB8888CellDraw* target, uint32_t eventMask, int elapsed) override;
  void Draw(TARGB8888CellDraw* target, uint32_t layerMask) override;
  void MouseEvent(uint32_t eventMask, uint32_t buttons, int x, int y) override;
  void RestoreState() override;
  void RememberState() override;
  int GetPriority() const override;
  bool HitTest(uint32_t eventMask, int x, int y) override;
  bool BlocksBelow() const override;
  bool GetCursorTarget(uint32_t eventMask, CursorTarget& out) override;
  bool SwapPayload(TKelObjectDataCustom& other) override;

 private:
  std::unique_ptr<TImageLib> image_;
};

// "theora": an owned Theora movie drawn with the game images.
class TKelObjectDataTheora : public TKelObjectDataCustom {
 public:
  TKelObjectDataTheora(std::string_view name, std::unique_ptr<TKelTheoraMovie> movie);
  TKelTheoraMovie& Movie() { return *movie_; }
  void Reset() override;
  void GetInfo(std::string& text) override;
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;
  void Update(TARGB8888CellDraw* target, uint32_t eventMask, int elapsed) override;
  void Draw(TARGB8888CellDraw* target, uint32_t layerMask) override;
  int GetPriority() const override;
  bool SwapPayload(TKelObjectDataCustom& other) override;

 private:
  std::unique_ptr<TKelTheoraMovie> movie_;
};

// "bar": a scroll bar, told by the input whether the left button is held.
class TKelObjectDataScrollBar : public TKelObjectDataCustom {
 public:
  TKelObjectDataScrollBar(std::string_view name, TInput* input, std::unique_ptr<TImageScrollBar> bar);
  TImageScrollBar& ScrollBar() { return *bar_; }
  void Reset() override;
  void GetInfo(std::string& text) override;
  void Update(TARGB8888CellDraw* target, uint32_t eventMask, int elapsed) override;
  void Draw(TARGB8888CellDraw* target, uint32_t layerMask) override;
  void MouseEvent(uint32_t eventMask, uint32_t buttons, int x, int y) override;
  void RestoreState() override { bar_->RestoreState(); }
  void RememberState() override { bar_->RememberState(); }
  bool SaveToStream(Stream& stream) override { return bar_->SaveToStream(stream); }
  bool LoadFromStream(Stream& stream) override { return bar_->LoadFromStream(stream); }
  int GetPriority() const override { return bar_->Z(); }
  bool HitTest(uint32_t eventMask, int x, int y) override { return bar_->HitTest(eventMask, x, y); }
  bool BlocksBelow() const override { return bar_->BlocksBelow != 0; }
  bool SwapPayload(TKelObjectDataCustom& other) override;

 private:
  TInput* input_;
  std::unique_ptr<TImageScrollBar> bar_;
};

// "msg": a message window, typing at the configured message speed. A click on it is an
// Advance; the click itself is not taken, so it goes on to the objects below.
class TKelObjectDataMessage : public TKelObjectDataImage {
 public:
  TKelObjectDataMessage(std::string_view name, std::unique_ptr<TMessageLib> message);
  TMessageLib* Message() override { return message_; }
  bool Click(uint32_t eventMask, int x, int y) override;
  bool SwapPayload(TKelObjectDataCustom& other) override;

 private:
  TMessageLib* message_;  // the display object the base owns
};

// "btn" and "sbtn": a button. A click it takes is the object's click.
class TKelObjectDataButton : public TKelObjectDataImage {
 public:
  TKelObjectDataButton(std::string_view name, uint8_t typeCode, uint8_t drawCategory,
                       std::unique_ptr<TButtonLib> button);
  TMessageLib* Message() override { return button_; }
  TButtonLib* Button() override { return button_; }
  bool Click(uint32_t eventMask, int x, int y) override { return button_->Click(eventMask, x, y); }
  bool SwapPayload(TKelObjectDataCustom& other) override;

 private:
  TButtonLib* button_;  // the display object the base owns
};

// "snd" and "dsnd": a channel of the sound system, numbered by the name's field after
// the first ",".
class TKelObjectDataSoundChannel : public TKelObjectDataCustom {
 public:
  TKelObjectDataSoundChannel(std::string_view name, uint8_t typeCode, TSound* sound);
  int Channel() const { return channel_; }
  void GetInfo(std::string& text) override;

 private:
  TSound* sound_;
  int channel_;
};

// The channel a sound object's name selects: its second comma field as a number, 0 when
// absent or not a number.
int SoundChannelFromName(std::string_view name);

}  // namespace kel
