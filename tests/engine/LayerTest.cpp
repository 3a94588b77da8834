// Layers: construction of the blocks, the order of toggle passes around the effect, muting,
// effect selection keys, the clipboard and the effect-preset keys.
#include "engine/Layer.h"

#include "engine/PresetRecords.h"
#include "tests/engine/EngineTestSupport.h"

TEST(Layer, BuildsOneDescribedBlockPerRegistryEntry) {
    // Three probe effects plus one entry that is not built give four blocks, one per registry
    // entry, built or not.
    TestEngine engine(3, 1);
    Layer layer;
    ASSERT_EQ(layer.blocks.size(), 4u);
    EXPECT_EQ(layer.effectIndex, -1);
    EXPECT_FALSE(layer.mute);
    for (int i = 0; i < 4; ++i) {
        const ParamBlock& b = layer.blocks[i];
        // Slots 0 to 9 carry the toggle names in every block, whatever the effect, and slot 10
        // starts on the time source.
        for (int k = 0; k < 10; ++k) EXPECT_EQ(b.slots[k].name, kToggleSlotNames[k]);
        EXPECT_EQ(b.slots[10].ctr, kSourceTime);
    }
    EXPECT_EQ(layer.blocks[1].effectId, 101);
    EXPECT_EQ(layer.blocks[1].effectName, "probe1");
    // 0.5 is the value ProbeEffect::describe writes to slot 11, so this shows describe ran for a
    // built entry.
    EXPECT_EQ(layer.blocks[1].slots[11].slider1, 0.5);
    // The entry that is not built leaves its block undescribed.
    EXPECT_EQ(layer.blocks[3].effectId, -1);
    EXPECT_EQ(layer.blocks[3].slots[11].slider1, 1.0);
}

TEST(Layer, RunsTheTogglePassesAroundTheEffectInOrder) {
    TestEngine engine;
    engine.attachPasses();
    Layer layer;
    layer.effectIndex = 2;
    ParamBlock& b = layer.blocks[2];
    // Slots 2 and 3 stay off, so the expected order has no entry for them; every other toggle is
    // switched on.
    for (int k : {0, 1, 4, 5, 6, 7, 8, 9}) b.slots[k].pool1 = 1;
    layer.update(100);
    const std::vector<std::string> expected = {
        "captureScreen 25", "multiplyBefore", "render probe2", "invertPass",
        "glowPass",         "glow2Pass",      "mosaicPass",    "bouncePass",
        "lineDistPass",     "multiplyAfter",  "blendBack 25",
    };
    // Comparing the whole vector checks both the order of the passes and that nothing extra ran.
    EXPECT_EQ(engine.log, expected);
}

TEST(Layer, TogglePassArguments) {
    TestEngine engine;
    engine.attachPasses();
    engine.sources.update();  // "time" reads 1
    Layer layer;
    layer.effectIndex = 0;
    ParamBlock& b = layer.blocks[0];
    b.slots[1].pool1 = 1;
    b.slots[1].slider1 = 5;        // clamped to 2 and stored back
    b.slots[1].ctr = kSourceTime;  // double1 = 100 * slider2 = 100
    b.slots[0].pool1 = 1;
    // Slot 0 on the time source with slider2 0.25 gives double1 = 100 * 1 * 0.25 = 25, the 25 used
    // in the blend values below.
    b.slots[0].ctr = kSourceTime;
    b.slots[0].slider1 = 0.5;
    b.slots[0].slider2 = 0.25;
    b.slots[0].choice = 3;
    b.slots[7].pool1 = 1;
    b.slots[7].choice = 3;
    layer.update(100);
    EXPECT_EQ(b.slots[1].slider1, 2.0);
    EXPECT_FLOAT_EQ(engine.passes.glowLevel, 2.5f);  // slider1 + double1 * 0.005
    EXPECT_DOUBLE_EQ(engine.passes.blendV, 0.625);   // 0.5 + 25 * 0.005
    // This is slider2 plus the same offset: 0.25 + 25 * 0.005.
    EXPECT_DOUBLE_EQ(engine.passes.blendA, 0.375);
    EXPECT_EQ(engine.passes.blendMode, 3);
    // Any choice but 0 hands slot 7 to the contrast/sharpen pass.
    EXPECT_NE(std::find(engine.log.begin(), engine.log.end(), "contrastSharpenPass linedist"),
              engine.log.end());
}

TEST(Layer, DrawsNothingWhenMutedEmptyOrUnbuilt) {
    TestEngine engine(2, 1);
    engine.attachPasses();
    const struct {
        const char* what;
        int effectIndex;
        bool mute;
    } cases[] = {
        {"muted", 0, true},
        {"no effect", -1, false},
        {"index past the registry", 7, false},
        {"entry not built yet", 2, false},
    };
    // Each case gets a fresh layer with slot 0 on in every block, so any pass or render would show
    // up in the cleared log; the case name tags a failure.
    for (const auto& c : cases) {
        engine.log.clear();
        Layer layer;
        layer.effectIndex = c.effectIndex;
        layer.mute = c.mute;
        for (ParamBlock& b : layer.blocks) b.slots[0].pool1 = 1;
        layer.update(500);
        EXPECT_TRUE(engine.log.empty()) << c.what;
    }
}

