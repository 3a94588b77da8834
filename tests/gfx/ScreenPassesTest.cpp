// The screen passes as a viewer sees them: known pictures go on the back buffer, a pass runs,
// the back buffer is read back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/EffectRegistry.h"
#include "engine/EngineContext.h"
#include "engine/Layer.h"
#include "engine/ParamBlock.h"
#include "gfx/LayerToggles.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "gfx/Texture.h"
#include "tests/gfx/GfxTestSupport.h"

namespace {

// Inheriting from ScreenTexturesTest gives every test below that fixture's set-up and tear-down,
// so each pass runs with the screen textures and back buffer the fixture prepares.
class ScreenPassesTest : public ScreenTexturesTest {};

// A picture with detail everywhere: colour from the position.
Rgba pattern(int x, int y) { return {(x * 7 + y) % 256, (y * 3) % 256, (x ^ y) % 256, 255}; }

// The bound is inclusive, so near(254, 255, 1) holds and near(253, 255, 1) does not; the int
// result is used as a truth value.
int near(int a, int b, int tolerance) { return std::abs(a - b) <= tolerance; }

}  // namespace

// Even choices, negative ones included, invert fully whatever double1 is; odd choices leave the
// picture alone unless double1 is 1. For example, -4 with 0.3 is even and so still inverts fully.
TEST_F(ScreenPassesTest, InvertFullForEvenChoiceAndByDouble1ForOdd) {
    struct Case {
        int choice;
        double double1;
        bool inverted;
    };
    const Case cases[] = {{0, 0, true}, {2, 0, true}, {-4, 0.3, true}, {1, 0, false},
                          {3, 0, false}, {1, 1, true}, {-1, 0, false}};
    for (const Case& c : cases) {
        fillScreen(pattern);
        ParamBlock block;
        block.slots[9].choice = c.choice;
        block.slots[9].double1 = c.double1;
        invertPass(block);
        const ScreenPixels s = readScreen();
        // The strides 37 and 41 sample a spread grid instead of every pixel, and because the
        // pattern varies everywhere, any sampled point tells inverted from plain.
        for (int y = 0; y < kH; y += 37) {
            for (int x = 0; x < kW; x += 41) {
                const Rgba want = pattern(x, y);
                const Rgba got = s.at(x, y);
                const int r = c.inverted ? 255 - want.r : want.r;
                const int b = c.inverted ? 255 - want.b : want.b;
                // Only red and blue are compared, each within one level for rounding. ASSERT stops
                // at the first mismatch so a failing case reports one point instead of thousands.
                ASSERT_TRUE(near(got.r, r, 1) && near(got.b, b, 1))
                    << "choice " << c.choice << " at " << x << "," << y;
            }
        }
    }
}

