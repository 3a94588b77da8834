// Brain: the slice brightness around the travelling band and the slice file names against the
// generated data; on the GL context, nothing before the load, then the stack of the generated
// slices, its even and odd halves on alternate frames, and the bright band.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "effects/Brain.h"
#include "engine/ParamBlock.h"
#include "gfx/LoaderJob.h"
#include "tests/support/TestFiles.h"

TEST(BrainLogic, TheBandLightsItsSliceAndFadesToTheFloor) {
    struct Case {
        double t10;
        int slice;
        double brightness;
    };
    // Slice 0 at the band; 110 slices wrap, so 11000 puts the band back at the top; a negative
    // integral keeps its sign (-100 gives a = -1).
    const Case cases[] = {
        {0, 0, 1},      {0, 1, 0.9},    {0, 2, 0.2},        {0, 3, 0.025},
        {0, 50, 0.025}, {5000, 50, 1},  {5050, 50, 0.9875}, {5050, 51, 0.9875},
        {11000, 0, 1},  {-100, 0, 0.9}, {-100, 1, 0.2},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(brainSliceBrightness(brainBandPosition(c.t10), c.slice), c.brightness, 1e-9)
            << c.t10 << " slice " << c.slice;
    EXPECT_LT(brainBandPosition(-100), 0);
}

TEST(BrainLogic, SliceNamesMatchTheGeneratedSlices) {
    EXPECT_EQ(brainSlicePath(1), "data/aivo/aivo_01.jpg");
    EXPECT_EQ(brainSlicePath(10), "data/aivo/aivo_10.jpg");
    EXPECT_EQ(brainSlicePath(110), "data/aivo/aivo_110.jpg");
    for (int n = 1; n <= kBrainSliceCount; ++n)
        EXPECT_TRUE(
            std::filesystem::exists(std::string(TORK_RUNTIME_DIR) + "/" + brainSlicePath(n)))
            << brainSlicePath(n);
}

namespace {

double meanBrightness(const ScreenPixels& f) {
    double sum = 0;
    for (size_t i = 0; i < f.rgba.size(); i += 4) sum += f.rgba[i];
    return sum / (f.rgba.size() / 4);
}

}  // namespace

TEST(BrainRender, DrawsTheGeneratedStackInAlternatingHalves) {
    useScreenTextures();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(TORK_RUNTIME_DIR);
    loaderJobsReady = false;
    auto brain = std::make_unique<Brain>();
    ParamBlock block;
    brain->describe(block);
    EXPECT_EQ(block.effectId, 15);
    EXPECT_EQ(block.effectName, "Brain");

    clearScreen(0.2f, 0.2f, 0.2f);
    brain->render(block);  // not loaded: the screen stays as it was
    EXPECT_TRUE(near(readPixel(400, 300), {51, 51, 51, 255}, 2));

    loaderJobsReady = true;
    waitForLoaderJobs();
    ASSERT_TRUE(brain->loaded);
    for (int i = 0; i < kBrainSliceCount; ++i) ASSERT_NE(brain->slices[i], nullptr) << i;

    // Slices added over black: the head's cross-sections show as grey shapes.
    auto frame = [&] {
        clearScreen(0, 0, 0);
        brain->render(block);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return readScreen();
    };
    block.slots[10].double2 = 5500;  // the band in the middle of the stack
    const ScreenPixels first = frame();
    snapshot("brain-a");
    const ScreenPixels second = frame();
    snapshot("brain-b");
    const ScreenPixels third = frame();
    EXPECT_GT(meanBrightness(first), 5);
    EXPECT_GT(maxColourDifference(first, second), 20);  // the other half of the slices
    EXPECT_EQ(maxColourDifference(first, third), 0);    // the same half again

    // The band at the stack's far end instead: a different picture, but the same stack.
    block.slots[10].double2 = 0;
    frame();
    const ScreenPixels top = frame();
    EXPECT_GT(meanColourDifference(top, third), 0.5);

    finishLoaderJobs();
    brain.reset();
    std::filesystem::current_path(previous);
}
