// The dialog host: message boxes drawn over the picture and answered by the runner's
// answers, by the pointer and by keys; nesting, closing, the glyph atlas, text fields and
// the input handed back to the game.

#include "screens/dialogs/DialogHost.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/core/ExitDialog.h"
#include "engine/core/MessageDialogs.h"
#include "foundation/ErrorLog.h"
#include "platform/EventInputDevice.h"
#include "platform/VirtualKeys.h"
#include "platform/headless/ScriptedMessageBoxes.h"
#include "screens/dialogs/MessageBoxForm.h"
#include "tests/screens/HostRig.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

using platform::ScriptedAnswer;
using platform::ScriptedMessageBoxes;
using test::HostRig;

// Where the parts of a box centred in a 640 x 480 picture land: the client area starts
// below an 18-pixel title bar.
constexpr int kBoxLeft = 50, kClientTop = 197;
int ButtonCentreX(int clientX) { return kBoxLeft + clientX + 56; }
constexpr int kButtonCentreY = kClientTop + 73 + 12;

std::vector<ScriptedAnswer> Answers(const char* list) { return *ScriptedMessageBoxes::ParseAnswers(list); }

class LogGuard {
 public:
  LogGuard() {
    SetErrorLogFolder(dir_.path());
    ClearErrorLog();
    SetErrorFlag(false);
  }
  ~LogGuard() {
    SetErrorLogFolder(".");
    ClearErrorLog();
    SetErrorFlag(false);
  }

 private:
  test::TempDir dir_;
};

// The three boxes of the engine, with shortcut letters in their captions.
enum class Box { One, Two, Three };
int32_t Ask(MessageDialogs& dialogs, Box box) {
  switch (box) {
    case Box::One: dialogs.ShowMessageDialog("", "Done.", "OK(O)"); return 0;
    case Box::Two: return dialogs.ShowYesNoDialog("", "Save?", "Yes(Y)", "No(N)");
    case Box::Three: return dialogs.ShowYesNoCancelDialog("", "Quit?", "Yes(Y)", "No(N)", "Cancel(C)");
  }
  return 0;
}

TEST(DialogHost, AnswersFollowTheRulesOfTheScriptedBoxes) {
  LogGuard log;
  const char* lists[] = {"",      "ok",    "yes",   "no",        "cancel",    "close", "key:n",     "key:Y",
                         "key:c", "key:q", "key:q,yes", "text:x,no", "input", "key:o", "wait:100,no"};
  HostRig rig;
  rig.host.SetAnswered(true);
  HostedMessageBoxes hosted(rig.host);
  MessageDialogs drawn(hosted);
  for (Box box : {Box::One, Box::Two, Box::Three}) {
    for (const char* list : lists) {
      ScriptedMessageBoxes scripted;
      scripted.Queue(Answers(list));
      MessageDialogs plain(scripted);
      const int32_t expected = Ask(plain, box);

      const size_t shown = rig.shown.size();
      rig.host.QueueAnswers(Answers(list));
      EXPECT_EQ(Ask(drawn, box), expected) << static_cast<int>(box) << " " << list;
      EXPECT_EQ(rig.host.PendingAnswers(), scripted.PendingAnswers());
      const platform::MessageBoxRecord& record = rig.host.Transcript().back();
      EXPECT_EQ(record.answer, scripted.Transcript()[0].answer) << static_cast<int>(box) << " " << list;
      EXPECT_EQ(record.buttons, scripted.Transcript()[0].buttons);
      EXPECT_EQ(record.text, scripted.Transcript()[0].text);
      // The box was on screen before it was answered, then the picture came back.
      ASSERT_GE(rig.shown.size(), shown + 2);
      EXPECT_NE(rig.shown[shown], rig.backdrop);
      EXPECT_EQ(rig.shown.back(), rig.backdrop);
    }
  }
  EXPECT_EQ(rig.host.Transcript().size(), 3 * std::size(lists));
}

