// The fast glow, glow2 and mosaic (levels summed in one draw, zero weights skipped) against their
// straightforward forms: the same picture within rounding, and the same GL state afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/ParamBlock.h"
#include "gfx/PassPrograms.h"
#include "gfx/ScreenPasses.h"
#include "gfx/ScreenTextures.h"
#include "tests/gfx/GfxTestSupport.h"

namespace {

class FastPassesTest : public ScreenTexturesTest {};

// Soft shapes and hard edges in several colours.
Rgba picture(int x, int y) {
    const double r = std::hypot(x - 300.0, y - 280.0);
    const int ring = r < 120 ? 230 : (r < 160 ? 40 : 0);
    const int bars = (x / 50) % 2 ? 180 : 20;
    const int diagonal = (x + 2 * y) % 256;
    return {ring, y > 400 ? bars : diagonal / 2, (x * 255) / kW, 255};
}

struct GlState {
    GLboolean blend, texturing, depthTest, depthWrites;
    GLint blendSrc, blendDst, bound, program;
    GLfloat colour[4];
};

GlState readState() {
    GlState s{};
    s.blend = glIsEnabled(GL_BLEND);
    s.texturing = glIsEnabled(GL_TEXTURE_2D);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWrites);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &s.blendDst);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.bound);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    return s;
}

// Pixels whose colour differs by more than `tolerance` in some channel.
int pixelsApart(const ScreenPixels& a, const ScreenPixels& b, int tolerance) {
    int n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > tolerance) {
                ++n;
                break;
            }
        }
    }
    return n;
}

// Runs both forms on the same picture; pictures agree within rounding, states exactly. Where a
// nearest-sampled texel edge falls exactly on a pixel centre either texel is right, so a few
// pixels along such edges may differ more.
// `visual`: a faster form that may differ where no viewer can see it instead (mean at most one
// level, at most 0.5 % of the pixels more than 8 levels off).
void expectSamePicture(const std::string& what, const std::function<void()>& basic,
                       const std::function<void()>& fast, bool visual = false) {
    fillScreen(picture);
    basic();
    const GlState basicState = readState();
    const ScreenPixels want = readScreen();
    fillScreen(picture);
    fast();
    const GlState fastState = readState();
    const ScreenPixels got = readScreen();
    if (visual) {
        EXPECT_LE(pixelsApart(want, got, 8), kW * kH / 200) << what;
        EXPECT_LE(meanColourDifference(want, got), 1.0) << what;
    } else {
        EXPECT_LE(pixelsApart(want, got, 6), kW * kH / 500) << what;
        EXPECT_LT(meanColourDifference(want, got), 0.6) << what;
    }
    EXPECT_EQ(basicState.blend, fastState.blend) << what;
    EXPECT_EQ(basicState.texturing, fastState.texturing) << what;
    EXPECT_EQ(basicState.depthTest, fastState.depthTest) << what;
    EXPECT_EQ(basicState.depthWrites, fastState.depthWrites) << what;
    EXPECT_EQ(basicState.blendSrc, fastState.blendSrc) << what;
    EXPECT_EQ(basicState.blendDst, fastState.blendDst) << what;
    EXPECT_EQ(basicState.bound, fastState.bound) << what;
    EXPECT_EQ(fastState.program, 0) << what;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(basicState.colour[i], fastState.colour[i]) << what;
}

}  // namespace

TEST_F(FastPassesTest, GlowEqualsTheStraightforwardForm) {
    for (int mode = 0; mode < 7; ++mode) {
        for (float x : {0.0f, 0.45f, 1.0f, 1.7f, -0.5f}) {
            ParamBlock block;
            block.slots[1].choice = mode;
            // All levels and the base: the fast form must really have its program here.
            if (x == 1.0f && mode == 0) {
                ASSERT_NE(passPrograms()->glow(0x3fdu), 0u);
            }
            expectSamePicture("glow mode " + std::to_string(mode) + " x " + std::to_string(x),
                              [&] { glowPassBasic(block, x); }, [&] { glowPass(block, x); });
        }
    }
}

// Glow2 sums its coarse levels at half the resolution: within the visual tolerance of the
// straightforward form at any amount and along the waves' phases.
TEST_F(FastPassesTest, Glow2LooksLikeTheStraightforwardForm) {
    ASSERT_NE(passPrograms()->glow2(), 0u);
    ASSERT_NE(passPrograms()->glow2Coarse(), 0u);
    for (double slider1 : {0.0, 0.3, 1.0, 5.0}) {
        for (double timeMs : {0.0, 4321.0, 91234.5}) {
            ParamBlock block;
            block.slots[4].slider1 = slider1;
            block.timeMs = timeMs;
            expectSamePicture("glow2 " + std::to_string(slider1) + " at " + std::to_string(timeMs),
                              [&] { glow2PassBasic(block); }, [&] { glow2Pass(block); }, true);
        }
    }
}

TEST_F(FastPassesTest, MosaicEqualsTheStraightforwardForm) {
    ASSERT_NE(passPrograms()->mosaic(1u), 0u);
    ASSERT_NE(passPrograms()->mosaic(3u), 0u);
    for (double slider1 : {-2.0, 2.0, 2.3, 3.75, 5.5, 6.9, 7.0, 20.0}) {
        ParamBlock block;
        block.slots[5].slider1 = slider1;
        expectSamePicture("mosaic " + std::to_string(slider1), [&] { mosaicPassBasic(block); },
                          [&] { mosaicPass(block); });
    }
}
