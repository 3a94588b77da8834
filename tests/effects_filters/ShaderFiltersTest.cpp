// The five GLSL filter effects on the offscreen context: each builds its program from the shader
// sources, finds its uniforms with their types, describes its slots, and changes a known picture
// as its name says; a missing shader file ends the show; two filters on two layers chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effects/AchromaFilter.h"
#include "effects/MedianFilter.h"
#include "effects/NesFilter.h"
#include "effects/SharpenFilter.h"
#include "effects/VDistortFilter.h"
#include "engine/EffectRegistry.h"
#include "engine/Layer.h"
#include "gfx/ScreenPasses.h"
#include "tests/effects_filters/FiltersTestSupport.h"

namespace {

// Bars of saturated colours, 100 pixels wide.
Rgba colourBars(int x, int) {
    static const Rgba bars[8] = {{255, 0, 0, 255},    {0, 255, 0, 255},   {0, 0, 255, 255},
                                 {255, 255, 0, 255},  {255, 0, 255, 255}, {0, 255, 255, 255},
                                 {230, 120, 30, 255}, {40, 160, 90, 255}};
    // Eight bars of 100 pixels each, so x must stay below 800: x = 250 gives bars[2], pure blue.
    return bars[x / 100];
}

// Smooth colour ramps in both directions.
Rgba ramps(int x, int y) {
    // Red climbs from 0 at x = 0 to 255 at x = kW - 1, and green does the same down the rows. Blue
    // divides by kW + kH rather than kW + kH - 2, so even the far corner stays just under 255.
    return {x * 255 / (kW - 1), y * 255 / (kH - 1), (x + y) * 255 / (kW + kH), 255};
}

// The active uniforms of a program by name, with their GL types.
std::map<std::string, GLenum> activeUniforms(GLhandleARB program) {
    std::map<std::string, GLenum> uniforms;
    GLint count = 0;
    // GL reports how many uniforms the linker kept, and each one is then read by its index from 0
    // up to that count.
    gl.glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &count);
    for (GLint i = 0; i < count; ++i) {
        // GL writes at most 127 characters and a terminating null into this buffer, so a longer
        // name would be stored cut short.
        char name[128] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.glGetActiveUniformARB(program, i, sizeof name, &length, &size, &type, name);
        uniforms[name] = type;
    }
    return uniforms;
}

int saturation(const Rgba& c) {
    // Spread between the largest and smallest channel: {230, 120, 30} gives 200, and any grey
    // gives 0.
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

// The fixture adds nothing of its own; every test runs on FilterTest's offscreen window and
// helpers.
class ShaderFiltersTest : public FilterTest {};

// Lookups beyond the copied picture (the rest of the 1024 x 1024 copy is black) must not reach
// the window's borders: a flat picture stays flat up to its edges and corners.
void expectFlatStaysFlat(ShaderFilterEffect& filter, ParamBlock& block) {
    const Rgba flat{150, 100, 50, 255};
    fillScreen([&](int, int) { return flat; });
    filter.render(block);
    const ScreenPixels out = readScreen();
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Only a three-pixel frame along the borders is checked, plus a sparse interior grid
            // where x is a multiple of 97 and y a multiple of 89. For example, (97, 89) is checked
            // while (97, 90) is skipped.
            if (x > 2 && x < kW - 3 && y > 2 && y < kH - 3 && (x % 97 || y % 89)) continue;
            const Rgba p = out.at(x, y);
            // Each colour channel may be off by one from rounding; alpha is not compared.
            ASSERT_TRUE(std::abs(p.r - flat.r) <= 1 && std::abs(p.g - flat.g) <= 1 &&
                        std::abs(p.b - flat.b) <= 1)
                << filter.name() << " at " << x << "," << y << ": " << p.r << " " << p.g << " "
                << p.b;
        }
    }
}

}  // namespace