// A wait answer holds the box open for its time, on the frames' clock, before the next
// answer is taken; the box stays on screen meanwhile.
TEST(DialogHost, AWaitHoldsTheBoxOpenForItsTime) {
  LogGuard log;
  for (const uint32_t ms : {0u, 1000u, 5000u}) {
    HostRig rig;
    rig.host.SetAnswered(true);
    HostedMessageBoxes hosted(rig.host);
    MessageDialogs drawn(hosted);
    rig.host.QueueAnswers(Answers(("wait:" + std::to_string(ms) + ",no").c_str()));
    rig.frameLimit = 1000;
    const uint32_t opened = rig.clock.NowMs();
    EXPECT_EQ(Ask(drawn, Box::Two), 0) << ms;
    const uint32_t held = rig.clock.NowMs() - opened;
    EXPECT_GE(held, ms);
    EXPECT_LE(held, ms + 4 * DialogHost::kFrameMs) << ms;
    EXPECT_EQ(rig.host.Transcript().back().answer, "no");
  }
}

TEST(DialogHost, PointerAndKeysPressTheButtons) {
  LogGuard log;
  using platform::Event;
  using platform::EventKind;
  // The three-button box: Cancel at 16, Yes at 272, No at 408; Yes has the focus.
  struct Case {
    const char* name;
    std::function<void(HostRig&, int)> input;  // given the frame the box opens at
    int32_t answer;
  };
  const Case cases[] = {
      {"click No", [](HostRig& r, int f) { r.Click(f + 1, ButtonCentreX(408), kButtonCentreY); }, 0},
      {"click Cancel", [](HostRig& r, int f) { r.Click(f + 1, ButtonCentreX(16), kButtonCentreY); }, -1},
      {"click beside the buttons", [](HostRig& r, int f) {
         r.Click(f + 1, kBoxLeft + 5, kButtonCentreY);
         r.Key(f + 4, vk::Return);
       }, 1},
      {"Enter on the focus", [](HostRig& r, int f) { r.Key(f + 1, vk::Return); }, 1},
      {"Space on the focus", [](HostRig& r, int f) { r.Key(f + 1, vk::Space); }, 1},
      {"Tab, Enter", [](HostRig& r, int f) {
         r.Key(f + 1, vk::Tab);
         r.Key(f + 3, vk::Return);
       }, 0},
      {"Shift+Tab, Enter", [](HostRig& r, int f) {
         Event shift;
         shift.kind = EventKind::KeyDown;
         shift.key = vk::LShift;
         r.At(f + 1, shift);
         r.Key(f + 1, vk::Tab);
         shift.kind = EventKind::KeyUp;
         r.At(f + 2, shift);
         r.Key(f + 3, vk::Return);
       }, -1},
      {"Left, Enter", [](HostRig& r, int f) {
         r.Key(f + 1, vk::Left);
         r.Key(f + 3, vk::Return);
       }, -1},
      {"shortcut N", [](HostRig& r, int f) { r.Key(f + 1, 'N'); }, 0},
      {"shortcut C", [](HostRig& r, int f) { r.Key(f + 1, 'C'); }, -1},
      {"Escape", [](HostRig& r, int f) { r.Key(f + 1, vk::Escape); }, 0},
      {"the window's close box", [](HostRig& r, int f) { r.At(f + 1, Event{EventKind::CloseRequest}); }, 0},
  };
  HostRig rig;
  HostedMessageBoxes hosted(rig.host);
  MessageDialogs dialogs(hosted);
  for (const Case& c : cases) {
    const int opened = rig.frame;
    c.input(rig, opened);
    EXPECT_EQ(Ask(dialogs, Box::Three), c.answer) << c.name;
    EXPECT_LT(rig.frame - opened, 20) << c.name;
  }
}

