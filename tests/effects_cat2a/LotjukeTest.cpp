// Lotjuke: band sampling at its edges, the levels recovered from the bands, the straight tube in
// silence, its set-up on first use, and on the GL context the tube bent by the audio levels read
// through the engine context.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/Lotjuke.h"
#include "effects/LotjukeLogic.h"
#include "engine/EngineContext.h"
#include "engine/ParamBlock.h"
#include "tests/support/TestFiles.h"

namespace {

// Levels 0, 1, 2, ... 31.
struct Ramp {
    float a[32];
    Ramp() {
        for (int i = 0; i < 32; ++i) a[i] = static_cast<float>(i);
    }
};

}  // namespace

TEST(LotjukeLogic, SampleBandsInterpolatesAndClampsAtBothEnds) {
    const Ramp ramp;
    struct Case {
        double x, n, want;
    };
    const Case cases[] = {
        {0, 100, 0},        {50, 100, 16},  {51.5625, 100, 16.5},  // b = 16.5
        {100, 100, 31},                                            // b = 32 clamps to 31
        {98.4375, 100, 31},                                        // b = 31.5: i1 clamps to 31
        {96.875, 100, 31},                                         // b = 31
        {150, 100, 31},     {-500, 100, 0},                        // below band 0
        {-1, 100, -0.32},  // -1 < b < 0 truncates to band 0 and extrapolates with f = -0.32
        {1, 100, 0.32},     {101, 100, 31},  // segment 0's far end with s = 1
    };
    for (const Case& c : cases)
        EXPECT_NEAR(sampleBands(c.x, c.n, ramp.a), c.want, 1e-5) << c.x << " / " << c.n;
    EXPECT_EQ(sampleBands(INFINITY, 100, ramp.a), 0);  // odd input stays inside the table
}

TEST(LotjukeLogic, LevelsComeBackFromTheBandsAndSilenceIsStraight) {
    float bands[32], levels[32];
    for (int j = 0; j < 32; ++j) bands[j] = static_cast<float>(j * j) / 100;  // level j
    levelsFromBands(bands, levels);
    for (int j = 0; j < 32; ++j) EXPECT_NEAR(levels[j], j, 1e-4);

    const float silence[32] = {};
    for (int i = 0; i < 100; ++i) {
        const LotjukeSegment q = lotjukeSegment(i, 1234, 3, silence);
        EXPECT_EQ(q.x0, 0);
        EXPECT_EQ(q.y0, 0);
        EXPECT_EQ(q.x1, 0);
        EXPECT_EQ(q.y1, 0);
    }
    const Ramp ramp;
    const LotjukeSegment q0 = lotjukeSegment(0, 0, 1, ramp.a);
    EXPECT_FLOAT_EQ(q0.x0, 31);  // segment 0 samples at b = 32
    EXPECT_FLOAT_EQ(q0.y0, 0);   // sin 0
}

TEST(LotjukeLogic, SetUpOnFirstUseNamesTheSlots) {
    ParamBlock block;
    Lotjuke lotjuke;
    lotjuke.describe(block);
    EXPECT_EQ(block.effectId, 6);
    EXPECT_EQ(block.effectName, "Lotjuke");
    EXPECT_EQ(block.slots[12].name, "?");
    EXPECT_EQ(block.slots[18].name, "input");
    EXPECT_EQ(block.slots[19].name, "dist");
    EXPECT_EQ(block.slots[15].choice, 10);
}

namespace {

class LotjukeRender : public ::testing::Test {
  protected:
    void SetUp() override {
        useScreenTextures();
        context.audio = &audio;
        previous = theEngine;
        theEngine = &context;
    }
    void TearDown() override { theEngine = previous; }

    // The mean x of the tube's pixels (not black), and how many there are.
    double tubeCentre(int& count) {
        clearScreen(0.5f, 0.5f, 0.5f);
        lotjuke.render(block);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const ScreenPixels f = readScreen();
        double sum = 0;
        count = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (f.at(x, y).r > 10) sum += x, ++count;
        return count ? sum / count : -1;
    }

    AudioAnalyzerState audio;
    EngineContext context;
    EngineContext* previous = nullptr;
    Lotjuke lotjuke;
    ParamBlock block;  // never described: the first render sets it up
};

}  // namespace

TEST_F(LotjukeRender, TheTubeBendsWithTheAudioLevels) {
    block.timeMs = 500;
    int silentCount = 0;
    const double silent = tubeCentre(silentCount);
    snapshot("lotjuke-silence");
    EXPECT_EQ(block.effectId, 6);  // set up on first use
    EXPECT_EQ(block.slots[19].name, "dist");
    // Cleared to black (the standard clear) with the grey tube left of and below the centre.
    EXPECT_EQ(readPixel(790, 590).r, 0);
    EXPECT_GT(silentCount, 1000);
    EXPECT_LT(silent, 400);

    // Loud high bands push the near segments to the right (slot 19 on: the bands as they are).
    for (int j = 0; j < 32; ++j) audio.bands[j] = 0.15f * j;
    block.slots[19].pool1 = 1;
    int loudCount = 0;
    const double loud = tubeCentre(loudCount);
    snapshot("lotjuke-bands");
    EXPECT_GT(loud, silent + 20);

    // Slot 19 off: the filter levels, 10 x sqrt(band), bend it further still.
    block.slots[19].pool1 = 0;
    int levelCount = 0;
    const double levels = tubeCentre(levelCount);
    EXPECT_GT(levels, loud);
}