TEST_F(ShaderFiltersTest, EachFilterBuildsFindsItsUniformsAndDescribesItsSlots) {
    struct Slot {
        int index;
        const char* name;
        double slider1;
    };
    struct Row {
        std::function<std::unique_ptr<ShaderFilterEffect>()> make;
        const char* name;
        int id;
        std::vector<std::pair<const char*, GLenum>> uniforms;
        std::vector<Slot> slots;
    };
    const GLenum kSampler = GL_SAMPLER_2D_ARB, kFloat = GL_FLOAT;
    // Each row gives a factory, the expected name and id, the uniforms that must stay active with
    // their GL types, and the name and slider1 that describe() must give particular slots.
    const Row rows[] = {
        {[] { return std::make_unique<SharpenFilter>(); },
         "Sharpen",
         29,
         {{"noiseTex", kSampler}, {"width", kFloat}, {"height", kFloat}},
         {}},
        {[] { return std::make_unique<AchromaFilter>(); },
         "Achroma",
         30,
         {{"texture", kSampler},
          {"bri", kFloat},
          {"intensity", kFloat},
          {"fade", kFloat},
          {"xmul", kFloat},
          {"ymul", kFloat}},
         {{10, "brightness", 0.5}, {11, "intensity", 3.0}, {12, "fade", 0.65}}},
        {[] { return std::make_unique<NesFilter>(); },
         "NES",
         31,
         {{"texture", kSampler}, {"val", kFloat}, {"palette", kFloat}},
         {{10, "val", 0.5}, {11, "palette", 0.0}}},
        {[] { return std::make_unique<MedianFilter>(); },
         "GLSL Median",
         29,
         {{"texture", kSampler}, {"radiusx", kFloat}, {"radiusy", kFloat}},
         {{10, "Radius", 1.0}}},
        {[] { return std::make_unique<VDistortFilter>(); },
         "VDistort",
         34,
         {{"noiseTex", kSampler},
          {"width", kFloat},
          {"height", kFloat},
          {"power", kFloat},
          {"metallic", kFloat}},
         {{10, "", 1.0}, {11, "Power", 1.0}, {12, "Metallic", 1.0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<ShaderFilterEffect> filter = row.make();
        EXPECT_EQ(filter->name(), row.name);
        EXPECT_EQ(filter->id(), row.id);
        // The program is compiled lazily, so describing a filter alone must not touch GL.
        EXPECT_FALSE(filter->program.built()) << "built before its first frame";

        ParamBlock block = describedBlock(*filter);
        EXPECT_EQ(block.effectId, row.id);
        EXPECT_EQ(block.effectName, row.name);
        for (const Slot& s : row.slots) {
            EXPECT_EQ(block.slots[s.index].name, s.name) << "slot " << s.index;
            EXPECT_DOUBLE_EQ(block.slots[s.index].slider1, s.slider1) << "slot " << s.index;
        }
        // Sources, amounts and switches are those of a fresh block.
        ParamBlock fresh;
        // Slots 10 to 19 must keep a fresh block's ctr, a pool1 of 0 and a slider2 of 1.0,
        // whatever describe() sets in them.
        for (int k = 10; k < 20; ++k) {
            EXPECT_EQ(block.slots[k].ctr, fresh.slots[k].ctr) << "slot " << k;
            EXPECT_EQ(block.slots[k].pool1, 0) << "slot " << k;
            EXPECT_DOUBLE_EQ(block.slots[k].slider2, 1.0) << "slot " << k;
        }

        fillScreen(ramps);
        // This first render is what compiles and links the program, so the GL checks below depend
        // on it.
        filter->render(block);
        ASSERT_TRUE(filter->program.built());
        const GLhandleARB program = static_cast<GLhandleARB>(filter->program.handle);
        GLint linked = 0;
        gl.glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
        EXPECT_TRUE(linked);
        const std::map<std::string, GLenum> found = activeUniforms(program);
        for (const auto& [name, type] : row.uniforms) {
            // A uniform the GLSL compiler finds unused is dropped from the active list, so a
            // missing name means the shader never reads it.
            ASSERT_TRUE(found.count(name)) << "uniform " << name << " is not used";
            EXPECT_EQ(found.at(name), type) << "uniform " << name;
        }
        // The copy is left filtered linearly for the other passes that draw it.
        Texture* copy = screenTexture(24);
        copy->bind();
        GLint minFilter = 0, magFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        resetState();
        EXPECT_TRUE(copy->linear);
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(magFilter, GL_LINEAR);

        // Built once: a second frame keeps the program.
        const int handle = filter->program.handle;
        // A second render with the same block must reuse the program rather than compile a new
        // one, which would change the handle.
        filter->render(block);
        EXPECT_EQ(filter->program.handle, handle);
    }
}

TEST_F(ShaderFiltersTest, SharpenSteepensAnEdgeAndKeepsFlatAreas) {
    SharpenFilter sharpen;
    ParamBlock block = describedBlock(sharpen);
    // A step from grey 80 to grey 170 at x = 400 gives the kernel one vertical edge.
    fillScreen([](int x, int) {
        return x < 400 ? Rgba{80, 80, 80, 255} : Rgba{170, 170, 170, 255};
    });
    sharpen.render(block);
    savePicture("sharpen");
    const ScreenPixels out = readScreen();
    // The kernel is five times the centre minus its four neighbours. At x = 399 that is 400 - 80 -
    // 170 - 80 - 80 = -10, clamped to 0. At x = 400 it is 850 - 80 - 170 - 170 - 170 = 260,
    // clamped to 255.
    EXPECT_LT(out.at(399, 300).r, 40);   // the dark side darkens at the edge
    EXPECT_GT(out.at(400, 300).r, 210);  // the light side brightens
    EXPECT_NEAR(out.at(200, 300).r, 80, 1);
    EXPECT_NEAR(out.at(600, 300).r, 170, 1);
    EXPECT_NEAR(out.at(398, 300).r, 80, 1);  // one texel away the kernel sees only flat grey
    expectFlatStaysFlat(sharpen, block);

    // On noise every pixel is the five-tap kernel of its own texels, up to the window's borders,
    // where the edge pixels stand in for the missing neighbours.
    auto noise = [](int x, int y) {
        // x and y are mixed into 32 bits. Red takes the top byte and green the next one, so
        // neighbouring texels differ sharply while blue stays fixed.
        const unsigned h = (static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u) *
                           2654435761u;
        return Rgba{static_cast<int>(h >> 24), static_cast<int>(h >> 16 & 255), 128, 255};
    };
    fillScreen(noise);
    sharpen.render(block);
    const ScreenPixels noisy = readScreen();
    auto red = [&](int x, int y) {
        // Clamping the coordinates makes a neighbour outside the window repeat the edge pixel,
        // which is what the filter must produce there.
        return noise(std::clamp(x, 0, kW - 1), std::clamp(y, 0, kH - 1)).r;
    };
    // Rows are sampled every 7, but once y reaches kH - 8 each remaining row is checked, so the
    // bottom border is covered as well as row 0.
    for (int y = 0; y < kH; y += y >= kH - 8 ? 1 : 7) {
        for (int x = 0; x < kW; ++x) {
            const int want = std::clamp(
                5 * red(x, y) - red(x - 1, y) - red(x + 1, y) - red(x, y - 1) - red(x, y + 1), 0,
                255);
            ASSERT_NEAR(noisy.at(x, y).r, want, 1) << x << "," << y;
        }
    }
}

TEST_F(ShaderFiltersTest, AchromaTakesTheColourAwayByFade) {
    AchromaFilter achroma;
    struct Case {
        double fade;  // slider1 of slot 12 (no source)
        double maxSaturationShare;
        double minSaturationShare;
    };
    // Each case gives the share of the original saturation that must remain. Fade 0 keeps at least
    // 98 %, fade 0.65 keeps between 25 % and 45 %, and fade 1 keeps almost none.
    const Case cases[] = {{0.0, 1.0, 0.98}, {0.65, 0.45, 0.25}, {1.0, 0.01, 0.0}};
    fillScreen(colourBars);
    const ScreenPixels in = readScreen();
    double before = 0;
    // Saturation is summed at the centre of each bar on row 300. With these bars that is six times
    // 255 plus 200 plus 120, 1850 in all, so fade 1 must stay under 18.5 + 8.
    for (int x = 50; x < kW; x += 100) before += saturation(in.at(x, 300));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fade);
        ParamBlock block = describedBlock(achroma);
        // Slot 12 has no source, so its slider1 alone sets the fade.
        block.slots[12].slider1 = c.fade;
        // The bars are drawn again for each case because the previous render replaced the screen.
        fillScreen(colourBars);
        achroma.render(block);
        if (c.fade == 0.65) savePicture("achroma");
        const ScreenPixels out = readScreen();
        double after = 0;
        for (int x = 50; x < kW; x += 100) after += saturation(out.at(x, 300));
        // The +8 absorbs rounding across the eight samples: at fade 1 the bound is 18.5 + 8 =
        // 26.5.
        EXPECT_LE(after, before * c.maxSaturationShare + 8);
        EXPECT_GE(after, before * c.minSaturationShare);
    }
}

TEST_F(ShaderFiltersTest, NesShowsOnlyPaletteColoursAndValMovesToward) {
    NesFilter nes;
    struct Case {
        double val;
        double palette;
        size_t maxColours;  // distinct colours of the filtered ramps
        bool grey;
    };
    // Palette 0 may give up to 32 colours and is not grey. Palettes 1 to 3 give at most four, of
    // which only palette 1 is grey. A negative palette at val 3 must also come out grey.
    const Case cases[] = {{1.0, 0, 32, false},
                          {1.0, 1, 4, true},
                          {1.0, 2, 4, false},
                          {1.0, 3, 4, false},
                          {3.0, -3, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "val " << c.val << " palette " << c.palette);
        ParamBlock block = describedBlock(nes);
        // Subtracting double1 / 100 from the target makes the slot's evaluated value come out at
        // c.val.
        block.slots[10].slider1 = c.val - block.slots[10].double1 / 100;  // value = c.val
        block.slots[11].slider1 = c.palette;
        fillScreen(ramps);
        nes.render(block);
        if (c.palette == 0) savePicture("nes");
        const ScreenPixels out = readScreen();
        std::set<int> colours;
        bool allGrey = true;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const Rgba p = out.at(x, y);
                // Packs r, g and b into one integer so the set counts each distinct colour once.
                colours.insert(p.r << 16 | p.g << 8 | p.b);
                allGrey = allGrey && p.r == p.g && p.g == p.b;
            }
        }
        EXPECT_LE(colours.size(), c.maxColours);
        // The ramps cover enough of the picture that at least half the allowed colours appear: 16
        // of 32, or 2 of 4.
        EXPECT_GE(colours.size(), c.maxColours / 2) << "the ramps use most of the palette";
        EXPECT_EQ(allGrey, c.grey);
    }
    // val 0 leaves the picture as it was; in between the colours move part of the way.
    ParamBlock block = describedBlock(nes);
    fillScreen(ramps);
    const ScreenPixels in = readScreen();
    // A slider1 of -1 plus the described term of 1 evaluates to 0, where the filter must leave
    // every pixel within 1 of the input.
    block.slots[10].slider1 = -1;  // value 0 with the "time" term of 1
    nes.render(block);
    EXPECT_LE(maxColourDifference(readScreen(), in), 1);
}