// previousFrameDrawIsExact must report true only in the plain state: every other case turns on one
// state under which drawing the saved texture as a quad would not reproduce it texel for texel.
TEST_F(ScreenPassesTest, PreviousFrameIsLeftOutOnlyWhereTheQuadWouldCopyIt) {
    fillScreen(pattern);
    captureScreen(25);
    // The capture above changes state, so it is reset before the cases; the "plain" case then sees
    // the state every other case starts from.
    resetState();
    struct Case {
        const char* name;
        void (*set)();
        void (*undo)();
        bool exact;
    };
    const Case cases[] = {
        {"plain", [] {}, [] {}, true},
        {"fog", [] { glEnable(GL_FOG); }, [] { glDisable(GL_FOG); }, false},
        {"lighting", [] { glEnable(GL_LIGHTING); }, [] { glDisable(GL_LIGHTING); }, false},
        {"alpha test", [] { glEnable(GL_ALPHA_TEST); }, [] { glDisable(GL_ALPHA_TEST); }, false},
        {"texture generation", [] { glEnable(GL_TEXTURE_GEN_S); },
         [] { glDisable(GL_TEXTURE_GEN_S); }, false},
        {"clip plane", [] { glEnable(GL_CLIP_PLANE0); }, [] { glDisable(GL_CLIP_PLANE0); }, false},
        {"colour mask", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE); },
         [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }, false},
        {"texture matrix",
         [] {
             // Scaling the texture matrix doubles the texture coordinates, so the quad would
             // sample the wrong texels; the mode goes back to GL_MODELVIEW so that only the
             // texture matrix differs from plain.
             glMatrixMode(GL_TEXTURE);
             glScalef(2, 2, 1);
             glMatrixMode(GL_MODELVIEW);
         },
         [] {
             glMatrixMode(GL_TEXTURE);
             glLoadIdentity();
             glMatrixMode(GL_MODELVIEW);
         },
         false},
        {"second unit textured",
         [] {
             // Texturing is enabled on unit 1 only, then unit 0 is selected again so the active
             // unit matches the plain case.
             gl.glActiveTextureARB(GL_TEXTURE1_ARB);
             glEnable(GL_TEXTURE_2D);
             gl.glActiveTextureARB(GL_TEXTURE0_ARB);
         },
         [] {
             gl.glActiveTextureARB(GL_TEXTURE1_ARB);
             glDisable(GL_TEXTURE_2D);
             gl.glActiveTextureARB(GL_TEXTURE0_ARB);
         },
         false},
        {"blend texture mode", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND); },
         [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); }, false},
    };
    for (const Case& c : cases) {
        c.set();
        // Each case is undone before the next, so every case differs from the plain state in
        // exactly one setting.
        EXPECT_EQ(previousFrameDrawIsExact(), c.exact) << c.name;
        c.undo();
    }
    // Catches any set or undo that issued an invalid GL call.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Whichever path drawPreviousFrame takes, the screen must show the captured picture and the GL
