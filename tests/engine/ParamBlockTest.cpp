// Parameter slots and blocks: the per-slot signal chain, source sampling and keyboard editing.
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>

#include "tests/engine/EngineTestSupport.h"

TEST(ParamBlock, NewBlockTakesTheWholeShowTimeAtItsFirstEvaluation) {
    TestEngine engine;
    engine.sources.update();
    ParamBlock block;
    // The block has never run, so its first deltaMs is the whole 3000 ms show time rather than a
    // frame step.
    block.evaluate(3000);
    EXPECT_EQ(block.slots[10].ctr, kSourceTime);
    EXPECT_DOUBLE_EQ(block.deltaMs, 3000);
    // The time source reads 1 and slider2 starts at 1, so double1 = 100 * 1 * 1.
    EXPECT_DOUBLE_EQ(block.slots[10].double1, 100);
    // double2 sums input * slider2 * deltaMs: 1 * 1 * 3000 here, then 40 more on the next call 40
    // ms later.
    EXPECT_DOUBLE_EQ(block.slots[10].double2, 3000);
    EXPECT_DOUBLE_EQ(block.slots[10].value(), 2.0);
    block.evaluate(3040);
    EXPECT_DOUBLE_EQ(block.slots[10].double2, 3040);
}

TEST(ParamSlot, UpdateSteps) {
    // Each case drives a fresh slot through run and then asserts in check; the SCOPED_TRACE below
    // tags failures with what.
    struct Case {
        const char* what;
        std::function<void(ParamSlot&)> run;
        std::function<void(const ParamSlot&)> check;
    };
    const Case cases[] = {
        {"square loses the sign",
         [](ParamSlot& s) {
             s.square = true;
             // The square is taken before scaling: (-0.5)^2 * 100 * slider2 of 1 = 25.
             s.update(10, -0.5);
         },
         [](const ParamSlot& s) { EXPECT_DOUBLE_EQ(s.double1, 25); }},
        {"smooth averages with the previous input",
         [](ParamSlot& s) {
             s.smooth = true;
             s.update(10, 1.0);  // (3 * 0 + 1) / 4
             s.update(10, 1.0);  // (3 * 0.25 + 1) / 4
         },
         [](const ParamSlot& s) { EXPECT_DOUBLE_EQ(s.lastInput, 0.4375); }},
        {"constant positive input triggers once",
         [](ParamSlot& s) {
             // Input 0.3 sets the envelope to 30; later equal inputs stay above 0.7 of it, so the
             // trigger stays high without a new edge.
             for (int i = 0; i < 5; ++i) s.update(10, 0.3);
         },
         [](const ParamSlot& s) {
             EXPECT_EQ(s.trigger, 1);
             EXPECT_EQ(s.count, 1);
             EXPECT_FLOAT_EQ(s.envelope, 30.0f);
         }},
        {"input 0 never triggers",
         [](ParamSlot& s) {
             // Zero input never counts as a rising edge, even though the envelope also stays at 0.
             for (int i = 0; i < 3; ++i) s.update(10, 0.0);
         },
         [](const ParamSlot& s) {
             EXPECT_EQ(s.trigger, 0);
             EXPECT_EQ(s.count, 0);
         }},
        {"integral scales with slider2 and deltaMs",
         [](ParamSlot& s) {
             s.slider2 = 0.5;
             // With slider2 0.5 and input 2, double1 = 100 * 2 * 0.5 = 100 and double2 = 2 * 0.5 *
             // 40 + 2 * 0.5 * 60 = 100.
             s.update(40, 2.0);
             s.update(60, 2.0);
         },
         [](const ParamSlot& s) {
             EXPECT_DOUBLE_EQ(s.double2, 100);
             EXPECT_DOUBLE_EQ(s.double1, 100);
         }},
        {"a source change clears the envelope, so the new source triggers at once",
         [](ParamSlot& s) {
             s.ctr = 3;
             s.update(10, 1.0);  // envelope 100
             s.update(10, 1.0);
             s.ctr = 4;
             s.update(10, 0.2);  // far below 0.7 * 100, but the envelope starts again
         },
         [](const ParamSlot& s) {
             EXPECT_EQ(s.lastCtr, 4);
             // The envelope restarts at the new input: 100 * 0.2 = 20.
             EXPECT_FLOAT_EQ(s.envelope, 20.0f);
             EXPECT_EQ(s.trigger, 1);
             EXPECT_EQ(s.count, 1);  // still above from the old source: no new edge
         }},
        {"without a source change a drop below 0.7 of the envelope releases the trigger",
         [](ParamSlot& s) {
             s.update(10, 1.0);
             // 0.2 gives 20, below 0.7 of an envelope near 100, so the trigger drops while the
             // edge count stays 1.
             s.update(10, 0.2);
         },
         [](const ParamSlot& s) {
             EXPECT_EQ(s.trigger, 0);
             EXPECT_EQ(s.count, 1);
         }},
        {"the edge count wraps at the 32-bit limit instead of overflowing",
         [](ParamSlot& s) {
             s.count = INT32_MAX;
             // One more edge from INT32_MAX lands on INT32_MIN.
             s.update(10, 1.0);
         },
         [](const ParamSlot& s) { EXPECT_EQ(s.count, INT32_MIN); }},
        {"the envelope decays by 1/256 of the gap per update: after a peak of 1.0 a steady 0.5 "
         "triggers again on its 217th update, not before",
         [](ParamSlot& s) {
             s.update(10, 1.0);  // envelope 100, first edge
             // The envelope after n decays is 50 + 50 * (255/256)^n: about 71.47 at n = 216 and
             // 71.39 at n = 217, so 0.7 of it first falls below 50 on update 217; the check inside
             // the loop catches an early trigger.
             for (int i = 1; i <= 216; ++i) {
                 s.update(10, 0.5);
                 if (s.trigger != 0) ADD_FAILURE() << "triggered at update " << i;
             }
             EXPECT_EQ(s.count, 1);
             s.update(10, 0.5);
         },
         [](const ParamSlot& s) {
             EXPECT_EQ(s.trigger, 1);
             EXPECT_EQ(s.count, 2);
             EXPECT_NEAR(s.envelope, 50 + 50 * std::pow(255.0 / 256, 217), 0.01);
         }},
        {"flipOnTrigger flips pool1 on each rising edge",
         [](ParamSlot& s) {
             s.flipOnTrigger = true;
             s.update(10, 1.0);  // edge: on
             s.update(10, 1.0);  // held: stays on
             s.update(10, 0.0);  // falls
             s.update(10, 1.0);  // edge: off
         },
         [](const ParamSlot& s) {
             // pool1 went 0, 1, 0 over the two edges; the held and falling updates left it alone.
             EXPECT_EQ(s.pool1, 0);
             EXPECT_EQ(s.count, 2);
         }},
    };
    // One TestEngine installs theEngine for the whole loop; each case still gets its own fresh
    // ParamSlot.
    TestEngine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamSlot slot;
        c.run(slot);
        c.check(slot);
    }
}