TEST_F(ShaderFiltersTest, MedianRemovesSaltNoiseAndKeepsEdges) {
    MedianFilter median;
    ParamBlock block = describedBlock(median);
    // describe() sets slider1 to 1, and the slot evaluates to 2.
    EXPECT_DOUBLE_EQ(block.slots[10].value(), 2.0);  // slider1 1 plus the "time" term
    auto salted = [](int x, int y) {
        // Each white pixel sits alone, 23 columns and 19 rows from the next, so a median over its
        // neighbours always outvotes it.
        if (x % 23 == 5 && y % 19 == 7) return Rgba{255, 255, 255, 255};
        return x < 400 ? Rgba{20, 60, 100, 255} : Rgba{200, 180, 40, 255};
    };
    fillScreen(salted);
    median.render(block);
    savePicture("median");
    const ScreenPixels out = readScreen();
    int salt = 0;
    for (int y = 0; y < kH; ++y) {
        // Only salt has both red and blue at 255; neither half of the picture does.
        for (int x = 0; x < kW; ++x) salt += out.at(x, y).r == 255 && out.at(x, y).b == 255;
    }
    EXPECT_EQ(salt, 0);
    // The edge between the halves stays a step of a pixel or two, not a ramp.
    for (int y = 100; y < kH; y += 100) {
        int between = 0;
        for (int x = 300; x < 500; ++x) {
            const int r = out.at(x, y).r;
            // Red between 30 and 190 is neither half's value (20 or 200) within 10. At most two
            // such pixels per row means the step stays sharp.
            between += r > 30 && r < 190;
        }
        EXPECT_LE(between, 2) << "row " << y;
        EXPECT_NEAR(out.at(200, y).g, 60, 1);
        EXPECT_NEAR(out.at(600, y).g, 180, 1);
    }
    expectFlatStaysFlat(median, block);
}

