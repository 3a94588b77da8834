// Suoli: the flight, the texture choice and the tube geometry as logic; on the GL context the
// background's flip with the trigger parity of slot 12 and the program's lighting.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "effects/Suoli.h"
#include "app/window/RenderWindow.h"
#include "engine/ParamBlock.h"
#include "gfx/Texture.h"
#include "tests/effects_3d_b/Effects3dTestSupport.h"

TEST(SuoliLogic, TextureChoiceWrapsIntoTheListsAndFollowsTheSwitches) {
    struct Case {
        int textureChoice, textureCount, textureOn;
        int normalChoice, normalCount, normalOn;
        int screen;  // slot 19 choice
        SuoliTextureChoice want;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, {0, 0, false, false}},
        {1, 2, 0, 3, 4, 0, 0, {1, 2, false, false}},
        {-1, 0, 0, -3, 0, 0, 0, {1, 2, false, false}},  // negative sums stay inside the lists
        {-7, 2, 0, -5, -6, 0, 0, {1, 4, false, false}},
        {0, 0, 1, 0, 0, 1, 0, {-1, -1, false, false}},  // the live video
        {0, 0, 0, 0, 0, 0, 1, {0, 0, true, false}},
        {0, 0, 0, 0, 0, 0, 2, {0, 0, false, true}},
        {0, 0, 0, 0, 0, 0, 7, {0, 0, true, true}},  // 7 rem 4 = 3: one copy on both
        {0, 0, 0, 0, 0, 0, -1, {0, 0, false, false}},
    };
    for (const Case& c : cases) {
        ParamBlock block;
        block.slots[17].choice = c.textureChoice;
        block.slots[17].count = c.textureCount;
        block.slots[17].pool1 = c.textureOn;
        block.slots[18].choice = c.normalChoice;
        block.slots[18].count = c.normalCount;
        block.slots[18].pool1 = c.normalOn;
        block.slots[19].choice = c.screen;
        const SuoliTextureChoice got = suoliTextureChoice(block);
        EXPECT_EQ(got.colour, c.want.colour) << c.textureChoice << "+" << c.textureCount;
        EXPECT_EQ(got.normal, c.want.normal) << c.normalChoice << "+" << c.normalCount;
        EXPECT_EQ(got.screenOnColour, c.want.screenOnColour) << c.screen;
        EXPECT_EQ(got.screenOnNormal, c.want.screenOnNormal) << c.screen;
    }
}

TEST(SuoliLogic, BackgroundIsWhiteForAnOddTriggerCount) {
    struct Case {
        int choice, count;
        float v;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 1}, Case{0, 2, 0}, Case{1, 2, 1},
                          Case{-1, 0, 1}, Case{-2, 0, 0}, Case{3, -1, 0}}) {
        ParamBlock block;
        block.slots[12].choice = c.choice;
        block.slots[12].count = c.count;
        EXPECT_EQ(suoliBackground(block), c.v) << c.choice << "+" << c.count;
    }
}

TEST(SuoliLogic, FlightPhasesAndTheCameraInsideTheTube) {
    ParamBlock block;
    block.slots[10].double2 = 50000;
    block.slots[10].slider1 = 2;
    block.slots[16].double2 = 30000;
    block.slots[16].slider2 = 0.5;
    block.slots[11].slider1 = 0.25;
    block.slots[11].double2 = 1500;
    const SuoliPhases phases = suoliPhases(block);
    EXPECT_FLOAT_EQ(phases.p, 1.0f);   // 0.001 x 50000 x 0.01 x 2
    EXPECT_FLOAT_EQ(phases.q, 0.15f);  // 0.001 x 30000 x 0.01 x 0.5
    EXPECT_FLOAT_EQ(phases.scroll, 1.75f);

    // The ring's eye stays inside the tube (within 1 of the circle of radius 2 in y = 0).
    for (float p = 0; p < 2; p += 0.05f) {
        const Vec3f e = suoliView(p, 0, false).eye;
        const float ring = std::sqrt(e.x * e.x + e.z * e.z) - 2;
        EXPECT_LT(std::sqrt(ring * ring + e.y * e.y), 1) << p;
    }
    const SuoliView rest = suoliView(0, 0, false);
    EXPECT_FLOAT_EQ(rest.eye.z, 2.5f);
    EXPECT_NEAR(rest.target.x, 0.95 * std::sin(0.5), 1e-6);
    EXPECT_FLOAT_EQ(rest.target.y, 2);
    EXPECT_FLOAT_EQ(rest.target.z, 0.95f);
    const SuoliView straight = suoliView(0.3f, 0, true);
    EXPECT_FLOAT_EQ(straight.eye.z, 10);
    EXPECT_FLOAT_EQ(straight.target.z, 10.95f);
    EXPECT_LT(std::hypot(straight.eye.x, straight.eye.y), 2);
}

