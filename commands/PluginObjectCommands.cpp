/*
 * Forwards any command on a plug-in object to the plug-in's ObjectOP, passing the first parameter
 * field and a block of evaluated parameters; the command code itself is unused. The plug-in's
 * answer decides whether the command counts as handled and whether the block is copied back as
 * results.
 */
#include "commands/PluginObjectCommands.h"

#include "engine/bindings/KelObjectDataDLLObject.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/TextToInteger.h"

namespace kel {

namespace {

// What the plug-in answers.
constexpr int32_t kNotHandled = 0;
constexpr int32_t kWithResults = 2;

}  // namespace

bool DLLObjectCommand(TKelScript& script, uint32_t, ScriptParams& params, TKelObjectDataCustom& object) {
  auto* plugin = dynamic_cast<TKelObjectDataDLLObject*>(&object);
  if (!plugin) return false;
  PluginParameterBlock block;
  // Slot i holds parameter i+1, for at most kCount slots; an empty field leaves its slot as
  // constructed.
  for (size_t i = 0; i < PluginParameterBlock::kCount && i + 1 < params.size(); ++i) {
    const std::string& field = params[i + 1];
    if (field.empty()) continue;
    const TReturnValue value = script.EvalParam(field);
    // Both forms are filled: an integer 42 also gives the text "42", and a text is also parsed as
    // an integer.
    if (value.Kind == kValueInt) {
      block.SetInt(i, value.Int);
      block.SetText(i, IntToText(value.Int));
    } else {
      block.SetInt(i, TextToInt(value.Text));
      block.SetText(i, value.Text);
    }
  }
  const int32_t answer = plugin->Instance().ObjectOP(params[0], block);
  // Any answer other than 0 or 2 is handled, with no results.
  if (answer == kNotHandled) return false;
  if (answer == kWithResults) {
    script.ClearResults();
    for (size_t i = 0; i < PluginParameterBlock::kCount; ++i) {
      const int index = static_cast<int>(i);
      if (const int32_t n = block.Int(i); n != 0) script.SetVarInt("ResultInt", index, n);
      if (std::string text = block.Text(i); !text.empty()) script.SetVarStr("ResultStr", index, text);
    }
  }
  return true;
}

}  // namespace kel