TEST_F(ShaderFiltersTest, VDistortDisplacesByPowerAndShadesByMetallic) {
    VDistortFilter distort;
    auto checker = [](int x, int y) {
        return (x / 40 + y / 40) % 2 ? Rgba{230, 230, 230, 255} : Rgba{30, 30, 30, 255};
    };
    fillScreen(checker);
    const ScreenPixels in = readScreen();
    struct Case {
        double power, metallic;
        bool changes;
    };
    // With power and metallic both 0 the picture must pass through unchanged. Any nonzero amount
    // must move red by more than 60 on over 2 % of pixels.
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "power " << c.power << " metallic " << c.metallic);
        ParamBlock block = describedBlock(distort);
        block.slots[11].slider1 = c.power;
        block.slots[12].slider1 = c.metallic;
        fillScreen(checker);
        distort.render(block);
        if (c.power == 1 && c.metallic == 1) savePicture("vdistort");
        const ScreenPixels out = readScreen();
        if (!c.changes) {
            EXPECT_LE(maxColourDifference(out, in), 1);
            continue;
        }
        int moved = 0;
        // The buffer holds RGBA, so a stride of 4 visits only the red byte of each pixel.
        for (size_t i = 0; i < out.rgba.size(); i += 4)
            moved += std::abs(out.rgba[i] - in.rgba[i]) > 60;
        EXPECT_GT(moved, kW * kH / 50);
    }
    // With power alone every output pixel is one of the picture's own colours, from elsewhere.
    ParamBlock block = describedBlock(distort);
    // Metallic shading is switched off, while slot 11 keeps its described power of 1.0.
    block.slots[12].slider1 = 0;
    fillScreen(checker);
    distort.render(block);
    const ScreenPixels out = readScreen();
    int foreign = 0;
    for (size_t i = 0; i < out.rgba.size(); i += 4)
        foreign += out.rgba[i] > 40 && out.rgba[i] < 220;
    EXPECT_LT(foreign, kW * kH / 20);
    expectFlatStaysFlat(distort, block);
}