TEST(Layer, MutedLayerKeepsItsClockStill) {
    TestEngine engine;
    engine.sources.update();
    Layer layer;
    layer.effectIndex = 1;
    layer.update(1000);
    layer.toggleMute();
    layer.update(2000);
    // While muted, update(2000) leaves slot 10's double2 at the 1000 from the last unmuted update.
    EXPECT_DOUBLE_EQ(layer.blocks[1].slots[10].double2, 1000);
    layer.toggleMute();
    layer.update(5000);
    // The first unmuted update measures from 1000, the last time the block ran, so deltaMs is 5000
    // - 1000 = 4000 and double2 catches up to 5000.
    EXPECT_DOUBLE_EQ(layer.blocks[1].deltaMs, 4000);
    EXPECT_DOUBLE_EQ(layer.blocks[1].slots[10].double2, 5000);
}

TEST(Layer, PassesAbsentStillClampsGlow) {
    // No attachPasses here, so the context has no passes object; the effect still renders and the
    // glow slider is still clamped from -3 to -1.
    TestEngine engine;
    Layer layer;
    layer.effectIndex = 0;
    layer.blocks[0].slots[1].pool1 = 1;
    layer.blocks[0].slots[1].slider1 = -3;
    layer.update(10);
    EXPECT_EQ(layer.blocks[0].slots[1].slider1, -1.0);
    EXPECT_EQ(engine.log, std::vector<std::string>{"render probe0"});
}

TEST(LayerKeys, EffectChoiceWrapsAtTheRegistryCount) {
    // R steps the effect index down and T up, wrapping at the four entries; from -1, R lands on 3
    // and T on 0, and both keys together set -1.
    const struct {
        int start;
        bool r, t;
        int expected;
    } cases[] = {
        {3, false, true, 0},  {0, true, false, 3}, {-1, true, false, 3},
        {-1, false, true, 0}, {2, true, true, -1},
    };
    for (const auto& c : cases) {
        // A fresh engine per case keeps the pressed latches of one case out of the next.
        TestEngine engine(4);
        Layer layer;
        layer.effectIndex = c.start;
        if (c.r) engine.press('R');
        if (c.t) engine.press('T');
        layer.handleKeys();
        EXPECT_EQ(layer.effectIndex, c.expected)
            << "from " << c.start << " R " << c.r << " T " << c.t;
    }
}

TEST(LayerKeys, CopyAndPasteCarryEffectMuteAndSlots) {
    // The folder is fresh for each test, so the clipboard file checked below can only come from
    // this Ctrl+C.
    ScratchFolder folder;
    std::filesystem::create_directory("presets");
    TestEngine engine;
    Layer source, target;
    source.effectIndex = 2;
    source.mute = true;
    source.blocks[2].slots[13].slider2 = 0.125;
    source.blocks[2].slots[19].ctr = 130;
    source.blocks[2].selected = 13;

    engine.hold(VK_CONTROL);
    engine.press('C');
    source.handleKeys();
    EXPECT_TRUE(std::filesystem::exists(kClipboardPath));
    // The copy clears the C latch once it has handled it.
    EXPECT_EQ(engine.keys.keyPressed['C'], 0);
    EXPECT_EQ(source.blocks[2].slots[2].pool1, 0);  // Ctrl+C did not reach slot key C

    // releaseAll drops Ctrl and the C latch before Shift+Insert, so the paste is read on its own.
    engine.releaseAll();
    engine.hold(VK_SHIFT);
    engine.press(VK_INSERT);
    target.handleKeys();
    // The target starts at index -1 and unmuted, so these values can only come from the pasted
    // clipboard.
    EXPECT_EQ(target.effectIndex, 2);
    EXPECT_TRUE(target.mute);
    EXPECT_EQ(target.blocks[2].slots[13].slider2, 0.125);
    EXPECT_EQ(target.blocks[2].slots[19].ctr, 130);
    EXPECT_EQ(target.blocks[2].selected, 13);
}

TEST(LayerKeys, NumpadSavesAndLoadsEffectPresets) {
    ScratchFolder folder;
    std::filesystem::create_directory("presets");
    TestEngine engine;
    Layer layer;
    layer.effectIndex = 3;
    layer.blocks[3].slots[15].choice = 42;

    engine.hold(VK_CONTROL);
    // Ctrl with numpad 7 saves the selected effect's block; the file name carries effect index 3
    // and preset number 7.
    engine.press(VK_NUMPAD0 + 7);
    layer.handleKeys();
    EXPECT_EQ(readBytes("presets/set1_ef3_prs7.prs").size(), size_t(kLayerRecordSize));

    // Clear the value first so the plain numpad 7 load below has something to restore.
    layer.blocks[3].slots[15].choice = 0;
    engine.releaseAll();
    engine.press(VK_NUMPAD0 + 7);
    layer.handleKeys();
    EXPECT_EQ(layer.blocks[3].slots[15].choice, 42);
    EXPECT_EQ(engine.keys.keyPressed[VK_NUMPAD0 + 7], 0);
}