TEST(DialogHost, DrawsTheBoxOverThePicture) {
  LogGuard log;
  HostRig rig;
  rig.host.SetAnswered(true);
  HostedMessageBoxes hosted(rig.host);
  MessageDialogs dialogs(hosted);
  dialogs.SetApplicationTitle("\x83\x65\x83\x58\x83\x67");  // "テスト"
  dialogs.ShowYesNoCancelDialog("", "\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48%%%nline two", "Yes(Y)",
                                "No(N)", "Cancel(C)");
  ASSERT_GE(rig.shown.size(), 1u);
  const std::vector<uint32_t>& picture = rig.shown.front();
  auto at = [&](int x, int y) { return picture[static_cast<size_t>(y) * 640 + x] & 0xFFFFFF; };
  auto ground = [&](int x, int y) { return rig.backdrop[static_cast<size_t>(y) * 640 + x] & 0xFFFFFF; };
  // Around the box the picture stays as it was.
  for (auto [x, y] : {std::pair{10, 10}, {49, 250}, {591, 250}, {320, 178}, {320, 320}, {639, 479}})
    EXPECT_EQ(at(x, y), ground(x, y)) << x << "," << y;
  // The client area's face, the buttons' face and the focus frame of the Yes button.
  EXPECT_EQ(at(kBoxLeft + 300, kClientTop + 70), 0xF0F0F0u);
  EXPECT_EQ(at(kBoxLeft + 16 + 100, kClientTop + 73 + 20), 0xE1E1E1u);
  EXPECT_EQ(at(kBoxLeft + 272 + 1, kClientTop + 73 + 12), 0x0078D7u);
  EXPECT_NE(at(kBoxLeft + 408 + 1, kClientTop + 73 + 12), 0x0078D7u);
  // The same picture on every run (the pinned font, ImGui and FreeType of the distribution).
  EXPECT_EQ(test::PictureDigest(picture), "9EF2AFCADE878388883FC7489F46745709A6AFC3A760DF9C6D3AEF511C436514");
}

// A form drawing more than 65,536 vertices (16-bit indices reach no further in one draw
// list): each of 20,000 one-pixel squares (four vertices each) lands in its place.
class ManySquaresForm : public DialogForm {
 public:
  static constexpr int kSide = 200, kCount = 20000;
  std::string_view Kind() const override { return "squares"; }
  std::string Caption() const override { return "Squares"; }
  void ClientSize(int& width, int& height) const override {
    width = kSide + 4;
    height = kCount / kSide + 4;
  }
  void Build(DialogFrame& frame) override {
    const ImVec2 origin = ImGui::GetWindowPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (int i = 0; i < kCount; ++i) {
      const float x = origin.x + 2 + static_cast<float>(i % kSide), y = origin.y + 2 + static_cast<float>(i / kSide);
      draw->AddRectFilled(ImVec2(x, y), ImVec2(x + 1, y + 1), Colour(i));
    }
  }
  // Opaque, and different from its neighbours.
  static ImU32 Colour(int i) { return IM_COL32(i & 0xFF, (i >> 8) & 0xFF, 0x80 | (i % 3), 0xFF); }
};

TEST(DialogHost, AFormMayDrawMoreVerticesThanSixteenBitIndicesReach) {
  LogGuard log;
  HostRig rig;
  rig.host.SetAnswered(true);
  ManySquaresForm form;
  rig.host.QueueAnswers(Answers("close"));
  rig.host.RunModal(form);
  ASSERT_GE(rig.shown.size(), 1u);
  // The form is centred: its client area starts at ((640 - 204) / 2, (480 - 122) / 2 + 18), the
  // squares two pixels in.
  const int left = 218 + 2, top = 179 + 18 + 2;
  for (int i = 0; i < ManySquaresForm::kCount; ++i) {
    const uint32_t shown = rig.shown.front()[static_cast<size_t>(top + i / ManySquaresForm::kSide) * 640 +
                                             static_cast<size_t>(left + i % ManySquaresForm::kSide)];
    const ImU32 c = ManySquaresForm::Colour(i);
    ASSERT_EQ(shown & 0xFFFFFF, (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF)) << "square " << i;
  }
}

