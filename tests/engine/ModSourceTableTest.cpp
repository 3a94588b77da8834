// Modulation sources: names, idle device values, the main mix, keyboard, random and sine
// sources, and learn tracking.
#include <cmath>

#include "tests/engine/EngineTestSupport.h"

TEST(ModSourceNames, EdgesOfEveryNamedRange) {
    const struct {
        int index;
        const char* name;
    } cases[] = {
        {-1, ""},          {0, "time"},      {5, "band"},    {9, "joy a4"},    {21, "joy b12"},
        {26, "wac p"},     {35, "bt down"},  {38, "ticker"}, {45, "mi1jy"},    {46, "mi1knob1"},
        {81, "mi1knob36"}, {82, "mi2Note"},  {88, "mi2jy"},  {89, "mi2knob1"}, {124, "mi2knob36"},
        {125, "mi1Nval"},  {126, "mi2Nval"}, {127, "bass"},  {128, "sin1"},    {137, "sin10"},
        {kSourceCount, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModSourceTable::sourceName(c.index), c.name) << "source " << c.index;
    }
}

TEST(ModSourceNames, EveryNameLeadsBackToItsIndex) {
    for (int i = 0; i < kSourceCount; ++i) {
        EXPECT_EQ(ModSourceTable::sourceIndex(ModSourceTable::sourceName(i)), i);
    }
    EXPECT_EQ(ModSourceTable::sourceIndex("SIN3"), 130);
    EXPECT_EQ(ModSourceTable::sourceIndex("nothing"), -1);
}

TEST(ModSources, IdleDevicesReadTheirStartValues) {
    TestEngine engine;
    engine.sources.update();
    const ModSourceTable& s = engine.sources;
    EXPECT_EQ(s.value(0), 1.0);
    // With mode 5 and no MIDI message ever received, "main" is the bass term, here 0.
    EXPECT_EQ(s.value(kSourceMain), 0.0);
    for (int i = 6; i <= 35; ++i) EXPECT_EQ(s.value(i), 0.0) << "source " << i;
    EXPECT_EQ(s.value(46), 1.0);   // knob 0
    EXPECT_EQ(s.value(49), 0.5);   // knob 3
    EXPECT_EQ(s.value(52), -2.0);  // knob 6
    EXPECT_EQ(s.value(53), 2.0);   // knob 7
    EXPECT_EQ(s.value(56), 0.0);   // knob 10
    EXPECT_EQ(s.value(90), 1.0);   // input 1, knob 1
}

TEST(ModSources, AbsentContextReadsConstructionValues) {
    theEngine = nullptr;
    ModSourceTable table;
    table.update();
    EXPECT_EQ(table.value(0), 1.0);
    EXPECT_EQ(table.value(49), 0.5);
    EXPECT_EQ(table.value(22), 0.0);  // tablet x 0.5 -> 0
}

TEST(ModSources, SpacebarIgnoresModifiedPresses) {
    const struct {
        bool ctrl, shift;
        double expected;
    } cases[] = {{false, false, 1}, {false, true, 0}, {true, false, 0}, {true, true, 0}};
    for (const auto& c : cases) {
        TestEngine engine;
        engine.hold(VK_SPACE);
        if (c.ctrl) engine.hold(VK_CONTROL);
        if (c.shift) engine.hold(VK_SHIFT);
        engine.sources.update();
        EXPECT_EQ(engine.sources.value(kSourceSpacebar), c.expected)
            << "ctrl " << c.ctrl << " shift " << c.shift;
    }
}

TEST(ModSources, MainMixModeThreeRisesFastAndFallsByThirds) {
    TestEngine engine;
    engine.mainSourceMode = 3;
    engine.hold(VK_SPACE);
    const double rising[] = {3.0, 3.75, 3.9375};
    for (double expected : rising) {
        engine.sources.update();
        EXPECT_DOUBLE_EQ(engine.sources.value(kSourceMain), expected);
    }
    engine.release(VK_SPACE);
    engine.sources.update();
    EXPECT_DOUBLE_EQ(engine.sources.value(kSourceMain), 3.9375 * 2 / 3);
}

TEST(ModSources, MainMixModeFiveFollowsKnobTenWithKnobGains) {
    const struct {
        float knob10, knob4, knob5;
        double bass;
        double expected;
    } cases[] = {
        {0.0f, 0.5f, 0.5f, 10, 0.2},             // bass term 10 * 10 * 0.2 / 100
        {0.5f, 0.5f, 0.5f, 0, 3.25},             // |k| * k * 13
        {-0.5f, 0.5f, 0.5f, 0, -3.25},           // the sign stays
        {0.5f, 1.0f, 0.5f, 10, 3.25 * 4 + 0.2},  // knob 4 doubles the gain of g
        {0.0f, 0.5f, 1.0f, 10, 0.2 * 4},         // knob 5 doubles the gain of the bass
    };
    for (const auto& c : cases) {
        TestEngine engine;
        engine.midi0.knobs[10] = c.knob10;
        engine.midi0.knobs[4] = c.knob4;
        engine.midi0.knobs[5] = c.knob5;
        engine.audio.bass = c.bass;
        engine.sources.update();
        EXPECT_NEAR(engine.sources.value(kSourceMain), c.expected, 1e-12)
            << "knob10 " << c.knob10 << " knob4 " << c.knob4 << " knob5 " << c.knob5;
    }
}

