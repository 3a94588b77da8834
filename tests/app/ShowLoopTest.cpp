// The show timeline and the frame-rate rule: pure functions of the show loop.
#include <gtest/gtest.h>

#include "app/App.h"
#include "app/ShowTimeline.h"

TEST(ShowTimeline, PicksTheFirstMatchingRow) {
    struct Case {
        int32_t t;
        int set;
        int preset;
    };
    const Case cases[] = {
        {0, 0, 0},       {1099, 0, 0},    {1100, 0, 1},    {11999, 0, 1},   {12000, 3, 8},
        {20500, 0, 2},   {25500, 5, -2},  {26000, 5, -2},  {26001, 5, -1},  {29000, 5, -1},
        {29001, 5, 0},   {34999, 5, 0},   {35000, 5, 1},   {38000, 5, 2},   {39499, 5, 2},
        {39500, 0, 1},   {39800, 7, 1},   {40250, 4, 3},   {42500, 5, 2},   {43000, 3, 3},
        {48000, 0, 1},   {58000, 3, 3},   {60000, 0, 4},   {65000, 0, 7},   {65001, 2, 0},
        {69999, 2, 4},   {70000, 3, 2},   {-5, 0, 0},
    };
    for (const Case& c : cases) {
        const ShowPick pick = showTimeline(c.t);
        EXPECT_EQ(pick.set, c.set) << "t=" << c.t;
        EXPECT_EQ(pick.preset, c.preset) << "t=" << c.t;
    }
}

TEST(ShowTimeline, LastRowAlternatesSetsAndStepsPresets) {
    for (int32_t t = 70000; t < 400000; t += 137) {
        const ShowPick pick = showTimeline(t);
        EXPECT_EQ(pick.set, (t / 10000) % 2 == 0 ? 0 : 3);
        EXPECT_EQ(pick.preset, (t / 1650) % 8);
    }
}

TEST(FrameRate, TenTicksGiveTheAverage) {
    struct Case {
        uint32_t first, last;
        int fps;
    };
    const Case cases[] = {
        {1000, 1000, 0},              // zero span: no division error, 0
        {0, 160, 62},                 // 16 ms a frame: 62.5 truncated
        {5000, 5100, 100},            // 10 ms a frame
        {0xFFFFFF00u, 0x00000040u, 31},  // the tick count wrapped: 320 ms span
    };
    for (const Case& c : cases) {
        uint32_t ticks[10] = {};
        ticks[0] = c.first;
        ticks[9] = c.last;
        EXPECT_EQ(App::fpsFromTicks(ticks), c.fps) << c.first << ".." << c.last;
    }
}

TEST(FramePacing, SleepsOnlyWhatIsLeftOfTheRefreshPeriod) {
    struct Case {
        double frameMs;
        int refreshHz;
        uint32_t sleepMs;
    };
    const Case cases[] = {
        {2.0, 60, 13},   // early: 16.67 - 2 - 1 margin
        {6.7, 60, 8},    // the frame that a fixed 10 ms sleep pushed past the next refresh
        {15.0, 60, 0},   // under 1 ms left: no sleep
        {16.7, 60, 0},   // a swap that waited for the refresh
        {40.0, 60, 0},   // late
        {2.0, 0, 13},    // refresh rate unknown: 60 Hz
        {2.0, 144, 3},   // 6.94 - 2 - 1
        {-1.0, 60, 16},  // a clock step backwards never sleeps beyond a period
    };
    for (const Case& c : cases) {
        EXPECT_EQ(App::pacingSleepMs(c.frameMs, c.refreshHz), c.sleepMs)
            << c.frameMs << " ms at " << c.refreshHz << " Hz";
    }
}

TEST(Recording, DurationBecomesAFrameCountWithinRange) {
    struct Case {
        double seconds;
        uint32_t stepMs;
        int frames;
    };
    const Case cases[] = {
        {1, 40, 25},
        {20, 30, 667},    // 666.67 rounded
        {0.001, 40, 1},   // at least one frame
        {3e9, 40, 0},     // beyond a frame counter: until the music ends, no overflow
        {1e300, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(App::framesForDuration(c.seconds, c.stepMs), c.frames) << c.seconds;
    }
}

TEST(FrameRate, PushKeepsTheLastTenTicksOldestFirst) {
    App app;
    for (uint32_t t = 1; t <= 12; ++t) app.pushFrameTick(t * 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(app.tickHistory[i], static_cast<uint32_t>(30 + i * 10));
}
