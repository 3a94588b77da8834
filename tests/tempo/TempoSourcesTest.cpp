// The tempo sources appended after the design's 138: their numbers and names (also in the prl
// text form), their values from the frame's tempo clock, slots that follow them, the source
// keys that step through them, and learn, which takes "beat" from the tap key only.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ParamBlock.h"
#include "tests/engine/EngineTestSupport.h"
#include "tools/prl/PrlText.h"

TEST(TempoSources, AppendedAfterTheDesignsSourcesByName) {
    EXPECT_EQ(kSourceCount, 142);
    const struct {
        int index;
        const char* name;
    } cases[] = {{127, "bass"},     {137, "sin10"}, {138, "beat"}, {139, "beatphase"},
                 {140, "barphase"}, {141, "bpm"},   {142, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(ModSourceTable::sourceName(c.index), c.name) << c.index;
        if (*c.name) EXPECT_EQ(ModSourceTable::sourceIndex(c.name), c.index) << c.name;
    }
    EXPECT_EQ(ModSourceTable::sourceIndex("BPM"), kSourceBpm);
}

TEST(TempoSources, ReadTheFramesTempoClock) {
    TestEngine engine;
    engine.tempo.bpm = 128;
    engine.tempo.beatPhase = 0.25;
    engine.tempo.barPhase = 0.5625;
    engine.tempo.beat = true;
    engine.sources.update();
    EXPECT_EQ(engine.sources.value(kSourceBeat), 1.0);
    EXPECT_EQ(engine.sources.value(kSourceBeatPhase), 0.25);
    EXPECT_EQ(engine.sources.value(kSourceBarPhase), 0.5625);
    EXPECT_EQ(engine.sources.value(kSourceBpm), 128.0);
    engine.tempo.beat = false;
    engine.sources.update();
    EXPECT_EQ(engine.sources.value(kSourceBeat), 0.0);
    // The design's sources are where they were.
    EXPECT_EQ(engine.sources.value(0), 1.0);
    EXPECT_EQ(engine.sources.value(49), 0.5);
}

TEST(TempoSources, WithoutATempoClockTheyReadZero) {
    theEngine = nullptr;
    ModSourceTable table;
    table.update();
    for (int i = kSourceBeat; i <= kSourceBpm; ++i) EXPECT_EQ(table.value(i), 0.0) << i;
}

TEST(TempoSources, ASlotOnBeatTriggersOnBeatFramesOnly) {
    TestEngine engine;
    ParamBlock block;
    block.slots[12].ctr = kSourceBeat;
    std::vector<int> triggers;
    for (int frame = 0; frame < 12; ++frame) {
        engine.tempo.beat = frame % 4 == 1;
        engine.sources.update();
        block.evaluate(frame * 40.0);
        triggers.push_back(block.slots[12].trigger);
    }
    EXPECT_EQ(triggers, (std::vector<int>{0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(block.slots[12].count, 3);
}

TEST(TempoSources, TheSourceKeysStepThroughTheAppendedSources) {
    const struct {
        int start;
        int key;
        int expected;
    } cases[] = {{137, 'W', 138}, {141, 'W', 0}, {0, 'Q', 141}, {-1, 'Q', 141}, {140, 'Q', 139}};
    for (const auto& c : cases) {
        TestEngine engine;
        ParamBlock block;
        block.selected = 12;
        block.slots[12].ctr = c.start;
        engine.press(c.key);
        block.handleKeys();
        EXPECT_EQ(block.slots[12].ctr, c.expected) << c.start << " " << char(c.key);
    }
}

TEST(TempoSources, LearnTakesBeatFromTheTapKeyNotFromTheClock) {
    TestEngine engine;
    engine.sources.update();  // the sources' first values are no change
    ParamBlock block;
    block.selected = 12;
    engine.press('E');
    block.handleKeys();  // learn armed
    engine.releaseAll();
    // The clock's own beats and phases move every frame: they never win learn.
    for (int frame = 0; frame < 8; ++frame) {
        engine.tempo.beat = frame % 2 == 0;
        engine.tempo.beatPhase = (frame % 2) * 0.9;
        engine.tempo.bpm = 100 + frame;
        engine.sources.update();
    }
    EXPECT_EQ(engine.sources.learnWinner, -1);
    // A knob moved a little, then the tap key: "beat" wins.
    engine.midi0.knobs[12] = 0.3f;
    engine.sources.update();
    EXPECT_EQ(engine.sources.learnWinner, 58);
    engine.tempo.tapped = true;
    engine.sources.update();
    EXPECT_EQ(engine.sources.learnWinner, kSourceBeat);
    block.handleKeys();
    EXPECT_EQ(block.slots[12].ctr, kSourceBeat);
}

TEST(TempoSources, PrlWritesAndReadsTheirNames) {
    const std::string text =
        "layer 0\n  effect 1\n  slot 12 ctr beat\n  slot 13 ctr barphase\n"
        "  slot 14 ctr bpm\n  slot 15 ctr beatphase\n";
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_TRUE(compilePresetText(text, 1, "test", bytes, error)) << error;
    const std::string dumped = dumpPresetText(bytes, 1, "test");
    for (const char* name : {"ctr beat", "ctr barphase", "ctr bpm", "ctr beatphase"}) {
        EXPECT_NE(dumped.find(name), std::string::npos) << name << " in\n" << dumped;
    }
}
