// Grid3D: which lattice points the shell shows and how opaque, and that the stars reach the
// screen.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/Grid3D.h"
#include "engine/ParamBlock.h"
#include "gfx/Texture.h"
#include "tests/effects_3d_b/Effects3dTestSupport.h"

TEST(Grid3DLogic, ShellOpacityRisesFromFourAndFallsToSix) {
    struct Case {
        double x, y, z;
        double opacity;  // 0 or below: not drawn
    };
    const Case cases[] = {
        {4, 0, 0, 0},     // r^2 / 20 - 0.8 = 0
        {5, 0, 0, 0.45},  // min(0.5, 0.45, 1)
        {0, -5, 0, 0.45},
        {3, 4, 0, 0.45},                       // r = 5 off the axes
        {4.5, 0, 0, 0.2125},                   // the inner slope
        {4, 3, 3, (6 - std::sqrt(34.0)) / 2},  // the outer slope
        {6, 0, 0, 0},                          // (6 - r) * 0.5 = 0
        {3, 0, 0, -0.35},
        {0, 0, 0, -0.8},
    };
    for (const Case& c : cases) {
        const double a = gridShellOpacity(c.x, c.y, c.z);
        if (c.opacity <= 0) {
            EXPECT_LE(a, 0) << c.x << "," << c.y << "," << c.z;
        } else {
            EXPECT_NEAR(a, c.opacity, 1e-12) << c.x << "," << c.y << "," << c.z;
        }
    }
}

TEST(Grid3DLogic, StarsAtRestFillTheShellOnTheIntegerLattice) {
    const std::vector<GridStar> stars = gridStars(0, 0, 0);
    int count = 0;
    bool sawFive = false;
    for (int x = -6; x <= 6; ++x)
        for (int y = -6; y <= 6; ++y)
            for (int z = -6; z <= 6; ++z) {
                const int r2 = x * x + y * y + z * z;
                if (r2 > 16 && r2 < 36) ++count;
            }
    ASSERT_EQ(static_cast<int>(stars.size()), count);
    for (const GridStar& s : stars) {
        const double r = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        EXPECT_GT(r, 4);
        EXPECT_LT(r, 6);
        EXPECT_GT(s.alpha, 0);
        EXPECT_LE(s.alpha, 0.5f);
        EXPECT_FLOAT_EQ(s.red,
                        0.8f + 0.2f * std::clamp((static_cast<float>(s.x) + 3) / 6, 0.0f, 1.0f));
        EXPECT_FLOAT_EQ(s.green,
                        0.8f + 0.2f * std::clamp((static_cast<float>(s.y) + 3) / 6, 0.0f, 1.0f));
        if (s.x == 5 && s.y == 0 && s.z == 0) {
            sawFive = true;
            EXPECT_FLOAT_EQ(s.alpha, 0.45f);
        }
        EXPECT_FALSE(s.x == 6 && s.y == 0 && s.z == 0);
    }
    EXPECT_TRUE(sawFive);
}

TEST(Grid3DLogic, IntegralsSlideTheLatticeBothWays) {
    EXPECT_DOUBLE_EQ(gridOffset(0), 0);
    EXPECT_NEAR(gridOffset(2500), 0.5, 1e-12);
    EXPECT_NEAR(gridOffset(-2500), -0.5, 1e-12);  // the other way
    // With offset 0.5 along x the points lie at -5.5 .. 5.5; with -0.5 at -6.5 .. 5.5.
    for (double t : {2500.0, -2500.0}) {
        const double ox = gridOffset(t);
        for (const GridStar& s : gridStars(t, 0, 0)) {
            EXPECT_NEAR(s.x - ox, std::round(s.x - ox), 1e-9);
            EXPECT_LE(s.x, 6);
        }
    }
    bool reachesBelowSix = false;
    for (const GridStar& s : gridStars(-2500, 0, 0)) reachesBelowSix |= s.x < -5.9;
    EXPECT_FALSE(reachesBelowSix);  // -6.5 is outside the shell, -5.5 the lowest drawn
}