TEST(ModSources, EachMainMixModeFollowsItsOwnInput) {
    // Every input set to a different value, so each mode shows which one it reads; the bass
    // term b = 20 * 20 * 0.2 / 100 = 0.8 is added in every mode (knobs 4 and 5 at 0.5: gains 1).
    const struct {
        int mode;
        double g;
    } cases[] = {
        {0, 0.8},                    // b itself
        {1, 0.3 * 0.3},              // (snare / 100)^2
        {2, 0.25 * 0.25},            // (total / 200)^2
        {4, (0 + 3 * 0.5) / 4},      // u = 2 * 0.5^2, three quarters of the way from 0
        {5, 0.2 * 0.2 * 13},         // knob 10
        {6, -0.3 * 0.3 * 10},        // MIDI bend x, sign kept
        {7, 0.5 * 0.5 * 10},         // joystick axis 2
        {8, 0},                      // no such mode
        {-1, 0},
    };
    for (const auto& c : cases) {
        TestEngine engine;
        engine.mainSourceMode = c.mode;
        engine.audio.bass = 20;
        engine.audio.snare = 30;
        engine.audio.total = 50;
        engine.midi0.noteLevel = 0.5;
        engine.midi0.knobs[10] = 0.2f;
        engine.midi0.bendX = -0.3;
        engine.joystick.present = true;
        engine.joystick.zpos = 49152;  // axis 2 at 0.5
        engine.joystick.xpos = engine.joystick.ypos = 32768;
        engine.sources.update();
        EXPECT_NEAR(engine.sources.value(kSourceMain), c.g + 0.8, 1e-6) << "mode " << c.mode;
    }
}

TEST(ModSources, MainMixModeFourRisesFastAndFallsByThirds) {
    TestEngine engine;
    engine.mainSourceMode = 4;
    engine.midi0.noteLevel = 1.0;  // u = 2
    const double rising[] = {1.5, 1.875};
    for (double expected : rising) {
        engine.sources.update();
        EXPECT_DOUBLE_EQ(engine.sources.value(kSourceMain), expected);
    }
    engine.midi0.noteLevel = 0;
    engine.sources.update();
    EXPECT_DOUBLE_EQ(engine.sources.value(kSourceMain), 1.875 * 2 / 3);
}

TEST(ModSources, RandomSourcesStayInTheirRanges) {
    TestEngine engine;
    const struct {
        int random;
        double rand1, rand2;
    } cases[] = {
        {0, 0.0, -1.0},
        {4095, 4095 / 4096.0, 4095 / 2048.0 - 1},
        {4096, 0.0, -1.0},
        {32767, 4095 / 4096.0, 4095 / 2048.0 - 1},
    };
    for (const auto& c : cases) {
        TestEngine::randomNext = c.random;
        engine.sources.update();
        EXPECT_DOUBLE_EQ(engine.sources.value(36), c.rand1) << "rand() " << c.random;
        EXPECT_DOUBLE_EQ(engine.sources.value(37), c.rand2) << "rand() " << c.random;
        EXPECT_LT(engine.sources.value(36), 1.0);
        EXPECT_LT(engine.sources.value(37), 1.0);
    }
}

TEST(ModSources, SinesFollowTheTickCountNotTheShowTime) {
    TestEngine engine;
    TestEngine::ticksNow = 1000;
    engine.sources.update();
    for (int k = 0; k < 10; ++k) {
        const double d = 4096 >> k;
        EXPECT_DOUBLE_EQ(engine.sources.value(128 + k), std::sin(1000 / d)) << "sin" << k + 1;
    }
}

TEST(ModSources, LearnFindsTheLargestChangeAmongEligibleSources) {
    TestEngine engine;
    engine.sources.update();  // settle every source at its idle value
    engine.sources.learnWinner = -1;
    engine.sources.learnThreshold = 0.1;

    engine.midi0.knobs[20] = 0.9f;  // "mi1knob21" (66): change 0.9
    engine.tablet.tabletX = 0.75;   // "wac x" (22): change 0.5
    engine.audio.bass = 100;        // "bass" moves by 20 but is not learn-eligible
    TestEngine::randomNext = 4095;  // "rand1" and "rand2" jump, not eligible either
    engine.sources.update();
    EXPECT_EQ(engine.sources.learnWinner, 66);
    EXPECT_FLOAT_EQ(engine.sources.learnThreshold, 0.9f);

    // A smaller change later does not take over; an equal one keeps the earlier winner.
    engine.joystick.present = true;  // every axis jumps to -1 or +1 from 0: change 1
    engine.sources.update();
    EXPECT_EQ(engine.sources.learnWinner, 6);  // "joy a1", the first of the equal changes
}