TEST(SuoliLogic, TubesWrapTheirPictureOnceAtScaleOne) {
    const std::vector<TubeVertex> torus = torusStrips(0, 1, 1);
    ASSERT_EQ(torus.size(), static_cast<size_t>(kTorusStripCount * kTorusStripLength));
    float sMin = 9, sMax = -9, tMin = 9, tMax = -9;
    for (const TubeVertex& v : torus) {
        // On the ring tube: distance 1 from the circle of radius 2 in the y = 0 plane.
        const float ring = std::sqrt(v.x * v.x + v.z * v.z) - 2;
        EXPECT_NEAR(ring * ring + v.y * v.y, 1, 1e-5);
        EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1, 1e-5);
        sMin = std::min(sMin, v.s), sMax = std::max(sMax, v.s);
        tMin = std::min(tMin, v.t), tMax = std::max(tMax, v.t);
    }
    EXPECT_FLOAT_EQ(sMin, 0);
    EXPECT_FLOAT_EQ(sMax, 1);  // once around the ring
    EXPECT_FLOAT_EQ(tMin, 1 / 16.0f);
    EXPECT_FLOAT_EQ(tMax, 17 / 16.0f);  // once around the tube
    // Scroll and scales: u = (u + scroll) x u scale, v = v x v scale.
    const TubeVertex first = torusStrips(0.5f, 2, 3).front();
    EXPECT_FLOAT_EQ(first.s, (1 / 16.0f + 0.5f) * 2);
    EXPECT_FLOAT_EQ(first.t, 3 / 16.0f);

    const std::vector<TubeVertex> cylinder = cylinderQuads(0.25f, 1, 1);
    ASSERT_EQ(cylinder.size(), 7u * 50 * 4);
    float zMin = 1e9, zMax = -1e9;
    for (const TubeVertex& v : cylinder) {
        EXPECT_NEAR(std::hypot(v.x, v.y), 2, 1e-5);
        EXPECT_TRUE(v.t == -0.25f || v.t == 0.75f);  // once along each ring
        zMin = std::min(zMin, v.z), zMax = std::max(zMax, v.z);
    }
    EXPECT_FLOAT_EQ(zMin, -60);
    EXPECT_FLOAT_EQ(zMax, 80);
    EXPECT_FLOAT_EQ(cylinder[4 * 49 + 2].s, 1);  // the last quad of a ring closes the circle
}