TEST(ParamBlock, BandSourceClampsItsBandIndex) {
    TestEngine engine;
    // Band i holds i + 1, so the expected value shows which band was read: 40 clamps to band 31
    // (0.32), -3 to band 0 (0.01), and 7 reads band 7 (0.08).
    for (int i = 0; i < 32; ++i) engine.audio.bands[i] = static_cast<float>(i + 1);
    const struct {
        int choice;
        double expected;
    } cases[] = {{40, 0.32}, {-3, 0.01}, {7, 0.08}};
    for (const auto& c : cases) {
        ParamBlock block;
        block.slots[12].ctr = kSourceBand;
        block.slots[12].choice = c.choice;
        block.evaluate(10);
        EXPECT_NEAR(block.slots[12].double1 / 100, c.expected, 1e-9) << "choice " << c.choice;
    }
}

TEST(ParamBlock, TickerIsASquareWaveOfSlider1CyclesPerSecond) {
    TestEngine engine;
    // With slider1 cycles per second the period is 1000 / slider1 ms; the output is 0 up to and
    // including the half-period mark and 1 after it, e.g. at 1 Hz it is 0 at 500 ms, 1 at 501 ms
    // and back to 0 at 1000 ms.
    const struct {
        double slider1, timeMs, expected;
    } cases[] = {
        {1, 500, 0}, {1, 501, 1}, {1, 999, 1}, {1, 1000, 0}, {1, 1500, 0}, {1, 1501, 1},
        {2, 250, 0}, {2, 251, 1}, {2, 500, 0}, {2, 750, 0},  {2, 751, 1},
    };
    for (const auto& c : cases) {
        ParamBlock block;
        block.slots[13].ctr = kSourceTicker;
        block.slots[13].slider1 = c.slider1;
        block.evaluate(c.timeMs);
        EXPECT_EQ(block.slots[13].double1 / 100, c.expected)
            << "slider1 " << c.slider1 << " at " << c.timeMs << " ms";
    }
}

