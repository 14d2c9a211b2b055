#include "screens/dialogs/MessageBoxForm.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace kel {

namespace {

constexpr float kLabelX = 8, kLabelHeight = 65, kRuleY = 67, kButtonY = 73;
constexpr float kButtonWidth = 113, kButtonHeight = 25;
constexpr int kClientHeight = 104;

// The buttons' left edges, left to right: the last 132 from the right edge, the one
// before it 268, a third at 16.
float ButtonX(int index, int count, int width) {
  const int fromRight = count - 1 - index;
  if (fromRight == 0) return static_cast<float>(width - 132);
  if (fromRight == 1) return static_cast<float>(width - 268);
  return 16.0f;
}

// The message as the label shows it: lines broken at CR LF (or LF CR, as the exit
// dialog writes them).
std::string LabelText(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

}  // namespace

float MessageBoxForm::TextHeight() const { return std::max(textHeight_, kLabelHeight); }

void MessageBoxForm::ClientSize(int& width, int& height) const {
  width = box_.width;
  height = kClientHeight + static_cast<int>(TextHeight() - kLabelHeight);
}

std::string_view MessageBoxForm::DefaultRole() const {
  if (box_.defaultButton >= 0 && static_cast<size_t>(box_.defaultButton) < box_.buttons.size())
    return platform::ButtonRoleName(box_.buttons[static_cast<size_t>(box_.defaultButton)].role);
  return "ok";
}

void MessageBoxForm::Measure(DialogFrame& frame) {
  // The box grows with its message as far as the picture lets it; a longer one scrolls.
  textHeight_ = kLabelHeight + frame.Growth(LabelText(box_.text), static_cast<float>(box_.labelWidth), kLabelHeight,
                                            static_cast<float>(kClientHeight));
}

void MessageBoxForm::Build(DialogFrame& frame) {
  // The message wrapped to the label's width and centred in its height.
  const std::string text = LabelText(box_.text);
  const float wrap = static_cast<float>(box_.labelWidth);
  const float shift = TextHeight() - kLabelHeight;
  const float height = frame.TextHeight(text, wrap);
  frame.Label(text, kLabelX, std::max(0.0f, std::floor((TextHeight() - height) / 2)), wrap, TextHeight());

  const ImVec2 origin = ImGui::GetWindowPos();
  const float ruleY = origin.y + kRuleY + shift;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(origin.x + 1, ruleY), ImVec2(origin.x + box_.width - 1, ruleY),
                                      ImGui::GetColorU32(ImGuiCol_Separator));

  // The shortcut letters, in the box's order, press their button.
  int pressed = -1;
  for (char key : frame.Keys()) {
    pressed = platform::AcceleratedButton(box_, key);
    if (pressed >= 0) break;
  }
  const int count = static_cast<int>(box_.buttons.size());
  for (int i = 0; i < count; ++i) {
    const platform::MessageBoxButton& button = box_.buttons[static_cast<size_t>(i)];
    if (frame.Button(button.caption, platform::ButtonRoleName(button.role), ButtonX(i, count, box_.width),
                     kButtonY + shift, kButtonWidth, kButtonHeight, i == box_.defaultButton) &&
        pressed < 0)
      pressed = i;
  }
  if (pressed >= 0)
    frame.Close(pressed, platform::ButtonRoleName(box_.buttons[static_cast<size_t>(pressed)].role));
}

void MessageBoxForm::Describe(platform::MessageBoxRecord& record) const {
  record.text = box_.text;
  record.buttons.clear();
  for (const platform::MessageBoxButton& button : box_.buttons) record.buttons.push_back(button.caption);
}

int HostedMessageBoxes::Show(const platform::MessageBoxRequest& box) {
  MessageBoxForm form(box);
  return host_.RunModal(form);
}

}  // namespace kel
