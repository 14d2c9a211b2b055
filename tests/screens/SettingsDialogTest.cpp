// The settings dialog in the running engine: opened by the engine's request with its start
// page, the volume heard while the slider moves and the old one heard again after Cancel,
// the settings applied on closing, the reset question through the message boxes.

#include "screens/SettingsDialog.h"

#include <gtest/gtest.h>

#include <functional>

#include "animation/AnimationMedia.h"
#include "sound/NullSound.h"
#include "tests/engine/EngineRig.h"

namespace kel {
namespace {

using test::EngineRig;
using Files = std::vector<tools::ArchiveEntry>;

constexpr const char* kIdle = "@@reset\r\n@@top\r\n\\wait,999999\r\n";

// A view run by the test.
class ScriptedView : public SettingsView {
 public:
  explicit ScriptedView(std::function<bool(SettingsModel&)> run) : run_(std::move(run)) {}
  bool Run(SettingsDialog& dialog) override { return run_(dialog.Model()); }

 private:
  std::function<bool(SettingsModel&)> run_;
};

class GroupSound : public NullSound {
 public:
  GroupSound() { volumes.fill(256); }
  void SetGroupVolume(int group, int32_t volume) override {
    if (group >= 0 && group < 16) volumes[static_cast<size_t>(group)] = volume;
  }
  int32_t GroupVolume(int group) const override {
    return group >= 0 && group < 16 ? volumes[static_cast<size_t>(group)] : 256;
  }
  std::array<int32_t, 16> volumes{};
};

struct DialogRig {
  explicit DialogRig(std::function<bool(SettingsModel&)> run, Files files = {{"StartUp.s", kIdle}})
      : rig(std::move(files)) {
    rig.sound = &sound;
    rig.makeConfigDialog = [this, run] {
      // The engine exists by the time it makes its dialog.
      MessageDialogs* boxes = askThroughBoxes ? &rig.engine->Dialogs() : nullptr;
      auto made = std::make_unique<SettingsDialog>(std::make_unique<ScriptedView>(run), boxes, nullptr, nullptr);
      dialog = made.get();
      return made;
    };
  }
  // Opens the dialog as the engine does on a request.
  void Request(int32_t page) {
    rig.System().SetState(kStateConfig, page);
    rig.Step();
  }
  GroupSound sound;
  EngineRig rig;
  SettingsDialog* dialog = nullptr;
  bool askThroughBoxes = false;
};

TEST(SettingsDialog, CancelAfterMovingTheBgmSliderBringsTheOldVolumeBack) {
  std::vector<int32_t> heard;
  DialogRig d([&](SettingsModel& m) {
    m.SetSliderPosition(SettingsSlider::Bgm, 2);
    heard.push_back(SystemConfig().BGMVolume);
    return false;
  });
  ASSERT_TRUE(d.rig.Start("BGMVolume=200\r\n"));
  EXPECT_EQ(d.sound.volumes[0], 200);
  d.Request(-1);
  EXPECT_EQ(heard, std::vector<int32_t>{51});
  EXPECT_EQ(SystemConfig().BGMVolume, 200);
  EXPECT_EQ(d.sound.volumes[0], 200) << "heard again after Cancel";
  EXPECT_EQ(d.rig.System().State, kStateGame);
  EXPECT_EQ(d.dialog->Shows(), 1);
}

// OK keeps the changes and applies them on closing: the message windows' opacity and the
// cache size, which take effect only then.
TEST(SettingsDialog, OkAppliesTheSettingsWhenItCloses) {
  DialogRig d([](SettingsModel& m) {
    m.SetSliderPosition(SettingsSlider::Bgm, 5);
    m.SetSliderPosition(SettingsSlider::MessageAlpha, 4);
    EXPECT_EQ(MessageWindowOpacity(), 255) << "not before the dialog closes";
    return true;
  });
  ASSERT_TRUE(d.rig.Start());
  d.Request(-1);
  EXPECT_EQ(SystemConfig().MessageAlpha, 102);
  EXPECT_EQ(MessageWindowOpacity(), 102);
  EXPECT_EQ(d.sound.volumes[0], 127);
  SetMessageWindowOpacity(255);
}

TEST(SettingsDialog, RequestsChooseTheStartPage) {
  std::vector<int> pages;
  DialogRig d(
      [&](SettingsModel& m) {
        pages.push_back(m.Page());
        m.SetPage(kSettingsMessage);
        return true;
      },
      Files{{"StartUp.s", kIdle}, {"System\\Voice\\VoiceData.dat", "show=enable\r\ngui[0]=0,A,B,,,\r\n"}});
  ASSERT_TRUE(d.rig.Start());
  d.Request(2);   // the voice page
  d.Request(-1);  // the page shown last
  d.Request(1);   // the volume page
  EXPECT_EQ(pages, (std::vector<int>{kSettingsVoice, kSettingsMessage, kSettingsVolume}));
}

// The voice page's captions follow the script's variables as the dialog opens.
TEST(SettingsDialog, VoicePanelsFollowTheScriptsVariables) {
  std::vector<std::string> captions;
  DialogRig d(
      [&](SettingsModel& m) {
        for (const VoicePanel& panel : m.VoicePanels()) captions.push_back(panel.Caption());
        return false;
      },
      Files{{"StartUp.s", "@@reset\r\n@@top\r\n\\gvar,int,met,gone\r\n\\gvar,str,named\r\n"
                          "\\cal,met=1\r\n\\cal,gone=2\r\n\\cal,named=\"1\"\r\n\\wait,999999\r\n"},
            {"System\\Voice\\VoiceData.dat",
             "show=enable\r\ngui[0]=0,A,a,,,met\r\ngui[1]=0,B,b,,,gone\r\ngui[2]=0,C,c,,,named\r\n"
             "gui[3]=0,D,d,,,nobody\r\ngui[4]=0,E,e,,,\r\n"}});
  ASSERT_TRUE(d.rig.Start());
  d.rig.Step(2);
  d.Request(-1);
  EXPECT_EQ(captions, (std::vector<std::string>{"A", "b", "c", "D", "E"}));
  EXPECT_EQ(ErrorLogLines().size(), 0u) << "an unknown variable is no error";
}

TEST(SettingsDialog, ResetAsksThroughTheMessageBoxes) {
  DialogRig d(
      [](SettingsModel& m) {
        SystemConfig().FPSLimit = 80;
        m.ResetPage(kSettingsSystem);
        return true;
      },
      Files{{"StartUp.s", kIdle},
            {"System\\etc\\Config.txt", "FPSLimit=60\r\n"},
            {"System\\etc\\Message.txt", "CONFIGRESET_Text=Reset?\r\nCONFIGRESET_Yes=Y\r\nCONFIGRESET_No=N\r\n"}});
  d.askThroughBoxes = true;
  d.rig.boxes.Queue(*platform::ScriptedMessageBoxes::ParseAnswers("no,yes"));
  ASSERT_TRUE(d.rig.Start());
  d.Request(-1);
  EXPECT_EQ(SystemConfig().FPSLimit, 80) << "No";
  d.Request(-1);
  EXPECT_EQ(SystemConfig().FPSLimit, 60) << "Yes";
  const auto& transcript = d.rig.boxes.Transcript();
  ASSERT_EQ(transcript.size(), 2u);
  EXPECT_EQ(transcript[0].caption, "Rig");
  EXPECT_EQ(transcript[0].buttons, (std::vector<std::string>{"Y", "N"}));
}

TEST(SettingsDialog, EnvironmentReportTakesTheFactsGiven) {
  SettingsDialog dialog(nullptr, nullptr, [] { return ReportFacts{"2024/01/02", "T", "/p", "v"}; },
                        [](std::string_view key) { return key == "OS,Name" ? std::string("Linux") : std::string(); });
  const std::string report = dialog.EnvironmentReport();
  EXPECT_NE(report.find("Date   :2024/01/02\r\n"), std::string::npos);
  EXPECT_NE(report.find("Name   :Linux\r\n"), std::string::npos);
  // Without a view the dialog shows nothing and changes nothing.
  InitSystemConfig();
  SystemConfig().FPSLimit = 33;
  dialog.ShowModal();
  EXPECT_EQ(SystemConfig().FPSLimit, 33);
}

}  // namespace
}  // namespace kel