TEST(ParamBlock, SourcesOutsideTheTableReadAsNone) {
    TestEngine engine;
    engine.sources.update();
    ParamBlock block;
    // 138 is one past sin10, the last source; negative and far-out indices read 0 the same way,
    // with the same block reused.
    for (int ctr : {-1, 138, 5000, -7}) {
        block.slots[14].ctr = ctr;
        block.evaluate(100);
        EXPECT_EQ(block.slots[14].double1, 0) << "ctr " << ctr;
    }
}

TEST(ParamBlock, NoteSourcesCountTheLastNote) {
    TestEngine engine;
    engine.midi0.lastNote = 60;
    engine.midi1.lastNote = 72;
    ParamBlock block;
    block.slots[15].ctr = kSourceMidi1Note;
    block.slots[16].ctr = kSourceMidi2Note;
    block.evaluate(10);
    // The note sources report the last note number through count.
    EXPECT_EQ(block.slots[15].count, 60);
    EXPECT_EQ(block.slots[16].count, 72);
}

// ---- keyboard editing ----

struct KeyCase {
    // setUp presses keys and sets the starting state, then runKeyCases makes one handleKeys call
    // before check.
    const char* what;
    std::function<void(TestEngine&, ParamBlock&)> setUp;  // keys and starting state
    std::function<void(const TestEngine&, const ParamBlock&)> check;
};

static void runKeyCases(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new TestEngine and block per case keep any key latch or selection from leaking into
        // the next case.
        TestEngine engine;
        ParamBlock block;
        c.setUp(engine, block);
        block.handleKeys();
        c.check(engine, block);
    }
}

TEST(ParamBlockKeys, SlotSelectionAndSwitches) {
    runKeyCases({
        {"a slot key selects", [](TestEngine& e, ParamBlock&) { e.press('A'); },
         [](const TestEngine& e, const ParamBlock& b) {
             // Key A maps to slot 10, and its latch is consumed.
             EXPECT_EQ(b.selected, 10);
             EXPECT_EQ(e.keys.keyPressed['A'], 0);
         }},
        {"Ctrl+slot key flips the switch and selects",
         [](TestEngine& e, ParamBlock&) {
             e.hold(VK_CONTROL);
             e.press(VK_OEM_3);
         },
         [](const TestEngine&, const ParamBlock& b) {
             // VK_OEM_3 maps to slot 19; with Ctrl its switch turns on and it becomes the
             // selection.
             EXPECT_EQ(b.selected, 19);
             EXPECT_EQ(b.slots[19].pool1, 1);
         }},
        {"Shift+slot key flips the switch only",
         [](TestEngine& e, ParamBlock& b) {
             b.selected = 4;
             b.slots[1].pool1 = 1;
             e.hold(VK_SHIFT);
             e.press('X');
         },
         [](const TestEngine&, const ParamBlock& b) {
             // X maps to slot 1: Shift turns its switch off again and leaves selection 4 alone.
             EXPECT_EQ(b.selected, 4);
             EXPECT_EQ(b.slots[1].pool1, 0);
         }},
        {"the key left of Z deselects",
         [](TestEngine& e, ParamBlock& b) {
             b.selected = 4;
             e.press(VK_OEM_102);
         },
         [](const TestEngine&, const ParamBlock& b) { EXPECT_EQ(b.selected, -1); }},
        {"Ctrl+Back resets every slot, slot 10's source included",
         [](TestEngine& e, ParamBlock& b) {
             b.slots[3].pool1 = 1;
             b.slots[12].slider1 = 7;
             e.hold(VK_CONTROL);
             e.press(VK_BACK);
         },
         [](const TestEngine&, const ParamBlock& b) {
             EXPECT_EQ(b.slots[3].pool1, 0);
             EXPECT_EQ(b.slots[12].slider1, 1.0);
             // The reset leaves slot 10 on source -1, unlike a new block, where it starts on time.
             EXPECT_EQ(b.slots[10].ctr, -1);
         }},
        {"Back resets the selected slot only",
         [](TestEngine& e, ParamBlock& b) {
             b.selected = 12;
             b.slots[12].slider1 = 7;
             b.slots[13].slider1 = 7;
             e.press(VK_BACK);
         },
         [](const TestEngine&, const ParamBlock& b) {
             EXPECT_EQ(b.slots[12].slider1, 1.0);
             EXPECT_EQ(b.slots[13].slider1, 7.0);
         }},
        {"without a selection the editing keys stay latched",
         [](TestEngine& e, ParamBlock&) {
             e.press('Q');
             e.press(VK_HOME);
         },
         [](const TestEngine& e, const ParamBlock&) {
             // Q and Home are left latched for whatever else reads the key tables.
             EXPECT_EQ(e.keys.keyPressed['Q'], 1);
             EXPECT_EQ(e.keys.keyPressed[VK_HOME], 1);
         }},
    });
}