TEST(DialogHost, TheExitDialogAsDrawnAndAnswered) {
  LogGuard log;
  // 425 pixels wide: from x = 107; its close box at the title bar's right end.
  struct Case {
    const char* name;
    std::function<void(HostRig&, int)> input;  // given the frame the dialog opens at
    int32_t answer;
  };
  const Case cases[] = {
      {"Enter on the focused Cancel", [](HostRig& r, int f) { r.Key(f + 1, vk::Return); }, kExitDialogCancel},
      {"the shared shortcut goes to Cancel", [](HostRig& r, int f) { r.Key(f + 1, 'A'); }, kExitDialogCancel},
      {"the close box", [](HostRig& r, int f) { r.Click(f + 1, 522, 188); }, kExitDialogCancel},
      {"Escape", [](HostRig& r, int f) { r.Key(f + 1, vk::Escape); }, kExitDialogCancel},
      {"Exit", [](HostRig& r, int f) { r.Click(f + 1, 107 + 16 + 56, kButtonCentreY); }, kExitDialogExit},
      {"Reset", [](HostRig& r, int f) { r.Click(f + 1, 107 + 157 + 56, kButtonCentreY); }, kExitDialogReset},
  };
  HostRig rig;
  HostedMessageBoxes hosted(rig.host);
  MessageDialogs dialogs(hosted);
  dialogs.SetApplicationTitle("Demo");
  for (const Case& c : cases) {
    const int before = rig.frame;
    c.input(rig, before);
    EXPECT_EQ(ShowExitDialog(dialogs, "", "%%%app\x82\xF0\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48",
                             "(A)Exit", "(A)Reset", "(A)Cancel"),
              c.answer)
        << c.name;
    EXPECT_LT(rig.frame - before, 10) << c.name;
  }
  EXPECT_EQ(rig.host.Transcript().front().kind, "exit");
  EXPECT_EQ(rig.host.Transcript().front().caption, "Demo");
  EXPECT_EQ(test::PictureDigest(rig.shown.front()), "7E027B30EB6A36B0E57B5898A90823772E8274BF154358B0CCACAEB55B73E8A2");
}

TEST(DialogHost, NewCharactersJoinTheAtlasBeforeTheFrameShows) {
  LogGuard log;
  auto firstFrame = [](const char* message) {
    HostRig rig;
    rig.host.SetAnswered(true);
    HostedMessageBoxes hosted(rig.host);
    MessageDialogs dialogs(hosted);
    dialogs.ShowMessageDialog("", message, "OK");
    return rig.shown.front();
  };
  // Characters the atlas lacks would show as the fallback glyph, "?".
  const auto fallback = firstFrame("??");
  EXPECT_NE(firstFrame("\x8A\xBF\x8E\x9A"), fallback);            // "漢字"
  EXPECT_NE(firstFrame("\xEA\x9F\xEA\xA0"), fallback);            // two rare kanji
  EXPECT_NE(firstFrame("\x8A\xBF\x8E\x9A"), firstFrame("\xEA\x9F\xEA\xA0"));
}

// A form with a text field, for the field's and the nesting tests.
class FieldForm : public DialogForm {
 public:
  std::string_view Kind() const override { return "field"; }
  std::string Caption() const override { return "Field"; }
  void ClientSize(int& width, int& height) const override {
    width = 300;
    height = 80;
  }
  void Build(DialogFrame& frame) override {
    frame.TextField("name", text, 8, 8, 200, 20, true);
    if (afterField) afterField();
    if (frame.Button("OK", "ok", 8, 40, 80, 25)) {
      if (onOk) {
        frame.After([this, &frame] { onOk(frame); });
      } else {
        frame.Close(1, "ok");
      }
    }
    if (frame.Button("Cancel", "cancel", 100, 40, 80, 25)) frame.Close(0, "cancel");
  }
  int CloseResult() const override { return 0; }
  void Describe(platform::MessageBoxRecord& record) const override { record.input = text; }

  std::string text;
  std::function<void(DialogFrame&)> onOk;
  std::function<void()> afterField;
};

