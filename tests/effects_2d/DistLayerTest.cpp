// DistLayer: every band stays on the screen and inside the copy; at zero integrals all bands lie
// at the bottom, flipped, with the last one's grey; borders and the "c SCR" toggle on the
// offscreen context.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "effects/DistLayer.h"
#include "engine/ParamBlock.h"
#include "tests/support/TestFiles.h"

TEST(DistLayerBands, StayOnTheScreenAndInsideTheCopy) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> integral(-1e7, 1e7);
    for (int n = 0; n < 200; ++n) {
        const double t10 = integral(random), t11 = integral(random), t12 = integral(random);
        for (int i = 0; i < 16; ++i) {
            const DistBand band = distBand(i, t10, t11, t12);
            EXPECT_GE(band.height, 0);
            EXPECT_LE(band.height, 0.3);
            EXPECT_GE(band.top, 0);
            EXPECT_LE(band.top + band.height, 1 + 1e-12);
            EXPECT_GE(band.source, 0);
            EXPECT_LE(band.source + band.height, 1 + 1e-12);
        }
    }
    const DistBand last = distBand(15, 0, 0, 0);
    EXPECT_DOUBLE_EQ(last.height, 0.075);
    EXPECT_DOUBLE_EQ(last.source, 0.4625);
    EXPECT_DOUBLE_EQ(last.top, 0.925);
    EXPECT_FLOAT_EQ(last.grey, 0.55f);
}

TEST(DistLayerBands, EachIntegralDrivesItsOwnTerm) {
    // Slot 10's integral moves only the source offset (f), slot 11's only the screen position
    // (e), slot 12's only the height (d); band 1 has c = 1.6.
    const double c = 0.3 * 1 * 1 + 1.3;
    auto expected = [&](double t10, double t11, double t12) {
        const double d = std::sin(c * t12 * 0.00135), e = std::cos(c * t11 * 0.001),
                     f = std::sin(-c * t10 * 0.000123);
        const double h = 0.3 * (0.5 + 0.5 * d) * (0.5 + 0.5 * d);
        return DistBand{(1 - h) * (0.5 + 0.5 * f), (1 - h) * (0.5 + 0.5 * e), h, 0.97f};
    };
    const struct {
        double t10, t11, t12;
    } cases[] = {{0, 0, 0}, {3000, 0, 0}, {0, 700, 0}, {0, 0, 500}, {-2500, 1300, 250}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.t10 << " " << k.t11 << " " << k.t12);
        const DistBand got = distBand(1, k.t10, k.t11, k.t12);
        const DistBand want = expected(k.t10, k.t11, k.t12);
        EXPECT_NEAR(got.source, want.source, 1e-9);
        EXPECT_NEAR(got.top, want.top, 1e-9);
        EXPECT_NEAR(got.height, want.height, 1e-9);
        EXPECT_FLOAT_EQ(got.grey, want.grey);
    }
    // Only slot 10 moves the source: with it at 0 the source sits at (1 - h) / 2.
    const DistBand moved = distBand(1, 0, 700, 500);
    EXPECT_NEAR(moved.source, (1 - moved.height) / 2, 1e-12);
}

namespace {

const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kBlack{0, 0, 0, 255};

// Red below the middle of the window, blue above it (y from the bottom).
Rgba redBelowBlue(int, int y) {
    return y < 300 ? kRed : kBlue;
}

}  // namespace

TEST(DistLayerRender, ZeroIntegralsStackEveryBandAtTheBottom) {
    useScreenTextures();
    DistLayer effect;
    ParamBlock block;
    effect.describe(block);
    EXPECT_EQ(block.effectId, 16);
    EXPECT_EQ(block.effectName, "DistLayer");
    EXPECT_EQ(block.slots[13].name, "border");

    fillScreen(redBelowBlue);
    effect.render(block);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    saveBackBuffer(testing::TempDir() + "effects_2d_distlayer_zero.png");

    // The band covers the bottom 45 rows and shows rows 277.5 .. 322.5 of the picture upside
    // down: the red part on top, the blue part below it, at grey 0.55.
    const Rgba upper = readPixel(400, 40), lower = readPixel(400, 5);
    EXPECT_TRUE(near(upper, {140, 0, 0, 255}, 6)) << describe(upper);
    EXPECT_TRUE(near(lower, {0, 0, 140, 255}, 6)) << describe(lower);
    for (int y : {50, 300, 590}) {
        EXPECT_TRUE(near(readPixel(400, y), kBlack, 0)) << "cleared above the bands, y " << y;
    }
}

TEST(DistLayerRender, BordersDrawBlackLinesOverTheKeptPicture) {
    useScreenTextures();
    DistLayer effect;
    struct Case {
        bool borders;
        Rgba aboveBand;  // the rows just above the band (y 45 .. 47 from the bottom)
    };
    const Rgba grey{200, 200, 200, 255};
    for (const Case& c : {Case{false, grey}, Case{true, kBlack}}) {
        SCOPED_TRACE(c.borders ? "borders" : "no borders");
        ParamBlock block;
        effect.describe(block);
        block.slots[3].pool1 = 1;  // "c SCR": paste over the unchanged picture
        block.slots[13].pool1 = c.borders ? 1 : 0;
        fillScreen(grey);
        effect.render(block);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(near(readPixel(400, 46), c.aboveBand, 2)) << describe(readPixel(400, 46));
        EXPECT_TRUE(near(readPixel(400, 20), {110, 110, 110, 255}, 3));
        EXPECT_TRUE(near(readPixel(400, 300), grey, 0)) << "the picture above is kept";
    }
}
