// The interactive loop's own keys: layer swap, bank/set/side selection with preset save, load
// and undo on disk, mute, main-source cycling, input gain and the overlay switch.
#include <cmath>
#include <filesystem>

#include "engine/PresetRecords.h"
#include "io/DataFile.h"
#include "tests/inputs/FakeMidiPorts.h"
#include "tests/perform/PerformTestSupport.h"

namespace fs = std::filesystem;

TEST(LoopKeys, HoldingOneDigitAndPressingAnotherSwapsLayersWithoutSelecting) {
    PerformApp p;
    Layer* second = p.app.layers[1];
    Layer* fifth = p.app.layers[4];
    p.app.currentLayer = 6;
    p.down('2');
    p.frame();  // pressing 2 alone selects layer 1, as a plain digit does
    EXPECT_EQ(p.app.currentLayer, 1);
    p.app.currentLayer = 6;
    p.down('5');  // 2 still held
    p.frame();
    EXPECT_EQ(p.app.layers[1], fifth);
    EXPECT_EQ(p.app.layers[4], second);
    EXPECT_EQ(p.app.currentLayer, 6);
}

TEST(LoopKeys, BankSetAndSaveWriteThePresetOfTheCurrentSide) {
    for (int layer : {2, 5}) {
        ScratchFolder folder;
        PerformApp p;
        p.app.currentLayer = layer;
        p.app.layers[layer]->effectIndex = 3;
        p.chord({VK_CONTROL, VK_SHIFT}, '3');
        p.chord({VK_SHIFT}, '4');
        EXPECT_EQ(p.app.currentBank, 3);
        EXPECT_EQ(p.app.currentSet, 4);
        p.chord({VK_CONTROL}, VK_F1 + 1);
        const std::string side = layer < 4 ? "left" : "right";
        const fs::path file = fs::path("presets/brisko") / side / "bank3/set4/preset_1.prl";
        ASSERT_TRUE(fs::exists(file)) << file;
        // Four layer records, the side's layer 2 (index 1 within the side for layer 5) shows 3.
        DataFile f(file.string(), "rb");
        Layer read(&p.app);
        for (int i = 0; i <= layer % 4; ++i) loadLayer(read, f);
        EXPECT_EQ(read.effectIndex, 3);
        EXPECT_FALSE(fs::exists(fs::path("presets/brisko") / (layer < 4 ? "right" : "left")));
    }
}

TEST(LoopKeys, LoadKeepsAnUndoAndF12RestoresIt) {
    ScratchFolder folder;
    PerformApp p;
    p.app.layers[0]->effectIndex = 2;
    p.chord({VK_CONTROL}, VK_F1 + 4);  // save preset 4 with layer 0 on effect 2
    p.app.layers[0]->effectIndex = 5;
    p.chord({}, VK_F1 + 4);  // load it: effect 2 again, effect 5 kept in the undo slot
    EXPECT_EQ(p.app.layers[0]->effectIndex, 2);
    p.chord({}, VK_F12);
    EXPECT_EQ(p.app.layers[0]->effectIndex, 5);
}

TEST(LoopKeys, F12WithoutUndoSlotChangesNothing) {
    ScratchFolder folder;
    PerformApp p;
    for (int i = 0; i < 8; ++i) p.app.layers[i]->effectIndex = i % 6;
    p.app.layers[2]->blocks[2].slots[12].slider1 = 7.5;
    p.chord({}, VK_F12);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.app.layers[i]->effectIndex, i % 6);
    EXPECT_DOUBLE_EQ(p.app.layers[2]->blocks[2].slots[12].slider1, 7.5);
    EXPECT_FALSE(fs::exists("presets/undo.prl"));
}

TEST(LoopKeys, CtrlDigitMutesTabCyclesTheMainSourceAndTheSlashKeyTogglesTheOverlay) {
    PerformApp p;
    p.chord({VK_CONTROL}, '7');
    EXPECT_TRUE(p.app.layers[6]->mute);
    EXPECT_EQ(p.app.currentLayer, 0);
    p.chord({VK_CONTROL}, '7');
    EXPECT_FALSE(p.app.layers[6]->mute);

    p.app.mainSourceMode = 6;
    p.chord({}, VK_TAB);
    EXPECT_EQ(p.app.mainSourceMode, 7);
    p.chord({}, VK_TAB);
    EXPECT_EQ(p.app.mainSourceMode, 0);

    EXPECT_FALSE(p.app.debugOn);
    p.chord({}, VK_OEM_2);
    EXPECT_TRUE(p.app.debugOn);
    p.chord({}, VK_OEM_2);
    EXPECT_FALSE(p.app.debugOn);
}

TEST(LoopKeys, PageUpHeldForOneSecondGrowsTheGainExponentially) {
    PerformApp p;
    const double g = 2.0;
    p.audio.gain = g;
    p.down(VK_PRIOR);
    for (int ms = 0; ms < 1000; ++ms) p.frame(1);
    p.up(VK_PRIOR);
    EXPECT_NEAR(p.audio.gain, (g + 0.1) * std::exp(1.0) - 0.1, 0.01);

    // Page Down lowers it the same way, never below 0.0001.
    p.down(VK_NEXT);
    for (int ms = 0; ms < 20000; ++ms) p.frame(1);
    EXPECT_DOUBLE_EQ(p.audio.gain, 0.0001);
}