TEST(DialogHost, TextFieldsTakeTypedAndAnsweredText) {
  LogGuard log;
  {
    HostRig rig;
    rig.Type(1, "\xE5\x90\x8D");  // "名"
    rig.Type(2, "\xE5\x89\x8D");  // "前"
    bool inputOn = false;
    int rectWidth = 0;
    FieldForm form;
    form.afterField = [&] {
      if (!rig.window.TextInputOn()) return;
      inputOn = true;
      rectWidth = rig.window.TextInputRect()[2];
    };
    rig.Key(4, vk::Return);  // Enter in the field presses the default button
    EXPECT_EQ(rig.host.RunModal(form), 1);
    EXPECT_EQ(form.text, "\xE5\x90\x8D\xE5\x89\x8D");
    EXPECT_TRUE(inputOn);
    // The input method's rectangle is the field's, in picture pixels.
    EXPECT_EQ(rectWidth, 200);
    EXPECT_FALSE(rig.window.TextInputOn());
  }
  {
    HostRig rig;
    rig.host.SetAnswered(true);
    rig.host.QueueAnswers(Answers("text:Ann\\, the 2nd,ok"));
    FieldForm form;
    form.text = "old";
    EXPECT_EQ(rig.host.RunModal(form), 1);
    EXPECT_EQ(form.text, "Ann, the 2nd");
    EXPECT_EQ(rig.host.Transcript()[0].kind, "field");
    EXPECT_EQ(rig.host.Transcript()[0].answer, "ok");
    EXPECT_EQ(rig.host.Transcript()[0].input, "Ann, the 2nd");
  }
}

// A form that waits for the player is shown when it draws something new, not at every
// frame: a box once, a field as its caret blinks; an expose shows the picture whole again.
TEST(DialogHost, AFormIsShownOnlyWhenItDrawsSomethingNew) {
  LogGuard log;
  constexpr int kSeconds = 3;
  {
    HostRig rig;
    rig.host.SetAnswered(true);
    HostedMessageBoxes hosted(rig.host);
    MessageDialogs drawn(hosted);
    rig.host.QueueAnswers(Answers(("wait:" + std::to_string(kSeconds * 1000) + ",no").c_str()));
    rig.frameLimit = 1000;
    platform::Event expose;
    expose.kind = platform::EventKind::Expose;
    rig.At(100, expose);
    EXPECT_EQ(Ask(drawn, Box::Two), 0);
    EXPECT_GE(rig.frame, kSeconds * 1000 / DialogHost::kFrameMs);
    // The box, the box again after the expose, and the picture put back as it closes.
    EXPECT_EQ(rig.presents, 3) << rig.presents;
    EXPECT_GE(rig.window.UploadedRows(), 2 * 480);
    EXPECT_EQ(rig.shown.back(), rig.backdrop);
  }
  {
    HostRig rig;
    rig.host.SetAnswered(true);
    rig.host.QueueAnswers(Answers(("text:Ann,wait:" + std::to_string(kSeconds * 1000) + ",ok").c_str()));
    rig.frameLimit = 1000;
    FieldForm form;
    EXPECT_EQ(rig.host.RunModal(form), 1);
    EXPECT_EQ(form.text, "Ann");
    // The caret blinks a few times a second; every other frame draws what was shown.
    EXPECT_GE(rig.presents, kSeconds) << rig.presents;
    EXPECT_LE(rig.presents, kSeconds * 4 + 4) << rig.presents;
    EXPECT_GE(rig.frame, kSeconds * 1000 / DialogHost::kFrameMs);
  }
}

