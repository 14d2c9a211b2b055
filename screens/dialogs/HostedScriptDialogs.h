#pragma once
// The dialogs scripts open, as forms of the dialog host; the message boxes through the
// engine's message dialogs (whose device is the host too).

#include <functional>

#include "engine/interpreter/ScriptDialogs.h"

namespace kel {

namespace platform {
class Clipboard;
class GameFileSystem;
}

class DialogHost;
class MessageDialogs;

class HostedScriptDialogs : public ScriptDialogs {
 public:
  // The message dialogs are the engine's, which exist only once the engine does.
  HostedScriptDialogs(DialogHost& host, platform::Clipboard* clipboard) : host_(host), clipboard_(clipboard) {}
  void SetMessageDialogs(MessageDialogs* boxes) { boxes_ = boxes; }
  // The game's folder, which the open and save dialogs browse; none: they answer cancelled.
  void SetFiles(const platform::GameFileSystem* files) { files_ = files; }
  // Sets the fonts from the settings, for the font chooser.
  void SetApplyFonts(std::function<void()> applyFonts) { applyFonts_ = std::move(applyFonts); }

  bool TextDialog(std::string_view title, std::string_view prompt, std::string& text, int32_t maxLength) override;
  bool TextInput(std::string_view caption, std::string_view label, std::string& text, std::string_view ok,
                 std::string_view cancel) override;
  bool Memo(std::string_view caption, std::string_view label, std::string& text, std::string_view button1,
            std::string_view button2, std::string_view button3, bool editable, int32_t width,
            int32_t height) override;
  bool Font(const FontRequest& request) override;
  bool File(FileRequest& request) override;
  bool Colour(uint32_t& colour) override;
  void Message(std::string_view caption, std::string_view text, std::string_view button) override;
  int32_t YesNo(std::string_view caption, std::string_view text, std::string_view yes, std::string_view no) override;
  int32_t YesNoCancel(std::string_view caption, std::string_view text, std::string_view yes, std::string_view no,
                      std::string_view cancel) override;

 private:
  DialogHost& host_;
  MessageDialogs* boxes_ = nullptr;
  platform::Clipboard* clipboard_;
  std::function<void()> applyFonts_;
  const platform::GameFileSystem* files_ = nullptr;
};

}  // namespace kel
