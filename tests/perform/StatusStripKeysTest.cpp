// The status strip over a scripted performance: a key script records a take, saves into a presets
// folder that refuses the file, loads a preset that is not there, saves where it can and arms
// learn; at each step the strip's lines say what a performer must see. Then the help key and the
// quit chord. The keys go through the key tables as typed ones do; the clock is the fixed-step one.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/DemoRecorder.h"
#include "app/KeyScript.h"
#include "app/window/ControlPages.h"
#include "app/window/ControlWindow.h"
#include "platform/Clock.h"
#include "tests/perform/PerformTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The strip's texts for a state, joined by " | ".
std::string stripTexts(const StatusState& st) {
    std::string joined;
    for (const OverlayItem& it : statusStripItems(st, 800)) {
        if (it.kind != OverlayItem::Kind::Text) continue;
        joined += (joined.empty() ? "" : " | ") + it.text;
    }
    return joined;
}

// Runs the loop's key handling frame by frame as the performance mode does (the layer's keys, the
// loop's, the take keys, the take's step), 40 ms a frame, until `untilMs`; the strip's state is
// kept at each time of `checks`.
class ScriptedRun {
  public:
    explicit ScriptedRun(PerformApp& p) : p_(p), control_(nullptr) {
        control_.keyNamer = [](int vk) {
            return vk == kHelpKey ? std::string("^") : std::string();
        };
        control_.listenToMessages();
        p.app.demo = std::make_unique<DemoRecorder>(&p.app);
        p.app.transport = std::make_unique<DemoTransport>(*p.app.demo);
    }

    std::map<int, StatusState> run(const std::string& script, int untilMs,
                                   const std::vector<int>& checks) {
        KeyScript keys;
        std::string error;
        EXPECT_TRUE(parseKeyScript(script, keys, error)) << error;
        KeyScriptPlayer player(keys);
        std::map<int, StatusState> seen;
        for (int t = 0; t <= untilMs; t += 40) {
            for (const KeyEvent& e : player.due(t)) e.down ? p_.down(e.vk) : p_.up(e.vk);
            App& app = p_.app;
            app.loopElapsedMs = t;
            app.layers[app.currentLayer]->handleKeys();
            app.handleLoopKeys(40);
            if (p_.window.takePressed(VK_F1 + 8)) app.toggleRecording();
            if (p_.window.takePressed(VK_F1 + 10)) app.togglePlayback();
            for (int& latch : p_.window.keyPressed) latch = 0;
            app.transport->step(t);
            for (int c : checks) {
                if (c == t) control_.gatherStatus(app, seen[c]);
            }
            platform::advanceFrame();
        }
        return seen;
    }

  private:
    PerformApp& p_;
    ControlWindow control_;
};

// The fixed-step clock for one test: 40 ms a frame, the real clock again afterwards.
struct FixedClock {
    FixedClock() { platform::useFixedStep(40); }
    ~FixedClock() { platform::useFixedStep(0); }
};

}  // namespace

TEST(StatusStripKeys, ATakeAFailedSaveAndAMissingPresetShowInTheStrip) {
    ScratchFolder folder;
    FixedClock clock;
    PerformApp p;
    p.app.layers[0]->effectIndex = 2;
    // A presets folder that refuses the save (also for root, as CI runs): where the set's folder
    // should be lies a file.
    fs::create_directories("presets/brisko/left/bank0");
    std::ofstream("presets/brisko/left/bank0/set0") << "not a folder";

    ScriptedRun run(p);
    const auto seen = run.run(R"(# record, save where it is refused, load what is not there
200 F9
1400 ctrl+F2
1600 F5
2400 F9
2800 shift+1
3000 ctrl+F3
3200 A
3300 E
)",
                              8000, {1000, 1440, 1640, 2200, 2440, 3040, 3400, 7960, 8000});
    const std::string failedSave = "cannot write presets/brisko/left/bank0/set0/preset_1.prl";
    const std::string missing = "F5: no preset here (presets/brisko/left/bank0/set0/preset_4.prl: no such file)";

    const StatusState& recording = seen.at(1000);
    EXPECT_EQ(recording.take, StatusState::Take::Recording);
    EXPECT_NE(stripTexts(recording).find("REC 0:00"), std::string::npos) << stripTexts(recording);
    // The take's length counts from the F9 press.
    EXPECT_NE(stripTexts(seen.at(2200)).find("REC 0:02"), std::string::npos)
        << stripTexts(seen.at(2200));
    ASSERT_FALSE(seen.at(1440).lines.empty());
    EXPECT_EQ(seen.at(1440).lines[0].rfind(failedSave, 0), 0u) << seen.at(1440).lines[0];
    // The newest line first, the one before it under it.
    ASSERT_EQ(seen.at(1640).lines.size(), 2u);
    EXPECT_EQ(seen.at(1640).lines[0], missing);
    EXPECT_EQ(seen.at(1640).lines[1].rfind(failedSave, 0), 0u);
    EXPECT_NE(stripTexts(seen.at(1640)).find(missing), std::string::npos);

    const StatusState& stopped = seen.at(2440);
    EXPECT_EQ(stopped.take, StatusState::Take::None);
    ASSERT_FALSE(stopped.lines.empty());
    EXPECT_EQ(stopped.lines[0].rfind("take saved to demodata.prd", 0), 0u) << stopped.lines[0];
    EXPECT_EQ(stripTexts(stopped).find("REC"), std::string::npos);

    ASSERT_FALSE(seen.at(3040).lines.empty());
    EXPECT_EQ(seen.at(3040).lines[0], "saved bank 0 set 1 F3 (the left side)");
    EXPECT_TRUE(fs::is_regular_file("presets/brisko/left/bank0/set1/preset_2.prl"));

    const StatusState& learning = seen.at(3400);
    EXPECT_TRUE(learning.learnArmed);
    EXPECT_EQ(learning.learnSlot, 10);
    EXPECT_NE(stripTexts(learning).find("LEARN slot 10"), std::string::npos);

    // A line stays five seconds: the save at 3000 is still there at 7960, gone at 8000.
    EXPECT_FALSE(seen.at(7960).lines.empty());
    EXPECT_TRUE(seen.at(8000).lines.empty());
}

TEST(StatusStripKeys, TheHelpKeyAndTheQuitChord) {
    ScratchFolder folder;
    PerformApp p;
    p.chord({}, kHelpKey);
    EXPECT_TRUE(p.app.helpOn);
    EXPECT_EQ(p.window.quitRequested, 0);
    p.chord({}, kHelpKey);
    EXPECT_FALSE(p.app.helpOn);
    // The quit key alone, or with one modifier, does nothing; Escape does nothing.
    p.chord({}, kQuitKey);
    p.chord({VK_CONTROL}, kQuitKey);
    p.chord({VK_SHIFT}, kQuitKey);
    p.chord({}, VK_ESCAPE);
    EXPECT_EQ(p.window.quitRequested, 0);
    p.chord({VK_CONTROL, VK_SHIFT}, kQuitKey);
    EXPECT_EQ(p.window.quitRequested, 1);
}
