// The tempo clock's logic without threads or devices: beat and bar flags of the frame clock,
// the tap tempo's rules as a table of press timings, and the beat follower's lock on detections
// with jitter, gaps and strays.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "input/TempoClock.h"

namespace {

TempoReading at(double beats, bool resync = false, double bpm = 120) {
    TempoReading r;
    r.bpm = bpm;
    r.beats = beats;
    r.running = true;
    r.resync = resync;
    return r;
}

}  // namespace

TEST(TempoClock, FlagsEachBeatOnceAndBarsOnEveryFourth) {
    TempoClock clock;
    std::vector<double> beatsAt;
    std::vector<double> barsAt;
    // Positions of frames a bit under a third of a beat apart, from beat 0.9 to 9.
    for (double b = 0.9; b < 9.0; b += 0.3) {
        clock.advance(at(b));
        if (clock.beat) beatsAt.push_back(std::floor(b));
        if (clock.barStart) barsAt.push_back(std::floor(b));
        EXPECT_NEAR(clock.beatPhase, b - std::floor(b), 1e-9);
        EXPECT_NEAR(clock.barPhase, b / 4 - std::floor(b / 4), 1e-9);
    }
    EXPECT_EQ(beatsAt, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(barsAt, (std::vector<double>{4, 8}));
}

TEST(TempoClock, APhaseCorrectionBackwardsNeverFlagsABeatTwice) {
    TempoClock clock;
    clock.advance(at(2.9));
    clock.advance(at(3.02));  // beat 3
    EXPECT_TRUE(clock.beat);
    clock.advance(at(2.98));  // the source pulled the phase back a little
    EXPECT_FALSE(clock.beat);
    clock.advance(at(3.1));
    EXPECT_FALSE(clock.beat);
    clock.advance(at(4.0));
    EXPECT_TRUE(clock.beat);
}

TEST(TempoClock, AResyncFlagsTheBeatItLandsOnAndAStartTheOneItJustPassed) {
    TempoClock clock;
    clock.advance(at(5.5));
    clock.advance(at(2.0, true));  // a tap: the position is set to a whole beat
    EXPECT_TRUE(clock.beat);
    EXPECT_EQ(clock.lastBeatNumber(), 2);
    clock.advance(at(7.3, true));  // a relock mid-beat: the next beat is the first
    EXPECT_FALSE(clock.beat);
    clock.advance(at(8.01));
    EXPECT_TRUE(clock.beat);
    TempoReading start = at(0.02, true);  // a start seen a moment after its first beat
    start.onBeat = true;
    clock.advance(start);
    EXPECT_TRUE(clock.beat);
    EXPECT_TRUE(clock.barStart);
    EXPECT_EQ(clock.lastBeatNumber(), 0);
}

TEST(TempoClock, AStoppedSourceHoldsTempoAndPhasesAndFlagsNothing) {
    TempoClock clock;
    clock.advance(at(6.25, false, 128));
    TempoReading stopped;  // not running, no tempo said
    clock.advance(stopped);
    EXPECT_FALSE(clock.running);
    EXPECT_FALSE(clock.beat);
    EXPECT_DOUBLE_EQ(clock.bpm, 128);
    EXPECT_DOUBLE_EQ(clock.beatPhase, 0.25);
    // Running again from a later position: the next whole beat is flagged, not the ones
    // passed while stopped.
    clock.advance(at(9.5, false, 128));
    EXPECT_FALSE(clock.beat);
    clock.advance(at(10.0, false, 128));
    EXPECT_TRUE(clock.beat);
}

TEST(TapTempo, PressTimingsTable) {
    const struct Case {
        const char* what;
        std::vector<double> pressesMs;
        double bpm;     // after the last press
        bool lastSets;  // the last press set the tempo and the beat
    } cases[] = {
        {"one press changes nothing", {1000}, 120, false},
        {"four presses 500 ms apart", {0, 500, 1000, 1500}, 120, true},
        {"400 ms apart", {0, 400, 800, 1200}, 150, true},
        {"two presses already say a tempo", {0, 750}, 80, true},
        {"presses minutes apart are each a first press", {0, 120000, 240000}, 120, false},
        {"a pause over two seconds starts a new count", {0, 400, 800, 3000}, 150, false},
        {"the slowest tempo, 2 s apart", {0, 2000}, 30, true},
        {"a bounce closer than 200 ms is ignored", {0, 500, 520, 1000}, 120, true},
        {"a press far off the spacing starts a new count", {0, 400, 800, 1020}, 150, false},
        {"the mean of the count", {0, 490, 1000, 1500, 1990}, 60000.0 / 497.5, true},
        {"only the last eight presses count",
         {0, 600, 1200, 1650, 2100, 2550, 3000, 3450, 3900, 4350},
         60000.0 / 450,
         true},
    };
    for (const Case& c : cases) {
        TapTempo taps(120);
        bool set = false;
        for (double ms : c.pressesMs) set = taps.tap(ms);
        EXPECT_NEAR(taps.bpm(), c.bpm, 1e-6) << c.what;
        EXPECT_EQ(set, c.lastSets) << c.what;
    }
}

TEST(TapTempo, APressIsABeatAndTheFirstPressOfACountBeginsABar) {
    TapTempo taps(120);
    TempoClock clock;
    clock.advance(taps.reading(0));
    // A count of four presses 600 ms apart, starting off the running clock's beat.
    std::vector<bool> flagged;
    for (double ms : {1130.0, 1730.0, 2330.0, 2930.0}) {
        clock.advance(taps.reading(ms - 20));
        taps.tap(ms);
        clock.advance(taps.reading(ms));
        flagged.push_back(clock.beat);
        if (clock.beat) EXPECT_NEAR(clock.beatPhase, 0, 1e-9) << ms;
    }
    // The first press sets nothing; each later one is a beat, the fifth beat of the count
    // (1730 ms is its second) comes a bar after the first press.
    EXPECT_EQ(flagged, (std::vector<bool>{false, true, true, true}));
    EXPECT_NEAR(taps.bpm(), 100, 1e-9);
    clock.advance(taps.reading(3530));
    EXPECT_TRUE(clock.beat);
    EXPECT_TRUE(clock.barStart);
    EXPECT_NEAR(clock.barPhase, 0, 1e-9);
}

TEST(TapTempo, SetTempoKeepsThePositionWhereItWas) {
    TapTempo taps(120);
    const double before = taps.beatsAt(1250);
    taps.setTempo(90, 1250);
    EXPECT_NEAR(taps.beatsAt(1250), before, 1e-9);
    EXPECT_NEAR(taps.beatsAt(1250 + 60000.0 / 90), before + 1, 1e-9);
}

TEST(BeatFollower, LocksOnJitteredDetectionsWithGapsAndIgnoresStrays) {
    BeatFollower f;
    const double period = 60.0 / 128;
    const double jitter[] = {0.004, -0.003, 0.002, -0.005, 0.001, 0.003, -0.002};
    int k = 0;
    for (int n = 0; n < 30; ++n) {
        if (n % 5 == 3) continue;  // a missed detection now and then
        f.beatDetected(1.0 + n * period + jitter[k++ % 7], n < 3 ? 126 : 0);
        if (n == 12) f.beatDetected(1.0 + (n + 0.5) * period, 0);  // an off-beat onset
    }
    ASSERT_TRUE(f.locked());
    EXPECT_NEAR(f.bpm(), 128, 0.1);
    // The line predicts the next beats to a few milliseconds.
    for (int n = 30; n < 34; ++n) {
        const TempoReading r = f.reading(1.0 + n * period);
        EXPECT_TRUE(r.running);
        EXPECT_NEAR(r.beats - std::round(r.beats), 0, 0.01) << n;
    }
    // Detections stop: after four seconds the reading stops, the tempo stays known.
    const TempoReading late = f.reading(1.0 + 29 * period + 4.5);
    EXPECT_FALSE(late.running);
    EXPECT_NEAR(late.bpm, 128, 0.1);
}

TEST(BeatFollower, ATempoChangeRelocksAfterAFewStrays) {
    BeatFollower f;
    double t = 0;
    for (int n = 0; n < 12; ++n, t += 0.5) f.beatDetected(t, 120);
    EXPECT_NEAR(f.bpm(), 120, 0.01);
    const double p = 60.0 / 100;
    for (int n = 0; n < 12; ++n, t += p) f.beatDetected(t + 0.23, 0);
    EXPECT_TRUE(f.locked());
    EXPECT_NEAR(f.bpm(), 100, 0.01);
}
