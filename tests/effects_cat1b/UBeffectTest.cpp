// UBeffect: the positions of its stars, bars, text and logo as tables, and its frames on the
// offscreen context with the generated pictures and without them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effects/UBeffect.h"
#include "gfx/Texture.h"
#include "tests/effects_cat1b/Cat1bTestSupport.h"

TEST(UBeffectLogic, StarsMoveLeftAndWrap) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x, z, speed, want;
    } cases[] = {
        {0.00001, 1, 2, 0.99981},  // a step of 0.0002 wraps to about 0.9998
        {0.5, 0.5, 100, 0.495},    {0.5, 0, 100, 0.5},  // the farthest stars stand still
        {0.3, 0.7, 0, 0.3},        // detached slot 10: no movement
        {0.25, 1, 1.5e7, 0.25},    // a thousand whole turns in one frame
        {0.4, 1, inf, 0.4},        // no finite step: the star stays
        {0.2, 1, -3000, 0.5},      // backwards: moves right, never wrapped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " speed " << c.speed);
        const double x = ubStarStep(c.x, c.z, c.speed);
        EXPECT_NEAR(x, c.want, 1e-9);
    }
}

TEST(UBeffectLogic, BarsTextAndLogoFollowTheClock) {
    EXPECT_NEAR(ubCopperTop(1, 0, 600), (std::sin(0.25) * 0.5 + 0.5) * 420 + 135, 1e-9);
    EXPECT_NEAR(ubCopperTop(3, 1000, 600), (std::sin(1.75) * 0.5 + 0.5) * 420 + 135, 1e-9);
    const struct {
        double t;
        double x, y;
    } text[] = {{0, 1800, 500}, {1000, 1400, 170 * std::sin(1.0) + 500}, {4500, 0, 170 * std::sin(4.5) + 500}};
    for (const auto& c : text) {
        const UbTextPlace p = ubTextPlace(c.t, 800);
        EXPECT_NEAR(p.x, c.x, 1e-9);
        EXPECT_NEAR(p.y, c.y, 1e-9);
    }
    const UbTint tint = ubTextTint(0);
    EXPECT_DOUBLE_EQ(tint.r, 0.5);
    // Wobble 0: the logo stays at x 0..W, y H/8..H/8 + H/3.
    const UbRect still = ubLogoRect(12345, 0, 800, 600);
    EXPECT_EQ(still.x0, 0);
    EXPECT_EQ(still.x1, 800);
    EXPECT_EQ(still.y0, 75);
    EXPECT_EQ(still.y1, 275);
    // Wobble 1 at t where both sines are near their peaks: shifted by up to W/60 and H/160.
    const UbRect moved = ubLogoRect(3.141592 / 2 / 0.0007, 1, 800, 600);
    EXPECT_EQ(moved.x0, 13);
    EXPECT_EQ(moved.x1, 813);
    EXPECT_EQ(std::string(kUbGreeting).size(), 687u);
    EXPECT_EQ(std::string(kUbGreeting).find('%'), std::string::npos);
}

namespace {

ParamBlock ubBlock(UBeffect& effect, double t, double speed) {
    ParamBlock block;
    effect.describe(block);
    block.slots[10].double2 = t;
    block.slots[10].double1 = speed;
    return block;
}

}  // namespace

TEST(UBeffectRender, IntroScreenScrollsAndFreezesWithoutItsClock) {
    testWindow();
    ScratchWorkDir work;
    for (const char* name : {"qvst_logo.png", "copper1.jpg", "copper2.jpg", "copper3.jpg",
                             "copper4.jpg"})
        work.copy(runtimeData() + "/qvst/" + name, std::string("data/qvst/") + name);
    UBeffect ub;
    ASSERT_TRUE(ub.logo && ub.coppers[0] && ub.coppers[3]);
    EXPECT_FALSE(ub.fontMade);

    ParamBlock block = ubBlock(ub, 4000, 100);
    EXPECT_EQ(block.effectId, 18);
    EXPECT_EQ(block.effectName, "UBeffect");
    clearScreen(1, 0, 0);
    ub.render(block);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(ub.fontMade);
    ASSERT_NE(ub.font.listBase, 0u);
    saveBackBuffer(work.outputPath("ubeffect_4000.png"));
    const ScreenPixels first = readScreen();
    // The red picture is cleared; stars, bars, text and logo cover a good part of the screen.
    EXPECT_LT(first.at(5, 5).r + first.at(795, 5).r, 400);
    EXPECT_GT(litPixels(first.rgba), 40000);

    // Later: the text has moved left and the bars bounced.
    block = ubBlock(ub, 4600, 100);
    ub.render(block);
    const ScreenPixels later = readScreen();
    saveBackBuffer(work.outputPath("ubeffect_4600.png"));
    EXPECT_GT(meanColourDifference(first, later), 5);

    // Slot 10 detached: double1 0 and double2 frozen give the same frame twice.
    block = ubBlock(ub, 4600, 0);
    ub.render(block);
    const ScreenPixels frozen1 = readScreen();
    ub.render(block);
    EXPECT_EQ(maxColourDifference(frozen1, readScreen()), 0);
}

TEST(UBeffectRender, MissingPicturesLeaveStarsAndText) {
    testWindow();
    ScratchWorkDir work;  // no data folder
    UBeffect ub;
    EXPECT_FALSE(ub.logo);
    ParamBlock block = ubBlock(ub, 4000, 100);
    clearScreen(0, 0, 0);
    ub.render(block);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const int lit = litPixels(readScreen().rgba);
    EXPECT_GT(lit, 2000);  // letters and stars
    EXPECT_LT(lit, 200000);
}
