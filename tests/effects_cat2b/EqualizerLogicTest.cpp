// Equalizer's pure logic: the order in which bars show the bands, the peak follower and where
// each bar lies for the slot settings.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "effects/EqualizerLogic.h"

TEST(EqualizerLogic, BarsShowTheLowerBandsThenTheUpperBandsReversed) {
    struct Case {
        int i, n, band;
    };
    const Case cases[] = {{0, 32, 0},   {15, 32, 15}, {16, 32, 16}, {17, 32, 31}, {18, 32, 30},
                          {31, 32, 17}, {3, 7, 3},    {4, 7, 6},    {6, 7, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(equalizerBandOfBar(c.i, c.n), c.band) << c.i << " of " << c.n;

    for (int n : {1, 2, 7, 32}) {
        std::set<int> bands;
        for (int i = 0; i < n; ++i) bands.insert(equalizerBandOfBar(i, n));
        EXPECT_EQ(static_cast<int>(bands.size()), n) << n;
        EXPECT_EQ(*bands.begin(), 0);
        EXPECT_EQ(*bands.rbegin(), n - 1);
    }
}

TEST(EqualizerLogic, PeaksRiseAtOnceAndFallSlowlyToTheirFloor) {
    struct Case {
        float peak, level, after;
    };
    const Case cases[] = {{1.0f, 0.0f, 0.999f},  {0.5f, 2.0f, 2.0f},  {0.5f, 0.5f, 0.4995f},
                          {0.1001f, 0.0f, 0.1f}, {0.1f, 0.05f, 0.1f}, {3.0f, 2.99f, 2.997f}};
    for (const Case& c : cases) {
        std::vector<float> peaks = {c.peak};
        const float level = c.level;
        updateEqualizerPeaks(peaks, &level);
        EXPECT_NEAR(peaks[0], c.after, 1e-6) << c.peak << " / " << c.level;
    }

    // Silence: from 1.0 down by 0.1 % a frame; the floor of 0.1 is reached after about 2300
    // frames and then held.
    std::vector<float> peaks(32, 1.0f);
    const std::vector<float> silence(32, 0.0f);
    for (int frame = 0; frame < 2200; ++frame) updateEqualizerPeaks(peaks, silence.data());
    EXPECT_GT(peaks[0], 0.1f);
    for (int frame = 0; frame < 200; ++frame) updateEqualizerPeaks(peaks, silence.data());
    for (float p : peaks) EXPECT_FLOAT_EQ(p, 0.1f);
}

TEST(EqualizerLogic, BarPlacementFollowsTheSlots) {
    std::vector<float> levels(32, 0.0f), peaks(32, 1.0f);
    levels[0] = 2;
    levels[15] = 4;
    levels[31] = 1;
    peaks[31] = 0.5f;
    struct Case {
        const char* name;
        int bar;
        EqualizerLayout layout;
        double x, halfWidth, top;
    };
    EqualizerLayout plain;
    EqualizerLayout spaced;
    spaced.spacing = 2;
    spaced.height = 0.5;
    spaced.width = 3;
    EqualizerLayout byHeight;
    byHeight.spacingByHeight = true;
    byHeight.widthByHeight = true;
    EqualizerLayout normalised;
    normalised.normalise = true;
    const Case cases[] = {
        // Band 0 lies 15 spacings to +x, band 15 at the centre, band 31 16 spacings to -x.
        {"band0", 0, plain, 195, 4, 50},
        {"band15", 15, plain, 0, 4, 100},
        {"band31", 17, plain, -208, 4, 25},
        {"silent", 16, plain, -13, 4, 0},
        {"spaced", 0, spaced, 390, 12, 25},
        // Height 50: spacing and width grow with it.
        {"by_height", 0, byHeight, 97.5, 2, 50},
        // Relative to the peak: four times it is 1000 high, twice it 500.
        {"normalised_four_times_peak", 15, normalised, 0, 4, 1000},
        {"normalised_twice_peak", 17, normalised, -208, 4, 500},
    };
    for (const Case& c : cases) {
        const EqualizerBar bar = equalizerBar(c.bar, 32, levels.data(), peaks.data(), c.layout);
        EXPECT_NEAR(bar.x, c.x, 1e-9) << c.name;
        EXPECT_NEAR(bar.halfWidth, c.halfWidth, 1e-9) << c.name;
        EXPECT_NEAR(bar.top, c.top, 1e-9) << c.name;
    }
    // At its peak exactly: b = 10.
    std::vector<float> atPeak(32, 0.7f);
    const EqualizerBar bar = equalizerBar(3, 32, atPeak.data(), atPeak.data(), normalised);
    EXPECT_NEAR(bar.top, 250, 1e-9);
}

TEST(EqualizerLogic, PictureChoiceIsTheSumsMagnitudeModSix) {
    const struct {
        int64_t sum;
        int picture;
    } cases[] = {{0, 0}, {7, 1}, {-7, 1}, {6, 0}, {-1, 1}, {11, 5}, {-2147483648LL, 2}};
    for (const auto& c : cases) EXPECT_EQ(equalizerPicture(c.sum), c.picture) << c.sum;
}