// state afterwards must match what the full quad draw leaves, so later drawing cannot tell which
// path ran.
TEST_F(ScreenPassesTest, PreviousFrameComesBackAsTheQuadDrawsIt) {
    // What the quad leaves, to compare the shortcut's state with.
    struct State {
        GLint viewport[4], texture, shade;
        GLboolean blend, depthTest, cull, texturing;
        GLfloat projection[16];
    };
    auto state = [] {
        State s{};
        glGetIntegerv(GL_VIEWPORT, s.viewport);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
        glGetIntegerv(GL_SHADE_MODEL, &s.shade);
        s.blend = glIsEnabled(GL_BLEND);
        s.depthTest = glIsEnabled(GL_DEPTH_TEST);
        s.cull = glIsEnabled(GL_CULL_FACE);
        s.texturing = glIsEnabled(GL_TEXTURE_2D);
        glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
        return s;
    };
    fillScreen(pattern);
    captureScreen(25);
    // The same viewport and blend are set before each drawPreviousFrame below, so the reference
    // state and each case start alike and any difference comes from the draw.
    glViewport(0, 0, 123, 45);
    glEnable(GL_BLEND);
    drawTextureQuad(1.0f, 800, 600, 0.78125f, 0.5859375f, screenTexture(25));
    const State quad = state();

    struct Case {
        const char* name;
        bool holds;       // what the caller says of the back buffer
        bool overwrite;   // the back buffer changed after the copy (the caller's fault if held)
        bool fog;         // a state in which the quad is no copy
    };
    const Case cases[] = {{"held", true, false, false},
                          {"changed since", false, true, false},
                          {"held, fog on", true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillScreen(pattern);
        captureScreen(25);
        // With the back buffer blacked out, only a draw of capture 25 can bring the pattern back;
        // holds is false here, so the pass must not treat the back buffer as already correct.
        if (c.overwrite) fillScreen([](int, int) { return Rgba{0, 0, 0, 255}; });
        glViewport(0, 0, 123, 45);
        glEnable(GL_BLEND);
        const GLfloat red[4] = {1, 0, 0, 1};
        if (c.fog) {
            glFogi(GL_FOG_MODE, GL_LINEAR);
            // The quad lies at eye depth 0, beyond this end: wholly in the fog colour.
            glFogf(GL_FOG_START, -2);
            glFogf(GL_FOG_END, -1);
            glFogfv(GL_FOG_COLOR, red);
            glEnable(GL_FOG);
        }
        drawPreviousFrame(c.holds);
        // Fog goes off before the next case fills the screen, so the fill itself is not fogged.
        glDisable(GL_FOG);
        const ScreenPixels s = readScreen();
        for (int y = 0; y < kH; y += 29) {
            for (int x = 0; x < kW; x += 31) {
                const Rgba got = s.at(x, y), want = pattern(x, y);
                if (c.fog) {
                    // Pure red at every sample shows the quad was really drawn under fog; a
                    // shortcut that left the back buffer as it was would show the pattern.
                    ASSERT_TRUE(got.r == 255 && got.g == 0 && got.b == 0) << x << "," << y;
                } else {
                    // Exact equality with no tolerance: both paths must reproduce the capture
                    // level for level.
                    ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
                        << x << "," << y << " " << describe(got);
                }
            }
        }
        // Viewport, binding, shade model, enables and projection are compared against the quad
        // draw's state, including the "changed since" and fog cases.
        const State after = state();
        EXPECT_EQ(std::vector<GLint>(after.viewport, after.viewport + 4),
                  std::vector<GLint>(quad.viewport, quad.viewport + 4));
        EXPECT_EQ(after.texture, quad.texture);
        EXPECT_EQ(after.shade, quad.shade);
        EXPECT_EQ(after.blend, quad.blend);
        EXPECT_EQ(after.depthTest, quad.depthTest);
        EXPECT_EQ(after.cull, quad.cull);
        EXPECT_EQ(after.texturing, quad.texturing);
        EXPECT_EQ(std::vector<GLfloat>(after.projection, after.projection + 16),
                  std::vector<GLfloat>(quad.projection, quad.projection + 16));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Blending must be off only when alpha is at least 1 and the texture is 24- or 8-bit, or absent;
// alpha below 1, a 32-bit texture or NaN (every comparison with NaN fails) keep it on.
TEST_F(ScreenPassesTest, AlphaBlendIsLeftOffOnlyWhereTheDrawIsOpaque) {
    // Texels with detail, drawn turned and magnified with linear filtering.
    auto texelsOf = [](int bitsPerPixel) {
        const int bytes = bitsPerPixel / 8;
        auto pixels = std::make_unique<unsigned char[]>(64 * 64 * bytes);
        for (int i = 0; i < 64 * 64 * bytes; ++i) {
            pixels[i] = static_cast<unsigned char>(i * 37 % 251);
        }
        return std::make_unique<Texture>(std::move(pixels), 64, 64, bitsPerPixel, 2);
    };
    auto rgb = texelsOf(24), grey = texelsOf(8), rgba = texelsOf(32);
    struct Case {
        double alpha;
        Texture* texture;
        bool blend;
    };
    const Case cases[] = {{1, rgb.get(), false},          {1.5, rgb.get(), false},
                          {1, grey.get(), false},         {1, nullptr, false},
                          {0.999, rgb.get(), true},       {1, rgba.get(), true},
                          {std::nan(""), rgb.get(), true}};
    for (const Case& c : cases) {
        // Each case starts with blending on and GL_ONE, GL_ONE, so the checks catch both the
        // enable being turned off and the function being set to source-alpha blending in every
        // case.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        setAlphaBlend(c.alpha, c.texture);
        EXPECT_EQ(glIsEnabled(GL_BLEND), c.blend ? GL_TRUE : GL_FALSE) << c.alpha;
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(src, GL_SRC_ALPHA);
        EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    }

    // Where it is left off, the picture is the one the blend gives, to the level.
    for (Texture* texture : {rgb.get(), grey.get()}) {
        auto draw = [&](bool blend) {
            fillScreen(pattern);
            setFlat2D(kW, kH);
            glTranslated(400, 300, 0);
            glRotated(20, 0, 0, 1);
            if (blend) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            } else {
                setAlphaBlend(1, texture);
            }
            glColor4f(1, 1, 1, 1);
            texture->bind();
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0);
            glVertex2f(-250, -200);
            glTexCoord2f(1, 0);
            glVertex2f(250, -200);
            glTexCoord2f(1, 1);
            glVertex2f(250, 200);
            glTexCoord2f(0, 1);
            glVertex2f(-250, 200);
            glEnd();
            // The state is reset before reading so the rotation and blend of one draw do not carry
            // into the next.
            resetState();
            return readScreen();
        };
        const ScreenPixels blended = draw(true);
        // With opaque texels and colour alpha 1, SRC_ALPHA, ONE_MINUS_SRC_ALPHA returns the source
        // colour, so blending off must give identical pixels, a difference of 0.
        EXPECT_EQ(maxColourDifference(blended, draw(false)), 0);
    }
}

// Modes repeat every four, negative ones too: -1 acts as 3, -2 as 2, -3 as 1 and -4 as 0. With s =
// 0.392 and d = 0.235, expect about 47 (product), 160 (add), 80 (over) and 73.5 (under).
TEST_F(ScreenPassesTest, BlendBackModesWrapEveryFour) {
    // Saved screen 100, current screen 60 (grey); brightness 1, alpha 0.5.
    const double s = 100 / 255.0, d = 60 / 255.0, a = 0.5;
    const double add = std::min(1.0, s + d);          // GL_ONE, GL_ONE
    const double product = std::min(1.0, 2 * s * d);  // GL_DST_COLOR, GL_SRC_COLOR
    const double over = s * a + d * (1 - a);          // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA
    const double under = s * (1 - a) + d * s;         // GL_ONE_MINUS_SRC_ALPHA, GL_SRC_COLOR
    struct Case {
        int mode;
        double want;
    };
    const Case cases[] = {{0, product}, {1, add},   {2, over},     {3, under},
                          {4, product}, {5, add},   {-1, under},   {-2, over},
                          {-3, add},    {-4, product}};
    for (const Case& c : cases) {
        fillScreen([](int, int) { return Rgba{100, 100, 100, 255}; });
        captureScreen(25);
        fillScreen([](int, int) { return Rgba{60, 60, 60, 255}; });
        blendBack(1.0, a, c.mode, 25);
        // The 1.5 tolerance allows for 8-bit rounding of the blended grey.
        EXPECT_NEAR(readPixel(123, 456).g, c.want * 255, 1.5) << "mode " << c.mode;
    }
}

// By the wrap rule -400001 would be mode 3, giving about 23.5 with alpha 1; expecting 160 = 100 +
// 60 shows that so far below zero the pass leaves the GL_ONE, GL_ONE set here.
TEST_F(ScreenPassesTest, BlendBackFarBelowZeroKeepsTheBlendFunction) {
    fillScreen([](int, int) { return Rgba{100, 100, 100, 255}; });
    captureScreen(25);
    fillScreen([](int, int) { return Rgba{60, 60, 60, 255}; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    blendBack(1.0, 1.0, -400001, 25);
    EXPECT_NEAR(readPixel(5, 5).r, 160, 1);
}

// multiplyAfter copies the screen into the pass's texture and puts the screen back; multiplyBefore
// then tiles that copy across and down as each case's choice and count select.
TEST_F(ScreenPassesTest, MultiplyTilesThePreviousOutput) {
    // Texture 0 gets four coloured quadrants through the pass's own copy.
    auto quadrant = [](int x, int y) {
        const bool right = x >= kW / 2, top = y >= kH / 2;
        return Rgba{right ? 255 : 0, top ? 255 : 0, 0, 255};
    };
    fillScreen(quadrant);
    multiplyAfter();
    EXPECT_EQ(readPixel(700, 500).r, 255);  // the screen itself is put back
    EXPECT_EQ(readPixel(700, 500).g, 255);
    EXPECT_EQ(readPixel(100, 100).r, 0);

    struct Case {
        int choice, count;
        int across, down;  // copies of the picture
    };
    const Case cases[] = {{0, 0, 2, 2}, {1, 0, 1, 2}, {0, 2, 2, 1}, {-4, 0, 1, 2}, {5, -3, 2, 1}};
    for (const Case& c : cases) {
        ParamBlock block;
        block.slots[8].choice = c.choice;
        block.slots[8].count = c.count;
        // A blue fill means any spot the tiling misses fails the blue == 0 check below.
        fillScreen([](int, int) { return Rgba{0, 0, 255, 255}; });
        multiplyBefore(block);
        // Sample the middle of every quadrant of every copy.
        const int cw = kW / c.across, ch = kH / c.down;
        // For two copies across, cw is kW / 2 and x runs through cw/4, 3cw/4, 5cw/4 and 7cw/4, the
        // centres of the left and right halves of each copy.
        for (int i = 0; i < c.across * 2; ++i) {
            for (int j = 0; j < c.down * 2; ++j) {
                const int x = i * cw / 2 + cw / 4, y = j * ch / 2 + ch / 4;
                const Rgba got = readPixel(x, y);
                // Odd i or j means the right or top half of a copy, so the expected colour is
                // taken from the matching corner of the original quadrants.
                const Rgba want = quadrant(i % 2 ? kW - 1 : 0, j % 2 ? kH - 1 : 0);
                EXPECT_EQ(got.r, want.r) << "choice " << c.choice << " at " << x << "," << y;
                EXPECT_EQ(got.g, want.g) << "choice " << c.choice << " at " << x << "," << y;
                EXPECT_EQ(got.b, 0);
            }
        }
    }
}

// With double1 0 the bounce moves nothing; one level of difference is allowed for the round trip
// through a texture.
TEST_F(ScreenPassesTest, BounceWithoutAmountChangesNothing) {
    fillScreen(pattern);
    const ScreenPixels before = readScreen();
    ParamBlock block;
    block.slots[6].double1 = 0;
    bouncePass(block);
    EXPECT_LE(maxColourDifference(before, readScreen()), 1);
}

TEST_F(ScreenPassesTest, LineDistWithoutAmountMirrorsEveryBand) {
    // Brightness grows down the screen by one level per 2 rows (y from the top).
    auto rows = [](int, int y) {
        // Rows are counted from the top, so the grey rises by one level every three rows going
        // down the screen.
        const int top = kH - 1 - y;
        return Rgba{top / 3, top / 3, top / 3, 255};
    };
    fillScreen(rows);
    ParamBlock block;
    lineDistPass(block);
    const ScreenPixels s = readScreen();
    const double band = kH / 32.0;
    for (int b = 0; b < 32; ++b) {
        // Rows near the top of a band show the bottom of the band's strip, and the other way.
        const int first = static_cast<int>(std::ceil(b * band)) + 1;
        const int last = static_cast<int>(std::ceil((b + 1) * band)) - 2;
        const int shownAtFirst = s.at(400, kH - 1 - first).g;
        const int shownAtLast = s.at(400, kH - 1 - last).g;
        // A row at offset o into its band shows the row at the band's end minus o; in band 0 the
        // first sampled row shows the row at band - 1.5 from the top.
        const int mirrorFirst = static_cast<int>((b + 1) * band - (first + 0.5 - b * band));
        const int mirrorLast = static_cast<int>((b + 1) * band - (last + 0.5 - b * band));
        EXPECT_NEAR(shownAtFirst, mirrorFirst / 3, 1) << "band " << b;
        EXPECT_NEAR(shownAtLast, mirrorLast / 3, 1) << "band " << b;
        // Unmirrored, the first row would be darker than the last; mirrored it must be brighter.
        EXPECT_GT(shownAtFirst, shownAtLast) << "band " << b;
    }
}

// With double1 40 the white column at 398..401 must show at 440 at mid-height, and its old place
// must go dark.
TEST_F(ScreenPassesTest, LineDistBendsTheCentreRight) {
    // A white column at the centre moves right by A pixels there; the edges move less.
    fillScreen([](int x, int) { return x >= 398 && x < 402 ? Rgba{255, 255, 255, 255}
                                                           : Rgba{0, 0, 0, 255}; });
    ParamBlock block;
    block.slots[7].double1 = 40;
    lineDistPass(block);
    EXPECT_GT(readPixel(440, 300).r, 200);
    EXPECT_LT(readPixel(400, 300).r, 50);
}

// Seven by six cells from capture 23; each pattern chooses which cells stay at full grey and which
// are dimmed by its factor. Pattern 14 is expected to dim the same cells as pattern 2.
TEST_F(ScreenPassesTest, TilesFollowTheDimmingPattern) {
    struct Case {
        int pattern;
        float dim;
        bool (*bright)(int column, int row);
    };
    const Case cases[] = {
        {0, 0.1f, [](int, int) { return true; }},
        {1, 0.1f, [](int, int row) { return row % 2 == 0; }},
        {2, 0.1f, [](int column, int) { return column % 2 == 1; }},
        {7, 0.5f, [](int column, int row) { return (column + row) % 2 == 1; }},
        {14, 0.1f, [](int column, int) { return column % 2 == 1; }},
    };
    for (const Case& c : cases) {
        fillScreen([](int, int) { return Rgba{200, 200, 200, 255}; });
        captureScreen(23);
        drawTiles(1.0f, kW, kH, 7, 6, 23, c.pattern);
        for (int column = 0; column < 7; ++column) {
            for (int row = 0; row < 6; ++row) {
                // Each sample is a cell centre; y is flipped so row 0 is the top row.
                const int x = static_cast<int>((column + 0.5) * kW / 7);
                const int y = kH - 1 - static_cast<int>((row + 0.5) * kH / 6);
                const float want = c.bright(column, row) ? 200 : 200 * c.dim;
                EXPECT_NEAR(readPixel(x, y).r, want, 1.5)
                    << "pattern " << c.pattern << " cell " << column << "," << row;
            }
        }
        // Seven columns fill the width exactly: the last pixel column is the seventh cell.
        const float lastColumn = c.bright(6, 0) ? 200 : 200 * c.dim;
        // Sampled at kW - 1, ten rows from the top, in column 6.
        EXPECT_NEAR(readPixel(kW - 1, kH - 10).r, lastColumn, 1.5) << "pattern " << c.pattern;
    }
}

// Mode 1 must equal capture 23 dimmed by 0.1 times the brightness 0.6 plus levels 9 down to 6
// added at 0.8 times 0.6; adding levels 5 and 4 as well must differ by more than 20 on average.
TEST_F(ScreenPassesTest, GlowModeOneTakesNothingFromLevelsFiveAndFour) {
    fillScreen(pattern);
    ParamBlock block;
    block.slots[1].choice = 1;
    glowPassBasic(block, 0.6f);
    const ScreenPixels glow = readScreen();
    // Rebuild the picture from the pyramid the pass left: dimmed screen plus levels 9 .. 6.
    auto rebuild = [](int lastLevel) {
        drawScreenDimmed(0.1f * 0.6f, 23);
        for (int i = 9; i >= lastLevel; --i) {
            drawTextureAdditive(0.8f * 0.6f, kW, kH, screenTexture(i));
        }
        return readScreen();
    };
    EXPECT_LE(maxColourDifference(glow, rebuild(6)), 1);
    EXPECT_GT(meanColourDifference(glow, rebuild(4)), 20);
}

TEST_F(ScreenPassesTest, NegativeGlowModeLeavesThePicture) {
    fillScreen(pattern);
    const ScreenPixels before = readScreen();
    ParamBlock block;
    // The C++ remainder truncates toward zero, so its sign follows the dividend: -455 is exactly
    // -65 times 7.
    block.slots[1].choice = -455;  // (-455 + 448) rem 7 = 0, still a glow
    glowPass(block, 1.0f);
    EXPECT_GT(meanColourDifference(before, readScreen()), 5);
    fillScreen(pattern);
    block.slots[1].choice = -449;  // rem 7 = -1: no glow
    glowPass(block, 1.0f);
    EXPECT_LE(maxColourDifference(before, readScreen()), 1);
    // Even when it draws nothing, the pass must leave texturing off and depth testing on.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(ScreenPassesTest, Glow2LeavesNoSharpPicture) {
    // Sharp one-pixel stripes: a viewer sees them only if the original picture survives.
    fillScreen([](int x, int) { return x % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}; });
    ParamBlock block;
    block.slots[4].slider1 = 0.4;
    block.timeMs = 1234;
    glow2Pass(block);
    const ScreenPixels s = readScreen();
    long steps = 0, brightness = 0;
    // x + 1 reaches 700, so the 600 neighbouring pairs stay inside the screen.
    for (int x = 100; x < 700; ++x) {
        steps += std::abs(s.at(x + 1, 300).g - s.at(x, 300).g);
        brightness += s.at(x, 300).g;
    }
    EXPECT_LT(steps / 600.0, 20);      // stripes would give 255 per pixel
    EXPECT_GT(brightness / 600.0, 40);  // the glow itself is there
}

TEST_F(ScreenPassesTest, Glow2OnFlatGreyAddsItsFourDrawsPerLevel) {
    // On a flat picture every level is the same grey, so the bending does not matter: each of
    // levels 2 .. 8 adds 0.1 c + 0.25 c + 0.25 c + 0.15 c of it (nearest wavy, plain, two linear
    // wavy draws), in 8-bit steps.
    for (double c : {0.2, 0.1, 0.05}) {
        fillScreen([](int, int) { return Rgba{100, 100, 100, 255}; });
        ParamBlock block;
        block.slots[4].slider1 = c;
        // A fixed time keeps the wavy offsets the same across runs and between both pass variants.
        block.timeMs = 41000;
        // The expected value holds only the glow, not the original 100: for c 0.2 it is 7 * 0.75 *
        // 0.2 * 100 = 105, for 0.1 it is 52.5 and for 0.05 it is 26.25; the tolerance allows one
        // level lost per level added.
        const double want = 7 * (0.1 + 0.25 + 0.25 + 0.15) * c * 100;
        for (bool fast : {false, true}) {
            fillScreen([](int, int) { return Rgba{100, 100, 100, 255}; });
            fast ? glow2Pass(block) : glow2PassBasic(block);
            for (auto [x, y] : {std::pair{400, 300}, std::pair{37, 555}, std::pair{760, 20}}) {
                EXPECT_NEAR(readPixel(x, y).g, want, 7 * 1.0 + 0.5)
                    << "c " << c << (fast ? " fast" : " straightforward") << " at " << x << ","
                    << y;
            }
        }
    }
}

// The expected plans fit k + f = 11 - slider1 with slider1 held to 2..7: 4.5 gives 6.5, split as k
// 6 and f 0.5; -3 acts as 2 and 12 as 7. double1, even NaN, leaves the plan as it is in these
// cases.
TEST_F(ScreenPassesTest, MosaicAtItsLimitsUsesOneLevelAtOneSixteenthPerDraw) {
    struct Case {
        double slider1, double1;
        int k;
        float f;
    };
    const Case cases[] = {{2, 0, 9, 0},    {-3, 0, 9, 0},   {7, 0, 4, 0},   {12, 0, 4, 0},
                          {4.5, 0, 6, 0.5f}, {0, 5, 9, 0},  {7, NAN, 4, 0}};
    for (const Case& c : cases) {
        ParamBlock block;
        block.slots[5].slider1 = c.slider1;
        block.slots[5].double1 = c.double1;
        const MosaicPlan plan = mosaicPlan(block);
        EXPECT_EQ(plan.k, c.k) << "slider1 " << c.slider1;
        EXPECT_NEAR(plan.f, c.f, 1e-6) << "slider1 " << c.slider1;
    }
    // 18 draws of 1/16 over a flat grey: 18/16 of it inside, whichever level is used.
    for (double slider1 : {2.0, 7.0}) {
        for (bool fast : {false, true}) {
            fillScreen([](int, int) { return Rgba{96, 96, 96, 255}; });
            ParamBlock block;
            block.slots[5].slider1 = slider1;
            fast ? mosaicPass(block) : mosaicPassBasic(block);
            // 96 * 18 / 16 is 108 in integer arithmetic; the tolerance of 2 allows the 18 rounded
            // additions.
            EXPECT_NEAR(readPixel(400, 300).r, 96 * 18 / 16, 2)
                << "slider1 " << slider1 << (fast ? " fast" : " basic");
        }
    }
}

// ScreenLayerPasses must pass calls and slots through unchanged to the screen passes.
TEST_F(ScreenPassesTest, LayerTogglesReachThePasses) {
    ScreenLayerPasses passes;
    ParamBlock block;
    fillScreen(pattern);
    passes.invertPass(block);
    EXPECT_NEAR(readPixel(10, 10).r, 255 - pattern(10, 10).r, 1);
    // linedist with a choice other than 0, 1 or 2 draws nothing and keeps the slot's name.
    fillScreen(pattern);
    const ScreenPixels before = readScreen();
    block.slots[7].name = "linedist";
    block.slots[7].choice = 3;
    // The slot named linedist is passed to the contrast and sharpen pass with choice 3; it must
    // change no pixel and must not rename the slot.
    passes.contrastSharpenPass(block.slots[7]);
    EXPECT_EQ(maxColourDifference(before, readScreen()), 0);
    EXPECT_EQ(block.slots[7].name, "linedist");
}

namespace {

// Fills the screen with one grey, as an effect that clears to its colour.
class FlatEffect : public Effect {
public:
    explicit FlatEffect(int grey) : grey(grey) {}
    int id() const override { return 99; }
    std::string name() const override { return "flat"; }
    // Clearing overwrites the whole colour buffer, so after render the screen is this grey
    // whatever was there; any other colour must come from the layer's toggles.
    void render(ParamBlock&) override {
        glClearColor(grey / 255.0f, grey / 255.0f, grey / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void describe(ParamBlock& block) override { describeIdentity(block); }
    int grey;
};

}  // namespace

// Order check: the screen (40) is saved, the effect clears to 50, invert gives 205, then the saved
// screen is added back, 205 + 40 = 245. Adding back before inverting would give 255 - 90 = 165.
TEST_F(ScreenPassesTest, LayerRunsItsTogglesAroundTheEffect) {
    EffectRegistry registry;
    registry.add(std::make_unique<FlatEffect>(50), 0, "flat0");
    ScreenLayerPasses passes;
    EngineContext context;
    context.registry = &registry;
    context.passes = &passes;
    EngineContext* previous = theEngine;
    // Layer::update reaches the registry and passes through the global engine context, so it is
    // swapped in here; only EXPECT checks follow, so the restore at the end always runs.
    theEngine = &context;
    Layer layer;
    layer.effectIndex = 0;
    ParamSlot* slots = layer.blocks[0].slots;
    slots[0].pool1 = 1;  // "Blend": saves the screen first, adds it back last (mode 1)
    slots[0].choice = 1;
    slots[9].pool1 = 1;  // "invert" (even choice: full), after the effect, before the blend
    fillScreen([](int, int) { return Rgba{40, 40, 40, 255}; });
    layer.update(1000);
    EXPECT_NEAR(readPixel(300, 200).r, (255 - 50) + 40, 1);
    theEngine = previous;
}
