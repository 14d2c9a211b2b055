#pragma once
// The modal dialogs that scripts open ("dlg" and "dlgs"): each shows its form, waits for
// the player and answers synchronously. Texts are CP932. The screens' dialog host
// implements them; without one every dialog answers as cancelled.

#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

class ScriptDialogs {
 public:
  virtual ~ScriptDialogs() = default;

  // The checked text input: title, prompt, the text (in: the initial text; out: the field's
  // text, also after Cancel), the most bytes (-1: no limit). True when confirmed.
  virtual bool TextDialog(std::string_view title, std::string_view prompt, std::string& text,
                          int32_t maxLength) = 0;
  // The plain text input: caption (empty: the application title), label, text in and out,
  // the button captions (an empty cancel hides the second button). True when confirmed.
  virtual bool TextInput(std::string_view caption, std::string_view label, std::string& text, std::string_view ok,
                         std::string_view cancel) = 0;
  // The memo: caption, label, text (written back when editable), up to three buttons
  // (empty: hidden), the least client size. True when it closed with OK.
  virtual bool Memo(std::string_view caption, std::string_view label, std::string& text, std::string_view button1,
                    std::string_view button2, std::string_view button3, bool editable, int32_t width,
                    int32_t height) = 0;
  struct FontRequest {
    std::string caption, label, text;  // label and text: empty keeps the form's own
    int32_t slot = 0;
    std::string sample;
    int32_t cellWidth = 0, cellHeight = 0;
    uint32_t colour1 = 0x1000000, colour2 = 0x888888;
  };
  // The font chooser for one font slot; true when it closed with OK (Cancel puts the
  // slot back as it was).
  virtual bool Font(const FontRequest& request) = 0;
  struct FileRequest {
    std::string fileName, caption, folder, extension, filter;
    bool save = false;
  };
  // The open (or save) dialog; true when confirmed, with the chosen file in fileName.
  virtual bool File(FileRequest& request) = 0;
  // The colour dialog starting at the colour (0xBBGGRR); true when confirmed.
  virtual bool Colour(uint32_t& colour) = 0;

  // The engine's message boxes (empty caption: the application title).
  virtual void Message(std::string_view caption, std::string_view text, std::string_view button) = 0;
  virtual int32_t YesNo(std::string_view caption, std::string_view text, std::string_view yes,
                        std::string_view no) = 0;
  virtual int32_t YesNoCancel(std::string_view caption, std::string_view text, std::string_view yes,
                              std::string_view no, std::string_view cancel) = 0;
};

}  // namespace kel