TEST(SuoliLogic, TangentsFollowTheTextureAcrossTheSurface) {
    // Each corner's tangent points where s grows and its bitangent where t grows, both unit
    // length and in the surface (perpendicular to the normal), for both tubes and both signs of
    // the scales. Neighbouring corners along s and t show the direction.
    auto dot = [](float ax, float ay, float az, float bx, float by, float bz) {
        return ax * bx + ay * by + az * bz;
    };
    for (float scale : {1.0f, -2.0f}) {
        const std::vector<TubeVertex> torus = torusStrips(0.25f, scale, scale);
        const std::vector<TubeVertex> cylinder = cylinderQuads(0.25f, scale, scale);
        for (const std::vector<TubeVertex>* tube : {&torus, &cylinder}) {
            for (const TubeVertex& v : *tube) {
                EXPECT_NEAR(dot(v.tx, v.ty, v.tz, v.tx, v.ty, v.tz), 1, 1e-5);
                EXPECT_NEAR(dot(v.bx, v.by, v.bz, v.bx, v.by, v.bz), 1, 1e-5);
                EXPECT_NEAR(dot(v.tx, v.ty, v.tz, v.nx, v.ny, v.nz), 0, 1e-5);
                EXPECT_NEAR(dot(v.bx, v.by, v.bz, v.nx, v.ny, v.nz), 0, 1e-5);
            }
        }
        // Torus: corners 0 and 1 of a strip share t and differ in s; corners 0 and 2 share s.
        for (int k = 0; k < kTorusStripCount; ++k) {
            const TubeVertex& a = torus[k * kTorusStripLength];
            const TubeVertex& b = torus[k * kTorusStripLength + 1];
            const TubeVertex& c = torus[k * kTorusStripLength + 2];
            EXPECT_GT((a.s - b.s) * dot(a.x - b.x, a.y - b.y, a.z - b.z, a.tx, a.ty, a.tz), 0);
            EXPECT_GT((c.t - a.t) * dot(c.x - a.x, c.y - a.y, c.z - a.z, a.bx, a.by, a.bz), 0);
        }
        // Cylinder quad corners: 0 and 3 share t, 0 and 1 share s.
        for (size_t q = 0; q < cylinder.size(); q += 4) {
            const TubeVertex& a = cylinder[q];
            const TubeVertex& b = cylinder[q + 1];
            const TubeVertex& d = cylinder[q + 3];
            EXPECT_GT((d.s - a.s) * dot(d.x - a.x, d.y - a.y, d.z - a.z, a.tx, a.ty, a.tz), 0);
            EXPECT_GT((b.t - a.t) * dot(b.x - a.x, b.y - a.y, b.z - a.z, a.bx, a.by, a.bz), 0);
        }
    }
}

namespace {

class SuoliRender : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { setUpEffectsWorld(); }

    static ParamBlock block(Suoli& effect) {
        ParamBlock b;
        effect.describe(b);
        b.evaluate(2000);
        return b;
    }
    static ScreenPixels draw(Suoli& effect, ParamBlock& b) {
        clearScreen(0.5f, 0.5f, 0.5f);
        effect.render(b);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return readScreen();
    }
    static void meanColour(const ScreenPixels& f, double& r, double& g, double& b) {
        r = g = b = 0;
        const double n = f.rgba.size() / 4;
        for (size_t i = 0; i < f.rgba.size(); i += 4)
            r += f.rgba[i], g += f.rgba[i + 1], b += f.rgba[i + 2];
        r /= n, g /= n, b /= n;
    }
};

}  // namespace

TEST_F(SuoliRender, BackgroundFlipsWithTheTriggerParityOfSlot12) {
    Suoli effect;
    ParamBlock b = block(effect);
    EXPECT_EQ(b.effectId, 33);
    EXPECT_EQ(b.slots[11].name, "scroll[tor/cyl]");
    b.slots[11].pool1 = 1;      // the straight tube, whose far opening shows the background
    b.slots[13].slider1 = 110;  // a wide view that takes the opening in

    const ScreenPixels even = draw(effect, b);
    snapshot("suoli-even");
    b.slots[12].count = 1;
    const ScreenPixels odd = draw(effect, b);
    snapshot("suoli-odd");
    b.slots[12].count = 2;
    const ScreenPixels evenAgain = draw(effect, b);

    int background = 0, other = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Rgba e = even.at(x, y), o = odd.at(x, y), e2 = evenAgain.at(x, y);
            ASSERT_EQ(e.r, e2.r);
            if (e.r != o.r || e.g != o.g || e.b != o.b) {
                // Where the pictures differ, only the background shows: black, then white.
                ASSERT_EQ(e.r + e.g + e.b, 0) << x << "," << y;
                ASSERT_EQ(o.r + o.g + o.b, 3 * 255) << x << "," << y;
                ++background;
            } else {
                ++other;
            }
        }
    }
    EXPECT_GT(background, 200);     // the opening
    EXPECT_GT(other, kW * kH / 2);  // the tube wall, the same both times
}