TEST(ParamBlockKeys, SourceStepsWrapAround) {
    const struct {
        int start;
        bool q, w;
        int expected;
    } cases[] = {
        {0, true, false, kSourceCount - 1}, {kSourceCount - 1, false, true, 0},
        {-1, true, false, kSourceCount - 1},
        {-1, false, true, 0},  {50, true, false, 49}, {50, true, true, -1},
    };
    // Q steps the source down and W up, wrapping between 0 and kSourceCount - 1; from -1, Q lands
    // on the last source and W on 0, and both keys together set -1.
    for (const auto& c : cases) {
        TestEngine engine;
        ParamBlock block;
        block.selected = 11;
        block.slots[11].ctr = c.start;
        if (c.q) engine.press('Q');
        if (c.w) engine.press('W');
        block.handleKeys();
        EXPECT_EQ(block.slots[11].ctr, c.expected)
            << "from " << c.start << " Q " << c.q << " W " << c.w;
        EXPECT_EQ(engine.keys.keyPressed['Q'], 0);
        EXPECT_EQ(engine.keys.keyPressed['W'], 0);
    }
}

TEST(ParamBlockKeys, ChoiceSlidersAndFlags) {
    runKeyCases({
        {"End and Home step the choice without bounds",
         [](TestEngine& e, ParamBlock& b) {
             b.selected = 2;
             b.slots[2].choice = -5;
             // End lowers the choice by one with no lower bound: -5 becomes -6.
             e.press(VK_END);
         },
         [](const TestEngine&, const ParamBlock& b) { EXPECT_EQ(b.slots[2].choice, -6); }},
        {"End and Home together zero the choice",
         [](TestEngine& e, ParamBlock& b) {
             b.selected = 2;
             b.slots[2].choice = 9;
             e.press(VK_END);
             e.press(VK_HOME);
         },
         [](const TestEngine& e, const ParamBlock& b) {
             EXPECT_EQ(b.slots[2].choice, 0);
             EXPECT_EQ(e.keys.keyPressed[VK_END], 0);
             EXPECT_EQ(e.keys.keyPressed[VK_HOME], 0);
         }},
        {"Up raises slider1 by (|v| + 0.2) per second",
         [](TestEngine& e, ParamBlock& b) {
             b.selected = 12;
             // frameMs is the step for the arrow keys: 1000 ms at (|1| + 0.2) per second raises
             // slider1 from 1 to 2.2.
             e.context.frameMs = 1000;
             e.hold(VK_UP);
         },
         [](const TestEngine&, const ParamBlock& b) {
             EXPECT_DOUBLE_EQ(b.slots[12].slider1, 2.2);
         }},
        {"Up steps by the frame's time, not by the time since the block was last shown",
         [](TestEngine& e, ParamBlock& b) {
             b.selected = 12;
             b.deltaMs = 30000;  // the effect comes back after half a minute away
             e.context.frameMs = 40;
             e.hold(VK_UP);
         },
         [](const TestEngine&, const ParamBlock& b) {
             // 1 + (|1| + 0.2) * 0.04 = 1.048; the deltaMs of 30000 plays no part.
             EXPECT_DOUBLE_EQ(b.slots[12].slider1, 1.0 + 1.2 * 0.04);
         }},
        {"Left lowers slider2 near zero at 0.2 per second",
         [](TestEngine& e, ParamBlock& b) {
             b.selected = 12;
             e.context.frameMs = 500;
             b.slots[12].slider2 = 0;
             // Near zero the rate is (|0| + 0.2) per second, so 500 ms takes slider2 from 0 to
             // -0.1.
             e.hold(VK_LEFT);
         },
         [](const TestEngine&, const ParamBlock& b) {
             EXPECT_DOUBLE_EQ(b.slots[12].slider2, -0.1);
         }},
        {"Up and Down together set slider1 to 1 and release both",
         [](TestEngine& e, ParamBlock& b) {
             b.selected = 12;
             e.context.frameMs = 1000;
             b.slots[12].slider1 = 5;
             e.hold(VK_UP);
             // Holding Up and Down together resets slider1 from 5 to 1 and clears both keyDown
             // entries.
             e.hold(VK_DOWN);
         },
         [](const TestEngine& e, const ParamBlock& b) {
             EXPECT_EQ(b.slots[12].slider1, 1.0);
             EXPECT_EQ(e.keys.keyDown[VK_UP], 0);
             EXPECT_EQ(e.keys.keyDown[VK_DOWN], 0);
         }},
        {"with Ctrl the arrows do nothing while the drag is 0",
         [](TestEngine& e, ParamBlock& b) {
             b.selected = 12;
             e.context.frameMs = 1000;
             e.hold(VK_CONTROL);
             e.hold(VK_UP);
         },
         [](const TestEngine&, const ParamBlock& b) { EXPECT_EQ(b.slots[12].slider1, 1.0); }},
        {"U, I and O flip the shaping flags",
         [](TestEngine& e, ParamBlock& b) {
             b.selected = 12;
             b.slots[12].square = true;
             e.press('U');
             e.press('I');
             // Each of the three keys flips one flag: smooth and flipOnTrigger go from off to on,
             // and square goes from on to off.
             e.press('O');
         },
         [](const TestEngine&, const ParamBlock& b) {
             EXPECT_TRUE(b.slots[12].smooth);
             EXPECT_FALSE(b.slots[12].square);
             EXPECT_TRUE(b.slots[12].flipOnTrigger);
         }},
    });
}

