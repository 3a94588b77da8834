// Equalizer on the offscreen GL context, from solid-colour bar pictures and a grey background
// in a scratch data folder, with band levels set on the analyser state: where the bars stand and
// how high, the peak normalisation over frames, the picture choice and keeping the picture below.
#include <gtest/gtest.h>

#include <memory>

#include "effects/Equalizer.h"
#include "tests/effects_cat2b/Cat2bGlSupport.h"
#include "tests/support/TestFiles.h"

namespace {

const Rgba kBars[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                       {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
const Rgba kBackdrop = {60, 60, 60, 255};
const Rgba kBelow = {0, 0, 120, 255};

// The scene: 90 degrees from 400 units away, so a unit is 0.75 pixels; +x is on the left.
int barColumn(int band) {
    const double x = -(band - 16 + 1) * 13.0;
    return static_cast<int>(400 - 0.75 * x);
}
// The pixel row `units` above the middle of the window.
int rowAbove(double units) {
    return static_cast<int>(300 + 0.75 * units);
}

}  // namespace

class EqualizerDrawing : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        testWindow();
        useScreenTextures();
        folder = std::make_unique<ScratchWorkDir>();
        for (int k = 0; k < 6; ++k) {
            const Rgba c = kBars[k];
            writePng(
                "data/eq" + std::to_string(k + 1) + ".png", 16, 64, [c](int, int) { return c; },
                true);
        }
        writePng(
            "data/eqbg.png", 64, 64, [](int, int) { return kBackdrop; }, true);
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        testWindow();
        effect = std::make_unique<Equalizer>();
    }
    void TearDown() override {
        testWindow();
        effect.reset();
    }

    void draw(ParamBlock& block) {
        fillScreen(kBelow);
        effect->render(block);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    TestInputs inputs;
    std::unique_ptr<Equalizer> effect;
    static inline std::unique_ptr<ScratchWorkDir> folder;
};

TEST_F(EqualizerDrawing, LoadsItsPicturesAndNamesItsSlots) {
    for (const auto& t : effect->barTextures) EXPECT_NE(t, nullptr);
    EXPECT_NE(effect->background, nullptr);
    EXPECT_TRUE(effect->peaks.empty());
    auto block = describedBlock(*effect, nullptr);
    EXPECT_EQ(block->effectId, 23);
    EXPECT_EQ(block->effectName, "Equalizer");
    const char* names[5] = {"height", "width1", "width2", "peakctr", "texture"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(block->slots[10 + i].name, names[i]);
}

TEST_F(EqualizerDrawing, EachBandStandsAsHighAsItsLevel) {
    inputs.audio.bands[0] = 4;   // 100 units above and below the middle
    inputs.audio.bands[15] = 2;  // 50, at the centre
    inputs.audio.bands[24] = 6;  // 150, right of the centre
    auto block = describedBlock(*effect, nullptr);
    draw(*block);
    snapshot("equalizer_bands");
    const Rgba bar = kBars[0];
    expectProbes("bands", {
                              {barColumn(0), 300, bar},
                              {barColumn(0), rowAbove(90), bar},
                              {barColumn(0), rowAbove(-90), bar},
                              {barColumn(0), rowAbove(110), kBackdrop},
                              {barColumn(0), rowAbove(-110), kBackdrop},
                              {barColumn(15), rowAbove(40), bar},
                              {barColumn(15), rowAbove(60), kBackdrop},
                              {barColumn(24), rowAbove(140), bar},
                              {barColumn(24), rowAbove(160), kBackdrop},
                              // Silent bands draw nothing; the backdrop fills the window.
                              {barColumn(31), 300, kBackdrop},
                              {barColumn(8), 300, kBackdrop},
                              {5, 5, kBackdrop},
                              {795, 595, kBackdrop},
                          });
    ASSERT_EQ(effect->peaks.size(), 32u);
    EXPECT_FLOAT_EQ(effect->peaks[0], 4);
    EXPECT_FLOAT_EQ(effect->peaks[1], 0.999f);
}

TEST_F(EqualizerDrawing, NormalisedBarsFollowTheirPeaks) {
    auto block = describedBlock(*effect, [](ParamBlock& b) { b.slots[13].pool1 = 1; });
    // Every band at 2, above the starting peak of 1: the peak becomes 2 and every bar is ten
    // units of level high (250 units).
    for (auto& b : inputs.audio.bands) b = 2;
    draw(*block);
    snapshot("equalizer_normalised");
    expectProbes("at_peak", {{barColumn(0), rowAbove(240), kBars[0]},
                             {barColumn(0), rowAbove(260), kBackdrop},
                             {barColumn(20), rowAbove(-240), kBars[0]}});
    // The level halves: the bars are half as high while the peak falls slowly.
    for (auto& b : inputs.audio.bands) b = 1;
    draw(*block);
    expectProbes("half", {{barColumn(0), rowAbove(115), kBars[0]},
                          {barColumn(0), rowAbove(135), kBackdrop}});
}

TEST_F(EqualizerDrawing, PictureChoiceAndKeepingThePictureBelow) {
    for (auto& b : inputs.audio.bands) b = 4;
    // Choice 4 and count 3: picture 1, the green one.
    auto block = describedBlock(*effect, [](ParamBlock& b) {
        b.slots[14].choice = 4;
        b.slots[14].count = 3;
    });
    draw(*block);
    expectProbes("picture", {{barColumn(5), 300, kBars[1]}, {5, 5, kBackdrop}});

    // Slot 3 on: no backdrop, the previous picture stays behind the bars.
    block = describedBlock(*effect, [](ParamBlock& b) { b.slots[3].pool1 = 1; });
    draw(*block);
    snapshot("equalizer_keep_below");
    expectProbes("keep_below", {{barColumn(5), 300, kBars[0]}, {5, 5, kBelow}, {795, 595, kBelow}});
}