TEST_F(SuoliRender, ProgramLightsTheChosenPictureAndBriScalesIt) {
    Suoli effect;
    ParamBlock b = block(effect);  // the ring tube, which fills the view
    ScreenPixels f = draw(effect, b);
    snapshot("suoli-torus");
    ASSERT_GT(effect.program, 0) << "the program did not build";
    double r, g, bl;
    meanColour(f, r, g, bl);
    EXPECT_GT(r, bl + 10);  // suolib2 stand-in: warm
    EXPECT_GT(r, 20);

    b.slots[17].count = 1;  // tex1 stand-in: cool
    meanColour(draw(effect, b), r, g, bl);
    EXPECT_GT(bl, r + 10);

    b.slots[14].slider1 = 0;  // bri 0: the lit wall goes black
    meanColour(draw(effect, b), r, g, bl);
    EXPECT_LT(r + g + bl, 1);
}

TEST_F(SuoliRender, WithoutAProgramTheFixedPipelineDrawsTheTube) {
    Suoli effect;
    effect.program = 0;  // as when the sources are missing or the program did not link
    ParamBlock b = block(effect);
    double r, g, bl;
    meanColour(draw(effect, b), r, g, bl);
    snapshot("suoli-fixed");
    // The warm stand-in (200, 120, 100) modulated by the flat normal map's (128, 128, 255) on
    // unit 1, both through the PNG loader's gamma step.
    auto loaded = [](double s) { return 255 * std::pow(s / 255, 1 / 1.1); };
    EXPECT_NEAR(r, loaded(200) * loaded(128) / 255, 3);
    EXPECT_NEAR(g, loaded(120) * loaded(128) / 255, 3);
    EXPECT_NEAR(bl, loaded(100), 3);
}

TEST_F(SuoliRender, ATiltedNormalMapLightsTheTorusWithoutFacets) {
    // A normal map that leans every normal the same way along the tangent: lit through a frame
    // that jumps at triangle edges, the wall shows steps of many levels between neighbouring
    // pixels; through the tube's own smooth frame it stays smooth.
    Suoli effect;
    ASSERT_GT(effect.program, 0);
    auto tilted = std::make_unique<unsigned char[]>(3);
    tilted[0] = 230, tilted[1] = 128, tilted[2] = 190;
    effect.normalMaps[0] = std::make_unique<Texture>(std::move(tilted), 1, 1, 24, 2);
    effect.colourTextures[0] = nullptr;  // plain white
    ParamBlock b = block(effect);
    const ScreenPixels f = draw(effect, b);
    snapshot("suoli-tilted");
    int steps = 0;
    for (int y = 40; y < kH - 40; y += 3) {
        for (int x = 40; x < kW - 40; ++x) {
            const Rgba p = f.at(x, y), q = f.at(x + 1, y), r = f.at(x, y + 1);
            if (std::abs(p.g - q.g) > 12 || std::abs(p.g - r.g) > 12) ++steps;
        }
    }
    EXPECT_LT(steps, 40);
}

TEST_F(SuoliRender, DrawsTheSameWhateverBlendingThePassBeforeLeft) {
    Suoli effect;
    ParamBlock b = block(effect);
    const ScreenPixels clean = draw(effect, b);
    // A glow leaves additive blending on; the tube must not be mixed with the screen below.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    const ScreenPixels afterGlow = draw(effect, b);
    glDisable(GL_BLEND);
    EXPECT_EQ(maxColourDifference(clean, afterGlow), 0);
}

TEST_F(SuoliRender, AShaderThatDoesNotCompileFallsBackToTheFixedPipeline) {
    // The program is built when the effect loads; a broken fragment shader leaves the fixed
    // pipeline without an error box and without ending the show.
    const std::string path = Suoli::kFragmentShader;
    std::string good;
    {
        std::ifstream in(path, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(good.empty());
    {
        std::ofstream(path, std::ios::binary) << "void main() { this is not GLSL }\n";
    }
    theRenderWindow->quitRequested = 0;
    Suoli effect;
    {
        std::ofstream(path, std::ios::binary) << good;
    }
    EXPECT_EQ(effect.program, 0);
    EXPECT_EQ(theRenderWindow->quitRequested, 0);
    ParamBlock b = block(effect);
    double r, g, bl;
    meanColour(draw(effect, b), r, g, bl);
    EXPECT_GT(r, 20);  // the tube is there, drawn without the program
    EXPECT_EQ(theRenderWindow->quitRequested, 0);
}