TEST(DialogHost, FormsNestAndTheirDepthIsBounded) {
  LogGuard log;
  HostRig rig;
  rig.host.SetAnswered(true);
  // OK opens a box over the form; its Yes closes the form.
  rig.host.QueueAnswers(Answers("ok,no,ok,yes"));
  HostedMessageBoxes hosted(rig.host);
  MessageDialogs dialogs(hosted);
  FieldForm form;
  int asked = 0;
  std::vector<uint32_t> underBox;
  form.onOk = [&](DialogFrame& frame) {
    ++asked;
    EXPECT_EQ(rig.host.Depth(), 1);
    underBox = rig.shown.back();
    if (dialogs.ShowYesNoDialog("", "Sure?", "", "") == 1) frame.Close(1, "ok");
  };
  EXPECT_EQ(rig.host.RunModal(form), 1);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(rig.host.Depth(), 0);
  // The box was drawn over the form: where the box leaves the form visible, the form shows.
  const auto& transcript = rig.host.Transcript();
  ASSERT_EQ(transcript.size(), 3u);
  EXPECT_EQ(transcript[0].answer, "no");
  EXPECT_EQ(transcript[1].answer, "yes");
  EXPECT_EQ(transcript[2].kind, "field");

  // Forms past the depth bound, and any after the shutdown, answer as closed at once.
  struct Deep : DialogForm {
    Deep(DialogHost& h, int& d) : host(h), deepest(d) {}
    std::string_view Kind() const override { return "deep"; }
    std::string Caption() const override { return "Deep"; }
    void ClientSize(int& w, int& h) const override { w = h = 100; }
    void Build(DialogFrame& frame) override {
      deepest = std::max(deepest, host.Depth());
      frame.After([this, &frame] {
        Deep inner(host, deepest);
        frame.Close(host.RunModal(inner) + 1, "ok");
      });
    }
    int CloseResult() const override { return 100; }
    DialogHost& host;
    int& deepest;
  };
  HostRig deep;
  int deepest = 0;
  Deep outer(deep.host, deepest);
  EXPECT_EQ(deep.host.RunModal(outer), 100 + DialogHost::kMaxDepth);
  EXPECT_EQ(deepest, DialogHost::kMaxDepth);
  ASSERT_FALSE(ErrorLogLines().empty());
  EXPECT_FALSE(ErrorFlag());
  const size_t shown = deep.shown.size();
  deep.host.Shutdown();
  EXPECT_EQ(deep.host.RunModal(outer), 100);
  EXPECT_EQ(deep.shown.size(), shown);
}

TEST(DialogHost, RunsOutOfFramesOrWindowAsClosed) {
  LogGuard log;
  {
    HostRig rig;
    rig.frameLimit = 3;
    FieldForm form;
    EXPECT_EQ(rig.host.RunModal(form), 0);
    EXPECT_EQ(rig.host.Transcript()[0].answer, "close");
  }
  {
    // The end of the process reaches the form's owner, which closes the window.
    HostRig rig;
    std::vector<platform::EventKind> passed;
    rig.host.SetEventSink([&](const platform::Event& e) {
      passed.push_back(e.kind);
      if (e.kind == platform::EventKind::Terminate) rig.window.Close();
    });
    rig.At(2, platform::Event{platform::EventKind::Deactivated});
    rig.At(3, platform::Event{platform::EventKind::Terminate});
    FieldForm form;
    EXPECT_EQ(rig.host.RunModal(form), 0);
    EXPECT_EQ(passed, (std::vector{platform::EventKind::Deactivated, platform::EventKind::Terminate}));
    EXPECT_LT(rig.frame, 5);
  }
}

TEST(DialogHost, KeysHeldWhenTheFormOpenedAreLetGoAfter) {
  LogGuard log;
  HostRig rig;
  platform::EventInputDevice input;
  platform::Event e;
  e.kind = platform::EventKind::KeyDown;
  e.key = vk::Return;
  input.HandleEvent(e);
  e.kind = platform::EventKind::MouseDown;
  e.key = 1;
  input.HandleEvent(e);
  e.kind = platform::EventKind::KeyDown;
  e.key = 'Z';
  input.HandleEvent(e);
  rig.host.SetInputDevice(&input);
  // Z is still held when the form closes; Enter and the button were let go inside it.
  platform::Event z{platform::EventKind::KeyDown, 'Z'};
  rig.At(1, z);
  rig.Key(2, vk::Escape);
  FieldForm form;
  rig.host.RunModal(form);
  EXPECT_FALSE(input.IsKeyDown(vk::Return));
  EXPECT_FALSE(input.IsKeyDown(1));
  EXPECT_TRUE(input.IsKeyDown('Z'));
}

}  // namespace
}  // namespace kel