TEST(LoopKeys, BothPageKeysCalibrateTheGainToTheLatestPeak) {
    struct Case {
        double gain, peak, expected;
    };
    const Case cases[] = {
        {4.0, 32.0, 8.0},          // the peak read 32 at gain 4: gain 8 makes it 64
        {4.0, 0.0, 64.0 / (0.001 / 4.0)},  // no peak yet: taken as 0.001
        {0.0, 10.0, 0.0001},       // a zero gain cannot be calibrated: the floor
    };
    for (const Case& c : cases) {
        PerformApp p;
        p.audio.gain = c.gain;
        p.audio.peakDeviation = c.peak;
        p.down(VK_PRIOR);
        p.down(VK_NEXT);
        p.frame();
        EXPECT_DOUBLE_EQ(p.audio.gain, c.expected) << c.gain << " " << c.peak;
        EXPECT_EQ(p.audio.peakDeviation, 0.0);
    }
}

TEST(LoopKeys, EscapeIsNoKeyOfTheLoop) {
    PerformApp p;
    p.chord({}, VK_ESCAPE);
    EXPECT_EQ(p.window.quitRequested, 0);
}

TEST(LoopKeys, UndoRestoresTheSideTheLoadReplacedWhicheverSideIsCurrent) {
    ScratchFolder folder;
    PerformApp p;
    p.app.layers[0]->effectIndex = 2;
    p.chord({VK_CONTROL}, VK_F1 + 4);  // left preset 4 shows effect 2
    p.app.layers[0]->effectIndex = 5;
    p.chord({}, VK_F1 + 4);  // loaded on the left: effect 5 goes to the undo slot
    for (int i = 4; i < 8; ++i) p.app.layers[i]->effectIndex = 3;
    p.chord({}, '7');  // the right side is current
    p.chord({}, VK_F12);
    EXPECT_EQ(p.app.layers[0]->effectIndex, 5) << "the left side's layers come back";
    for (int i = 4; i < 8; ++i) EXPECT_EQ(p.app.layers[i]->effectIndex, 3) << "right layer " << i;
}

TEST(LoopKeys, TheLitPresetIsTheSetOnScreen) {
    ScratchFolder folder;
    PerformApp p;
    PresetLibrary& presets = p.app.presets;
    EXPECT_EQ(presets.shownPreset(0), -1);
    p.app.layers[0]->effectIndex = 1;
    p.chord({VK_CONTROL}, VK_F1 + 1);  // saving preset 1 makes it the set on screen
    EXPECT_EQ(presets.shownPreset(0), 1);
    p.app.layers[0]->effectIndex = 2;
    p.chord({VK_CONTROL}, VK_F1 + 2);
    p.chord({}, VK_F1 + 1);
    EXPECT_EQ(presets.shownPreset(0), 1);
    p.chord({}, VK_F12);  // back to the set the load replaced
    EXPECT_EQ(presets.shownPreset(0), 2);
    EXPECT_EQ(p.app.layers[0]->effectIndex, 2);

    // A missing preset loads nothing, lights nothing and says so in one line.
    testing::internal::CaptureStderr();
    p.chord({}, VK_F1 + 5);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "F6: no preset here (" + PresetLibrary::presetPath(0, 0, 0, 5) +
                        ": no such file)\n");
    EXPECT_EQ(presets.shownPreset(0), 2);

    // Another bank shows other presets; coming back finds the set still lit; the right side
    // shows none of them.
    p.chord({VK_CONTROL, VK_SHIFT}, '4');
    EXPECT_EQ(presets.shownPreset(0), -1);
    p.chord({VK_CONTROL, VK_SHIFT}, '0');
    EXPECT_EQ(presets.shownPreset(0), 2);
    EXPECT_EQ(presets.shownPreset(1), -1);

    // A swap across the sides leaves neither side a stored set.
    p.down('1');
    p.down('6');
    p.frame();
    p.up('6');
    p.up('1');
    EXPECT_EQ(presets.shownPreset(0), -1);
}

TEST(LoopKeys, CtrlSpaceWithoutADeviceKeepsTheMidiFileAndSaysSo) {
    FakeMidiPorts ports;  // a MIDI system without devices
    PerformApp p;
    p.app.midi[0]->attachStandIn("song.mid");
    testing::internal::CaptureStderr();
    p.chord({VK_CONTROL}, VK_SPACE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MIDI input 1: no MIDI input devices; keeps \"song.mid\"\n");
    EXPECT_TRUE(p.app.midi[0]->isOpen());
    EXPECT_EQ(p.app.midi[0]->deviceName, "song.mid");
}

TEST(LoopKeys, AMidiDeviceThatComesBackIsReopenedWithOneLineEachWay) {
    FakeMidiPorts ports({"Keys:in 24:0"});
    PerformApp p;
    p.app.openLiveInputs();
    p.app.midi[0]->openNamed("Keys");
    ASSERT_TRUE(p.app.midi[0]->isOpen());
    ports.ports.clear();  // the cable comes out
    testing::internal::CaptureStderr();
    p.app.stepLiveInputs(1000);  // checked every two seconds only
    p.app.stepLiveInputs(2000);
    p.app.stepLiveInputs(4000);  // still away: nothing more said
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MIDI input: \"Keys:in 24:0\" lost; its notes are released\n");
    EXPECT_FALSE(p.app.midi[0]->isOpen());
    ports.ports = {"Other:in 20:0", "Keys:in 24:0"};  // back, at another number
    testing::internal::CaptureStderr();
    p.app.stepLiveInputs(6000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MIDI input: \"Keys:in 24:0\" is back\n");
    EXPECT_TRUE(p.app.midi[0]->isOpen());
    EXPECT_EQ(ports.opened[0], "Keys:in 24:0");
}