TEST(Grid3DRender, StarsShowTheirPictureTheSameWithClearTexelsSkippedAndNothingWithoutOne) {
    setUpEffectsWorld();
    Grid3D grid;
    ASSERT_NE(grid.image, nullptr);
    ParamBlock block;
    grid.describe(block);
    EXPECT_EQ(block.effectId, 21);
    EXPECT_EQ(block.effectName, "Grid3D");
    block.evaluate(1000);

    auto meanBrightness = [] {
        const ScreenPixels f = readScreen();
        double sum = 0;
        for (size_t i = 0; i < f.rgba.size(); i += 4)
            sum += f.rgba[i] + f.rgba[i + 1] + f.rgba[i + 2];
        return sum / (f.rgba.size() / 4) / 3;
    };
    clearScreen(0, 0, 0);
    grid.render(block);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    snapshot("grid3d");
    const double withPicture = meanBrightness();
    EXPECT_GT(withPicture, 10);

    // Skipping the clear texels changes no pixel: the slid and turned lattice, drawn both ways.
    block.slots[10].double2 = 700;
    block.slots[13].double2 = 2500;
    block.slots[15].double2 = -4000;
    auto drawn = [&](bool skip) {
        grid.skipClearTexels = skip;
        clearScreen(0.2f, 0.3f, 0.1f);
        grid.render(block);
        return readScreen();
    };
    const ScreenPixels skipped = drawn(true), everyTexel = drawn(false);
    int differing = 0;
    for (size_t i = 0; i < skipped.rgba.size(); ++i)
        differing += skipped.rgba[i] != everyTexel.rgba[i];
    EXPECT_EQ(differing, 0);

    grid.image.reset();
    clearScreen(0, 0, 0);
    grid.render(block);
    EXPECT_EQ(meanBrightness(), 0);
}

TEST(Grid3DRender, OneArrayOfStarsDrawsWhatTheDisplayListDraws) {
    setUpEffectsWorld();
    Grid3D grid;
    ASSERT_NE(grid.image, nullptr);
    ParamBlock block;
    grid.describe(block);
    block.evaluate(1000);
    // At rest in the middle of the shell; slid and turned; far away, where the far plane cuts
    // the shell to its near side and most stars are left out.
    const struct {
        const char* name;
        double t10, t13, t15, depth;
    } views[] = {
        {"rest", 0, 0, 0, 1},
        {"turned", 700, 2500, -4000, 1},
        {"far", -300, 1200, 0, -9000},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        block.slots[10].double2 = v.t10;
        block.slots[13].double2 = v.t13;
        block.slots[15].double2 = v.t15;
        block.slots[16].slider1 = v.depth;
        auto drawn = [&](bool batched, bool culled = true) {
            grid.batchStars = batched;
            grid.cullStars = culled;
            clearScreen(0.2f, 0.3f, 0.1f);
            grid.render(block);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            return readScreen();
        };
        const ScreenPixels basic = drawn(false), batched = drawn(true);
        // Leaving out the stars outside the view changes no pixel.
        EXPECT_EQ(maxColourDifference(basic, drawn(false, false)), 0);
        // Corners placed on the CPU round a little differently from the matrix stack.
        EXPECT_LE(maxColourDifference(basic, batched), 3);
        EXPECT_LT(meanColourDifference(basic, batched), 0.05);
        EXPECT_GT(meanColourDifference(basic, [] {
                      clearScreen(0.2f, 0.3f, 0.1f);
                      return readScreen();
                  }()),
                  1.0);  // the stars are there at all
    }
}

TEST(Grid3DLogic, StarsOutsideTheViewAreLeftOut) {
    // Looking down -z with a 90 degree frustum from 1 to 100 lattice units.
    const double n = 1, f = 100;
    const float clip[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, float(-(f + n) / (f - n)), -1,
                            0, 0, float(-2 * f * n / (f - n)), 0};
    std::vector<GridStar> stars = {
        {0, 0, -5},     // ahead
        {0, 0, 5},      // behind
        {6.5, 0, -5},   // beside the view, its corners reaching in
        {9, 0, -5},     // wholly beside it
        {0, 0, -101},   // just beyond the far plane, corners reaching in
        {0, 0, -105},   // wholly beyond it
    };
    cullHiddenStars(stars, clip);
    std::vector<double> kept;
    for (const GridStar& s : stars) kept.push_back(s.x + s.z);
    EXPECT_EQ(kept, (std::vector<double>{-5, 1.5, -101}));
}
