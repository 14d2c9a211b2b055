#pragma once
// The engine's own screens as the engine core drives them: the menu, the backlog screen and
// the save/load screen (the settings dialog is TKelConfig). The null screens have no layout,
// so the engine runs the game's own system-thread labels instead ("@@MENU", "@@LOG", ...).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kel {

class TKelScript;

class TKelMenu {
 public:
  virtual ~TKelMenu() = default;
  virtual bool LayoutExists() = 0;
  virtual void Open() = 0;
  // A result code 0..19 in the low 7 bits.
  virtual int Update(int elapsedMs) = 0;
  virtual void Draw() = 0;
  virtual void Leave() = 0;
  virtual void Reset() = 0;
};

class TKelLog {
 public:
  virtual ~TKelLog() = default;
  virtual bool LayoutExists() = 0;
  virtual void Open() = 0;
  // True when the screen closes.
  virtual bool Update(int elapsedMs) = 0;
  virtual void Draw() = 0;
  virtual void Close() = 0;
  virtual void Reset() = 0;
};

class TKelFileselect {
 public:
  virtual ~TKelFileselect() = default;
  // Mode 0 save, 1 load.
  virtual bool LayoutExists(int mode) = 0;
  virtual void Open(int mode) = 0;
  // -1 cancel, 0 continue, 1 an entry was chosen.
  virtual int Update(int elapsedMs) = 0;
  virtual void Draw() = 0;
  virtual void Close() = 0;
  virtual void Reset() = 0;
  virtual std::string ChosenFile() const = 0;
  // The indicator state name of the chosen entry.
  virtual std::string ChosenState() const = 0;
};

class NullMenu : public TKelMenu {
 public:
  bool LayoutExists() override { return false; }
  void Open() override {}
  int Update(int) override { return 1; }
  void Draw() override {}
  void Leave() override {}
  void Reset() override {}
};

class NullLogScreen : public TKelLog {
 public:
  bool LayoutExists() override { return false; }
  void Open() override {}
  bool Update(int) override { return true; }
  void Draw() override {}
  void Close() override {}
  void Reset() override {}
};

class NullFileselect : public TKelFileselect {
 public:
  bool LayoutExists(int) override { return false; }
  void Open(int) override {}
  int Update(int) override { return -1; }
  void Draw() override {}
  void Close() override {}
  void Reset() override {}
  std::string ChosenFile() const override { return {}; }
  std::string ChosenState() const override { return {}; }
};

// Makes the engine's screens over the game thread once it is set up; a screen without a
// maker stays the placeholder.
struct EngineScreenMakers {
  std::function<std::unique_ptr<TKelMenu>(TKelScript& game)> menu;
  std::function<std::unique_ptr<TKelLog>(TKelScript& game)> logScreen;
  std::function<std::unique_ptr<TKelFileselect>(TKelScript& game)> fileSelect;
};

}  // namespace kel