TEST(ParamBlockKeys, LearnAssignsTheSourceThatMovedMost) {
    TestEngine engine;
    engine.sources.update();
    ParamBlock block;
    block.selected = 14;
    engine.press('E');
    // E starts learning and resets the tracker to winner -1 and threshold 0.1.
    block.handleKeys();
    EXPECT_TRUE(block.learn);
    EXPECT_EQ(engine.sources.learnWinner, -1);
    EXPECT_DOUBLE_EQ(engine.sources.learnThreshold, 0.1);

    // Nothing moved: no assignment yet.
    engine.sources.update();
    // Nothing has changed since the last update, so no source beats the 0.1 threshold; the slot
    // keeps ctr -1 and learning goes on.
    block.handleKeys();
    EXPECT_TRUE(block.learn);
    EXPECT_EQ(block.slots[14].ctr, -1);

    engine.midi1.knobs[0] = 0.2f;  // "mi2knob1" (89) moves by 0.8
    engine.sources.update();
    // The move of 0.8 beats 0.1, so handleKeys assigns the winner 89, ends learning and resets the
    // tracker for next time.
    block.handleKeys();
    EXPECT_FALSE(block.learn);
    EXPECT_EQ(block.slots[14].ctr, 89);
    EXPECT_EQ(engine.sources.learnWinner, -1);
    EXPECT_DOUBLE_EQ(engine.sources.learnThreshold, 0.1);
}
