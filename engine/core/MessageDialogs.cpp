/*
 * Turns keyed game texts into platform message boxes and maps the pressed button back to a number.
 * The Ask and ShowKeyed methods fetch the message through MessageText, which logs a missing text
 * and uses a built-in fallback, and button texts through TableText, which gives empty when absent.
 * The Show methods replace %%%app in the caption with the title and %%%n in the message with CRLF,
 * fill empty button captions with defaults and take accelerators from the captions. The box goes
 * to device_.Show, and Answer turns the pressed index into 1 for Yes, -1 for Cancel or 0.
 */
#include "engine/core/MessageDialogs.h"

#include <array>
#include <utility>

#include "foundation/ErrorLog.h"
#include "foundation/TextRoutines.h"

namespace kel {

namespace {

using platform::ButtonRole;
using platform::MessageBoxRequest;

// ASCII only, so bytes of Shift-JIS characters are never changed.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Only the text side is lowered, so the pattern must be given in lower case: "%%%N" and "%%%n"
// both match "%%%n". A Shift-JIS lead byte is copied together with its trail byte, so a trail byte
// is never taken as the start of a match.
std::string ReplaceIgnoringCase(std::string_view text, std::string_view pattern, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    bool match = text.size() - i >= pattern.size();
    for (size_t k = 0; match && k < pattern.size(); ++k) match = AsciiLower(text[i + k]) == pattern[k];
    if (match) {
      out.append(replacement);
      i += pattern.size();
    } else if (IsSJISLeadByte(text[i]) && i + 1 < text.size()) {
      out += text[i++];
      out += text[i++];
    } else {
      out += text[i++];
    }
  }
  return out;
}

namespace {

struct Fallback {
  std::string_view key;
  std::string_view text;
};

// Shown when the game's message table lacks a text, so that no error passes unseen and
// no question answers itself.
constexpr std::array kFallbacks{
    Fallback{"EngineSetupERROR", "The engine could not be set up.%%%nThe program will end."},
    Fallback{"DirectSoundERROR", "The sound device could not be opened.%%%nThe program will end."},
    Fallback{"DirectDrawERROR", "The display could not be set up.%%%nThe program will end."},
    Fallback{"BREGEXPDLLERROR", "The regular-expression library could not be loaded.%%%nThe program will end."},
    Fallback{"OggVorbisDLLERROR", "The Ogg Vorbis library could not be loaded.%%%nThe program will end."},
    Fallback{"SystemInfoDLLERROR", "The system information library could not be loaded.%%%nThe program will end."},
    Fallback{"FullScreenError", "Full-screen mode could not be set."},
    Fallback{"FullScreenSmallSizeError", "The screen is too small for full-screen mode."},
    Fallback{"BackBufferResetERROR", "The display could not be restored."},
    Fallback{"CRCCHECKERROR", "Damaged game data was found."},
    Fallback{"SaveDirectoryERROR", "The save folder could not be created."},
    Fallback{"ReadSaveFileError", "The save data could not be read."},
    Fallback{"WriteSaveFileError", "The save data could not be written."},
    Fallback{"DeleteSaveFileError", "The save data could not be deleted."},
    Fallback{"SwapSaveFileError", "The save data could not be exchanged."},
    Fallback{"APPCLOSE_Text", "Quit the game?"},
    Fallback{"EXIT_Text", "Quit the game?"},
    Fallback{"RESET_Text", "Return to the title screen?"},
    Fallback{"SelectLoad_Text", "Load this save?"},
    Fallback{"CONFIGRESET_Text", "Restore the default settings?"},
    Fallback{"OVERSAVE_Text", "Overwrite this save?"},
    Fallback{"DELETE_Text", "Delete this save?"},
    Fallback{"NOSELECT_Text", "No save is selected."},
    Fallback{"NOFILEOPEN_Text", "There is no save to load."},
    Fallback{"NOFILEDELETE_Text", "There is no save to delete."},
};

// A linear search of the table; a key it lacks gives a text naming the key, e.g. "Foo" gives: The
// game's message "Foo" is missing.
std::string FallbackText(std::string_view key) {
  for (const Fallback& fallback : kFallbacks)
    if (fallback.key == key) return std::string(fallback.text);
  std::string text("The game's message \"");
  text.append(key);
  text.append("\" is missing.");
  return text;
}

// The answer of a two- or three-button box: a close (no button) answers No.
int32_t Answer(const MessageBoxRequest& box, int pressed) {
  // Any index outside the buttons, e.g. -1, answers 0. The role, not the position, decides: in the
  // Yes/No/Cancel layout index 0 is Cancel and gives -1.
  if (pressed < 0 || static_cast<size_t>(pressed) >= box.buttons.size()) return 0;
  switch (box.buttons[static_cast<size_t>(pressed)].role) {
    case ButtonRole::Yes: return 1;
    case ButtonRole::Cancel: return -1;
    case ButtonRole::No:
    case ButtonRole::Ok: return 0;
  }
  return 0;
}

}  // namespace

// An empty caption becomes "%%%app" and so shows just the title; "Save - %%%APP" keeps its text
// with the title in place of the token.
std::string MessageDialogs::FormCaption(std::string_view caption) const {
  return ReplaceIgnoringCase(caption.empty() ? std::string_view("%%%app") : caption, "%%%app", title_);
}

std::string MessageDialogs::FormMessage(std::string_view message) {
  return ReplaceIgnoringCase(message, "%%%n", "\r\n");
}

// The character after the first '(' is the accelerator, e.g. "Yes(Y)" gives 'Y'; no '(' or a '('
// at the end gives 0.
char MessageDialogs::CaptionAccelerator(std::string_view caption) {
  size_t open = caption.find('(');
  if (open == std::string_view::npos || open + 1 >= caption.size()) return 0;
  return caption[open + 1];
}

platform::MessageBoxButton MessageDialogs::Button(std::string_view text, std::string_view defaultText,
                                                  ButtonRole role) const {
  platform::MessageBoxButton button;
  button.caption = text.empty() ? defaultText : text;
  button.role = role;
  button.accelerator = CaptionAccelerator(button.caption);
  return button;
}

void MessageDialogs::ShowMessageDialog(std::string_view caption, std::string_view message, std::string_view button) {
  if (message.empty()) return;
  // The last two fields follow the layout comments below: the focus index and the accelerator
  // order, here the single OK button at index 0.
  MessageBoxRequest box{FormCaption(caption), FormMessage(message), {Button(button, "OK", ButtonRole::Ok)}, 0, {0}};
  device_.Show(box);
}

int32_t MessageDialogs::ShowYesNoDialog(std::string_view caption, std::string_view message, std::string_view yes,
                                        std::string_view no) {
  // An empty message shows nothing and answers Yes (1). Through AskYesNo the message is never
  // empty, since MessageText falls back to a non-empty text, so the box is always shown there.
  if (message.empty()) return 1;
  // Layout: Yes, No; No has the focus and its accelerator is tried first.
  MessageBoxRequest box{FormCaption(caption),
                        FormMessage(message),
                        {Button(yes, "Yes", ButtonRole::Yes), Button(no, "No", ButtonRole::No)},
                        1,
                        {1, 0}};
  return Answer(box, device_.Show(box));
}

int32_t MessageDialogs::ShowYesNoCancelDialog(std::string_view caption, std::string_view message,
                                              std::string_view yes, std::string_view no, std::string_view cancel) {
  if (message.empty()) return 1;
  // Layout: Cancel, Yes, No; Yes has the focus; accelerators No, Yes, Cancel.
  MessageBoxRequest box{FormCaption(caption),
                        FormMessage(message),
                        {Button(cancel, "Cancel", ButtonRole::Cancel), Button(yes, "Yes", ButtonRole::Yes),
                         Button(no, "No", ButtonRole::No)},
                        1,
                        {2, 1, 0}};
  return Answer(box, device_.Show(box));
}

// Without a lookup every key reads as empty: messages take their fallbacks and buttons their
// default captions.
std::string MessageDialogs::TableText(std::string_view key) const { return lookup_ ? lookup_(key) : std::string(); }

// Only message texts are logged and replaced; the keyed methods read button texts through
// TableText, so a missing button text silently takes the default caption.
std::string MessageDialogs::MessageText(std::string_view key) const {
  std::string text = TableText(key);
  if (!text.empty()) return text;
  // A missing text is the game's fault, not the script's: log it without stopping the frame.
  LogWarning("message table has no text for \"" + std::string(key) + "\"");
  return FallbackText(key);
}

void MessageDialogs::ShowKeyedMessage(std::string_view caption, std::string_view messageKey,
                                      std::string_view buttonKey) {
  ShowMessageDialog(caption, MessageText(messageKey), TableText(buttonKey));
}

int32_t MessageDialogs::AskYesNo(std::string_view caption, std::string_view messageKey, std::string_view yesKey,
                                 std::string_view noKey) {
  return ShowYesNoDialog(caption, MessageText(messageKey), TableText(yesKey), TableText(noKey));
}

int32_t MessageDialogs::AskYesNoCancel(std::string_view caption, std::string_view messageKey,
                                       std::string_view yesKey, std::string_view noKey, std::string_view cancelKey) {
  return ShowYesNoCancelDialog(caption, MessageText(messageKey), TableText(yesKey), TableText(noKey),
                               TableText(cancelKey));
}

}  // namespace kel
