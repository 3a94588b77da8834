// Playman on the offscreen GL context with a known live video texture: what the totems look
// like on black (added light fading into the black fog) and on white (opaque, fading into the
// white fog), the fixed view of a negative camera sum, and the lattice turning with the timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "effects/Playman.h"
#include "tests/effects_cat2b/Cat2bGlSupport.h"

namespace {

const Rgba kVideoTop = {250, 200, 40, 255};
const Rgba kVideoBottom = {40, 60, 230, 255};

}  // namespace

class PlaymanDrawing : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        testWindow();
        useScreenTextures();
        video = makeLiveVideo(kVideoTop, kVideoBottom);
    }
    static void TearDownTestSuite() {
        testWindow();
        video.reset();
    }
    void SetUp() override { testWindow(); }

    ScreenPixels draw(const std::function<void(ParamBlock&)>& change) {
        auto block = describedBlock(effect, change);
        fillScreen({0, 120, 0, 255});
        effect.render(*block);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return readScreen();
    }

    Playman effect;
    static inline std::unique_ptr<VideoCapture> video;
};

namespace {

// The camera sum -1 sets no camera: the view from the origin down -z at timer 3000 (T = 0.3).
// The totem straight ahead stands 220 units away, its ring at eye level about 188 units in front
// of the eye (radius 32.4): the yellow upper half of the video just above the middle of the
// window, the blue lower half just below, the fog taking about 15 % away. Between that totem and
// the far ones at the sides there is only background.
void fixedView(ParamBlock& b) {
    b.slots[10].double2 = 3000;
    b.slots[11].choice = -1;
}

// Each channel of `got` is f x c + (1 - f) x fog for some fog factor f in [lo, hi].
void expectFogged(const char* what, Rgba got, Rgba c, int fog, double lo, double hi) {
    const int channels[3][2] = {{got.r, c.r}, {got.g, c.g}, {got.b, c.b}};
    for (const auto& ch : channels) {
        const double a = lo * ch[1] + (1 - lo) * fog, b = hi * ch[1] + (1 - hi) * fog;
        EXPECT_GE(ch[0], std::min(a, b) - 3) << what << ": " << describe(got);
        EXPECT_LE(ch[0], std::max(a, b) + 3) << what << ": " << describe(got);
    }
}

}  // namespace

TEST_F(PlaymanDrawing, DescribesItsSlots) {
    auto block = describedBlock(effect, nullptr);
    EXPECT_EQ(block->effectId, 25);
    EXPECT_EQ(block->effectName, "Playman");
    const char* names[4] = {"timer", "cam", "invert", "fov"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(block->slots[10 + i].name, names[i]);
    EXPECT_EQ(block->slots[13].slider1, 70);
    EXPECT_EQ(block->slots[2].pool1, 0);
    EXPECT_EQ(block->slots[3].pool1, 0);
}

TEST_F(PlaymanDrawing, OnBlackTheRingsAreLightFadingIntoTheFog) {
    const ScreenPixels s = draw(fixedView);
    snapshot("playman_black");
    expectFogged("near top", s.at(400, 312), kVideoTop, 0, 0.78, 0.92);
    expectFogged("near bottom", s.at(400, 288), kVideoBottom, 0, 0.78, 0.92);
    EXPECT_TRUE(near(s.at(290, 300), {0, 0, 0, 255}, 3)) << describe(s.at(290, 300));
    // The side totems are twice as far away: much dimmer.
    int brightest = 0;
    for (int x = 100; x < 260; ++x) brightest = std::max(brightest, s.at(x, 312).r);
    EXPECT_GT(brightest, 60);
    EXPECT_LT(brightest, 0.7 * s.at(400, 312).r);
}

TEST_F(PlaymanDrawing, AnOddInvertCountDrawsOpaqueRingsOnWhite) {
    const ScreenPixels s = draw([](ParamBlock& b) {
        fixedView(b);
        b.slots[12].count = 1;
    });
    snapshot("playman_white");
    // The near ring's colours with a little of the white fog; white between the totems.
    expectFogged("near bottom", s.at(400, 288), kVideoBottom, 255, 0.78, 0.92);
    EXPECT_TRUE(near(s.at(290, 300), {255, 255, 255, 255}, 3)) << describe(s.at(290, 300));
}

TEST_F(PlaymanDrawing, TheLatticeMovesWithTheTimerAndTheCamera) {
    const ScreenPixels fixed = draw(fixedView);
    const ScreenPixels turned = draw([](ParamBlock& b) {
        fixedView(b);
        b.slots[10].double2 = 3500;
    });
    EXPECT_GT(meanColourDifference(fixed, turned), 3.0);
    // Each flight sees the lattice from elsewhere.
    const ScreenPixels flights[3] = {
        draw([](ParamBlock& b) { b.slots[10].double2 = 30000; }),
        draw([](ParamBlock& b) {
            b.slots[10].double2 = 30000;
            b.slots[11].choice = 1;
        }),
        draw([](ParamBlock& b) {
            b.slots[10].double2 = 30000;
            b.slots[11].choice = 2;
        }),
    };
    snapshot("playman_flight2");
    EXPECT_GT(meanColourDifference(flights[0], flights[1]), 5.0);
    EXPECT_GT(meanColourDifference(flights[1], flights[2]), 5.0);
    EXPECT_GT(meanColourDifference(flights[0], fixed), 5.0);
}
