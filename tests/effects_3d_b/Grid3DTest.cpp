// Grid3D: which lattice points the shell shows and how opaque, and that the stars reach the
// screen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "effects/Grid3D.h"
#include "engine/ParamBlock.h"
#include "gfx/Texture.h"
#include "tests/effects_3d_b/Effects3dTestSupport.h"
#include "tools/pictures/PictureCompare.h"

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

TEST(Grid3DLogic, PictureSplitsIntoAMiddleAndAFaintPremultipliedGlow) {
    constexpr int kSize = 64;
    std::vector<unsigned char> rgba(kSize * kSize * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 100;
        rgba[i + 1] = 150;
        rgba[i + 2] = 250;
        rgba[i + 3] = static_cast<unsigned char>(40 + (i / 4) % 200);
    }
    const StarPictureParts parts = splitStarPicture(rgba.data(), kSize, kSize);
    ASSERT_EQ(parts.middle.size(), rgba.size());
    ASSERT_EQ(parts.glow.size(), rgba.size());
    int fading = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const size_t i = (static_cast<size_t>(y) * kSize + x) * 4;
            const double u = (x + 0.5) / kSize * 2 - 1, v = (y + 0.5) / kSize * 2 - 1;
            const double r = std::sqrt(u * u + v * v);
            const int alpha = rgba[i + 3], middle = parts.middle[i + 3], glow = parts.glow[i + 3];
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_NEAR(middle + glow, alpha, 1);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(parts.middle[i + c], rgba[i + c]);  // the middle keeps its colour
                EXPECT_NEAR(parts.glow[i + c], rgba[i + c] * glow / 255.0, 0.5 + rgba[i + c] / 255.0);
            }
            if (r <= kStarMiddleInner) {
                EXPECT_EQ(glow, 0);
            }
            if (r >= kStarMiddleOuter) {
                EXPECT_EQ(middle, 0);
            }
            fading += r > kStarMiddleInner && r < kStarMiddleOuter && middle > 0 && glow > 0;
        }
    }
    EXPECT_GT(fading, 10);  // a soft seam, not a cut
}

// The glow at half size under the full-size middles against every star whole at full size, with
// the show's picture, in several views: within the visual tolerance, and the GL state as the
// whole stars leave it. With the screen as the stars' picture both forms draw the same.
TEST(Grid3DRender, GlowAtHalfSizeStaysWithinTheVisualToleranceOfWholeStars) {
    setUpEffectsWorld();
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(TORK_RUNTIME_DIR);  // the show's own star picture
    Grid3D grid;
    std::filesystem::current_path(working);
    ASSERT_NE(grid.image, nullptr);
    ASSERT_GE(grid.image->width, 128);
    ParamBlock block;
    grid.describe(block);
    block.evaluate(1000);

    auto screenPicture = [] {
        const ScreenPixels screen = readScreen();
        Picture picture;
        picture.width = kW;
        picture.height = kH;
        for (size_t p = 0; p < screen.rgba.size(); p += 4)
            picture.rgb.insert(picture.rgb.end(), &screen.rgba[p], &screen.rgba[p + 3]);
        return picture;
    };
    const struct {
        const char* name;
        double t10, t11, t13, t14, t15, depth;
        bool screen;  // slot 11: the screen texture for the stars
    } views[] = {
        {"rest", 0, 0, 0, 0, 0, 0, false},
        {"slid and turned", 700, -1300, 2500, 900, -4000, 1, false},
        {"pulled back", 0, 400, 1200, 0, 300, -2500, false},
        {"far", -300, 0, 1200, 0, 0, -9000, false},
        {"the screen as picture", 700, 0, 2500, 0, -4000, 1, true},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        block.slots[10].double2 = v.t10;
        block.slots[11].double2 = v.t11;
        block.slots[13].double2 = v.t13;
        block.slots[14].double2 = v.t14;
        block.slots[15].double2 = v.t15;
        block.slots[16].slider1 = v.depth;
        block.slots[11].pool1 = v.screen ? 1 : 0;
        auto drawn = [&](bool halfSize) {
            grid.glowAtHalfSize = halfSize;
            fillScreen([](int x, int y) { return Rgba{x % 200, 40, y % 120, 255}; });
            GLint before = -1, frameBuffer = -1, viewport[4] = {};
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
            grid.render(block);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frameBuffer);
            glGetIntegerv(GL_VIEWPORT, viewport);
            EXPECT_EQ(frameBuffer, before);
            EXPECT_EQ(viewport[2], kW);
            EXPECT_EQ(viewport[3], kH);
            return screenPicture();
        };
        const Picture whole = drawn(false), split = drawn(true);
        const PictureDifference d = comparePictures(whole, split);
        if (v.screen) {
            EXPECT_EQ(d.differingPixels, 0);
            continue;
        }
        EXPECT_TRUE(withinTolerance(d, kVisualTolerance))
            << "mean " << d.meanAbsolute << ", far pixels " << d.farPixels;
        EXPECT_GT(d.differingPixels, 0);  // the half-size form did draw
        fillScreen([](int x, int y) { return Rgba{x % 200, 40, y % 120, 255}; });
        EXPECT_GT(comparePictures(whole, screenPicture()).meanAbsolute, 1.0);  // stars are there
    }
}