// A filter whose fragment shader file does not exist.
class MissingShaderFilter : public ShaderFilterEffect {
  public:
    int id() const override { return 99; }
    std::string name() const override { return "Missing"; }
    void describe(ParamBlock& block) override { describeIdentity(block); }

  protected:
    const char* fragmentShader() const override { return "shaders/no-such-filter.fs"; }
    // Sets a uniform even though the program cannot build, so render() must cope with a failed
    // program at this step too.
    void setUniforms(const ParamBlock&) override { program.setFloat("width", 1); }
};

TEST_F(ShaderFiltersTest, AMissingShaderFileEndsTheShowAndLeavesThePicture) {
    MissingShaderFilter filter;
    ParamBlock block = describedBlock(filter);
    fillScreen(ramps);
    const ScreenPixels in = readScreen();
    RenderWindow& window = testWindow();
    // The error message goes to stderr, which is captured so the test can check that it names the
    // missing file.
    testing::internal::CaptureStderr();
    filter.render(block);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("shaders/no-such-filter.fs"), std::string::npos) << shown;
    EXPECT_EQ(window.quitRequested, 1);
    // built() is true even after the failure, so the next frame does not try to compile again.
    EXPECT_TRUE(filter.program.built()) << "not retried every frame";
    EXPECT_LE(maxColourDifference(readScreen(), in), 1);
    // The shared test window would otherwise carry the quit request and error flag into later
    // tests.
    window.quitRequested = 0;
    window.errorReported = false;
}

TEST_F(ShaderFiltersTest, TwoFiltersOnTwoLayersChain) {
    EffectRegistry registry;
    // Entries take indices in the order they are added, so Achroma is 0 and NES is 1, matching the
    // layers' effectIndex and registry.at() below.
    registry.add(std::make_unique<AchromaFilter>(), 0, "achromatopsia0");
    registry.add(std::make_unique<NesFilter>(), 0, "NES0");
    // The layers find their effects through the context's registry. It is cleared again at the end
    // so later tests do not see this local one.
    context.registry = &registry;
    Layer first, second;
    first.effectIndex = 0;
    second.effectIndex = 1;
    // Each layer holds a block per effect index. The second layer's block 1 is the one the NES
    // pass reads, both in the chain and in the replay below.
    second.blocks[1].slots[11].slider1 = 2;  // the sky palette

    fillScreen(colourBars);
    // The first layer is updated before the second, so NES draws on whatever Achroma left on the
    // screen.
    first.update(2000);
    second.update(2000);
    savePicture("chain");
    const ScreenPixels chained = readScreen();

    // The same two passes one at a time, each on a picture put back from the screen.
    fillScreen(colourBars);
    registry.at(0)->render(first.blocks[0]);
    const ScreenPixels grey = readScreen();
    // Redrawing the first pass's output gives the second pass exactly the picture it saw in the
    // chain.
    fillScreen([&](int x, int y) { return grey.at(x, y); });
    registry.at(1)->render(second.blocks[1]);
    EXPECT_LE(maxColourDifference(readScreen(), chained), 1);

    // The second filter saw the first one's output, not the bars.
    fillScreen(colourBars);
    registry.at(1)->render(second.blocks[1]);
    // Starting NES from the raw bars instead must differ from the chain by more than 10 on
    // average. This proves the chain fed the first filter's output forward.
    EXPECT_GT(meanColourDifference(readScreen(), chained), 10);
    context.registry = nullptr;
}
