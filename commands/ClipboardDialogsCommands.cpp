/*
 * Serves two script objects. The clipboard commands move plain text, a list object's lines or a
 * picture file between scripts and the platform clipboard. The dialog commands fill a request from
 * the fields, open it through ScriptDialogs and write the outcome to ResultInt and ResultStr. With
 * no clipboard or no dialogs service the setters do nothing and the queries answer empty text or
 * 0.
 */
#include "commands/ClipboardDialogsCommands.h"

#include <cstdio>
#include <vector>

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptDialogs.h"
#include "foundation/KelPath.h"
#include "foundation/KeyValueLines.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888.h"
#include "platform/Clipboard.h"
#include "scene/Input.h"
#include "scene/KelObjectManager.h"
#include "scene/ScriptObjectClasses.h"

namespace kel {

namespace {

// The "list" object a field names; nullptr when it names none.
TKelObjectDataStringList* ListObject(TKelScript& script, const std::string& name) {
  // dynamic_cast gives nullptr when the found object is not a string list, so naming an object of
  // another kind counts the same as naming none.
  return dynamic_cast<TKelObjectDataStringList*>(script.Owner().ObjectManager().FindObject(name));
}

// A list's whole text: every line followed by CR LF.
std::string ListText(const TKelObjectDataStringList& list) {
  // An empty list gives an empty text. The lines "a" and "b" give "a\r\nb\r\n", so the last line
  // also ends in CR LF.
  std::string text;
  for (const std::string& line : list.Lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// A field that may be left out altogether: empty when the line does not reach it.
std::string OptionalText(CommandFields& f, const ScriptParams& params, size_t i) {
  // Tests the raw field before evaluating it, so a field past the end is never read through f.Text
  // and does not mark the line failed.
  return i < params.size() && !params[i].empty() ? f.Text(i) : std::string();
}

void ResetInput(TKelScript& script) {
  // Does nothing when the script has no input.
  if (TInput* input = script.Input()) input->Reset();
}

}  // namespace

bool ClipboardObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  platform::Clipboard* clipboard = script.Clipboard();
  switch (code) {
    case Cmd("ct"): {
      const std::string text = f.Text(1);
      if (clipboard) clipboard->SetText(text);
      return true;
    }
    case Cmd("pt"):
      script.ClearResults();
      script.SetVarStr("ResultStr", 0, clipboard ? clipboard->Text() : std::string());
      return true;
    case Cmd("gt"): {
      script.ClearResults();
      // A picture takes precedence over text, so a clipboard holding both answers 2; no clipboard,
      // or one holding neither, answers 0.
      int32_t kind = 0;
      if (clipboard && clipboard->HasPicture()) {
        kind = 2;
      } else if (clipboard && clipboard->HasText()) {
        kind = 1;
      }
      script.SetVarInt("ResultInt", 0, kind);
      return true;
    }
    case Cmd("cl"): {
      TKelObjectDataStringList* list = ListObject(script, f.Text(1));
      if (list && clipboard) clipboard->SetText(ListText(*list));
      return true;
    }
    case Cmd("pl"): {
      TKelObjectDataStringList* list = ListObject(script, f.Text(1));
      // The list's lines are replaced as a whole; when the clipboard holds no text the list keeps
      // its lines.
      if (list && clipboard && clipboard->HasText()) list->Lines = SplitLines(clipboard->Text());
      return true;
    }
    case Cmd("cb"): {
      const std::string name = f.Text(1);
      // An empty name skips the path search. An empty search result, a failed read, a picture that
      // does not load or has no bitmap, or a size of zero or less ends the command without
      // touching the clipboard.
      const std::string file = name.empty() ? std::string() : script.SearchPath().FindFile(name, true, true);
      std::string bytes;
      if (!clipboard || file.empty() || !script.ReadDataFile(file, bytes)) return true;
      MemoryStream stream(std::move(bytes));
      TARGB8888 picture;
      if (!picture.LoadFromStream(&stream, file) || !picture.Bitmap()) return true;
      const TALSGBitmap& bitmap = *picture.Bitmap();
      if (bitmap.Width <= 0 || bitmap.Height <= 0) return true;
      std::vector<uint32_t> pixels;
      // The pixels are copied row by row through Pixel(0, y) into one packed buffer of Width *
      // Height values, top row first; a 3x2 picture gives six pixels, row 0 and then row 1.
      pixels.reserve(static_cast<size_t>(bitmap.Width) * static_cast<size_t>(bitmap.Height));
      for (int32_t y = 0; y < bitmap.Height; ++y)
        pixels.insert(pixels.end(), bitmap.Pixel(0, y), bitmap.Pixel(0, y) + bitmap.Width);
      clipboard->SetPicture(pixels.data(), bitmap.Width, bitmap.Height);
      return true;
    }
    case Cmd("ci"): return true;
    default: return false;
  }
}

bool DialogsObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  CommandFields f(script, params);
  ScriptDialogs* dialogs = script.Dialogs();
  // Clears earlier results before setting ResultInt[0], so any SetVar calls a case makes
  // afterwards add to a fresh result set.
  auto results = [&](int32_t value) {
    script.ClearResults();
    script.SetVarInt("ResultInt", 0, value);
  };
  switch (code) {
    case Cmd("o"):
    case Cmd("s"): {
      ScriptDialogs::FileRequest request;
      request.fileName = f.Text(1);
      request.caption = f.Text(2);
      request.folder = f.Text(3);
      request.extension = f.Text(4);
      request.filter = f.Text(5);
      // "o" and "s" differ only in this flag. fileName goes in as the starting name and is
      // returned in ResultStr as the dialog left it, even when the dialog fails.
      request.save = code == Cmd("s");
      const bool ok = dialogs && dialogs->File(request);
      ResetInput(script);
      results(ok ? 1 : 0);
      script.SetVarStr("ResultStr", 0, request.fileName);
      return true;
    }
    case Cmd("c"): {
      // The colour from field 1 is returned in ResultInt[1] and ResultStr whether or not the
      // dialog succeeded. The text form is "$" followed by at least six lowercase hex digits, so
      // 255 gives "$0000ff".
      uint32_t colour = static_cast<uint32_t>(f.Int(1));
      const bool ok = dialogs && dialogs->Colour(colour);
      ResetInput(script);
      results(ok ? 1 : 0);
      script.SetVarInt("ResultInt", 1, static_cast<int32_t>(colour));
      char text[16];
      std::snprintf(text, sizeof text, "$%.6x", colour);
      script.SetVarStr("ResultStr", 0, text);
      return true;
    }
    case Cmd("f"): {
      ScriptDialogs::FontRequest request;
      request.slot = f.Int(1);
      request.caption = f.Text(2);
      // Fields 3, 4, 8 and 9 may be left out. The colours are evaluated a second time as integers
      // only when their text is not empty; otherwise the request keeps its own colour values.
      request.label = OptionalText(f, params, 3);
      request.text = OptionalText(f, params, 4);
      request.sample = f.Text(5);
      request.cellWidth = f.Int(6);
      request.cellHeight = f.Int(7);
      const std::string colour1 = OptionalText(f, params, 8), colour2 = OptionalText(f, params, 9);
      if (!colour1.empty()) request.colour1 = static_cast<uint32_t>(f.Int(8));
      if (!colour2.empty()) request.colour2 = static_cast<uint32_t>(f.Int(9));
      const bool ok = dialogs && dialogs->Font(request);
      ResetInput(script);
      results(ok ? 1 : 0);
      return true;
    }
    case Cmd("sl"): {
      TKelObjectDataStringList* list = ListObject(script, f.Text(1));
      std::string text = list ? ListText(*list) : std::string();
      // Only a field 7 of exactly 1 makes the memo editable. The edited text is split back into
      // the list when the list and the dialogs exist, whatever the dialog returned.
      const bool editable = f.Int(7) == 1;
      // A missing or empty field 9 gives a height of 0.
      const int32_t width = f.Int(8), height = OptionalText(f, params, 9).empty() ? 0 : f.Int(9);
      const bool ok =
          dialogs && dialogs->Memo(f.Text(2), f.Text(3), text, f.Text(4), f.Text(5), f.Text(6), editable, width, height);
      if (editable && list && dialogs) list->Lines = SplitLines(text);
      ResetInput(script);
      results(ok ? 1 : 0);
      return true;
    }
    case Cmd("t"): {
      std::string text = f.Text(1);
      const std::string button1 = f.Text(4), button2 = f.Text(5);
      // A second button is offered only when both button texts are given. With one button the
      // answer is always 1, whatever TextInput returned.
      const bool two = !button1.empty() && !button2.empty();
      const bool ok = dialogs && dialogs->TextInput(f.Text(2), f.Text(3), text, button1, two ? button2 : "");
      ResetInput(script);
      results(two ? (ok ? 1 : 0) : 1);
      script.SetVarStr("ResultStr", 0, text);
      return true;
    }
    case Cmd("d1"): {
      const std::string text = f.Text(1), caption = f.Text(2), button = f.Text(3);
      if (dialogs) dialogs->Message(caption, text, button);
      ResetInput(script);
      return true;
    }
    case Cmd("d2"): {
      const std::string text = f.Text(1), caption = f.Text(2), yes = f.Text(3), no = f.Text(4);
      // Without the dialogs service the answer is 0.
      const int32_t answer = dialogs ? dialogs->YesNo(caption, text, yes, no) : 0;
      ResetInput(script);
      results(answer);
      return true;
    }
    case Cmd("d3"): {
      const std::string text = f.Text(1), caption = f.Text(2), yes = f.Text(3), no = f.Text(4);
      const std::string cancel = OptionalText(f, params, 5);
      const int32_t answer = dialogs ? dialogs->YesNoCancel(caption, text, yes, no, cancel) : 0;
      ResetInput(script);
      results(answer);
      return true;
    }
    case Cmd("d"): {
      const std::string text = f.Text(1), caption = f.Text(2), button1 = f.Text(3), button2 = f.Text(4);
      // With no second button the dialog is a message and the answer stays 1, even without
      // dialogs. With two buttons it is a yes/no, and its answer is returned, or 0 without
      // dialogs.
      int32_t answer = 1;
      if (!button2.empty()) {
        answer = dialogs ? dialogs->YesNo(caption, text, button1, button2) : 0;
      } else if (dialogs) {
        dialogs->Message(caption, text, button1);
      }
      ResetInput(script);
      results(answer);
      return true;
    }
    default: return false;
  }
}

}  // namespace kel
