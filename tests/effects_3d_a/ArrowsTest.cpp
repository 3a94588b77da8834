// Arrows: the index window and scene scale as pure geometry, the frame's factors from the slots,
// and a frame drawn on the offscreen context from a small mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "effects/Arrows.h"
#include "gfx/LoaderJob.h"
#include "tests/effects_3d_a/ThreeDTestSupport.h"

TEST(ArrowsGeometry, IndexWindowAndSceneScale) {
    const struct {
        double t13;
        int first, end;
        double scale;
    } cases[] = {
        {0, 0, 90, 1.0},                         // i0 clamps to 0
        {3000, 10, 110, 0.25},                   // z = 20
        {1425, 0, 99, 1 / std::pow(2.0, 0.95)},  // z = 9.5: z - 10 truncates toward zero to 0
        {-300, 0, 88, 1 / std::pow(2.0, -0.2)},  // z = -2: trunc(88) = 88
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t13 " << c.t13);
        int first = -1, end = -1;
        double scale = 0;
        arrowWindow(c.t13, first, end, scale);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(end, c.end);
        EXPECT_NEAR(scale, c.scale, 1e-12);
    }
}

TEST(ArrowsGeometry, FactorsOfAFreshBlock) {
    ParamBlock block;
    block.slots[10].ctr = -1;  // every integral 0
    block.evaluate(0);
    const ArrowsFrame f = arrowsFrame(block);
    EXPECT_NEAR(f.sceneTilt, 9.375, 1e-9);
    EXPECT_NEAR(f.arrowTilt, 300 * std::pow(0.5, 25), 1e-15);
    EXPECT_NEAR(f.stretch, 501, 1e-9);
    EXPECT_NEAR(f.cameraDistance, 1100, 1e-9);  // far plane 2100
    EXPECT_EQ(f.firstArrow, 0);
    EXPECT_EQ(f.endArrow, 90);
    EXPECT_FLOAT_EQ(f.light[3], 0.09f);

    // Slot 19's modulation moves the camera: D = 100 slider1 + 1000 + slider2 x double1.
    block.slots[19].slider1 = 2;
    block.slots[19].slider2 = 3;
    block.slots[19].double1 = 50;
    EXPECT_NEAR(arrowsFrame(block).cameraDistance, 1350, 1e-9);
}

TEST(ArrowsRender, DrawsLitArrowsOnACleanFrame) {
    testWindow();
    ScratchWorkDir work;
    const std::string generated = std::string(TORK_RUNTIME_DIR) + "/data/arrowzoom/nuoli.ob3";
    work.copy(std::filesystem::exists(generated)
                  ? generated
                  : std::string(TORK_FIXTURES_DIR) + "/mesh/arrow.ob3",
              Arrows::kMeshPath);
    Arrows arrows;
    ASSERT_TRUE(arrows.arrow.allocated);
    ASSERT_EQ(testWindow().quitRequested, 0);

    Arrows& effect = arrows;
    ParamBlock block = describedBlock([&](ParamBlock& b) { effect.describe(b); }, 3000);
    EXPECT_EQ(block.effectId, 19);
    EXPECT_EQ(block.effectName, "Arrows");
    EXPECT_EQ(block.slots[13].name, "");

    clearScreen(1, 0, 0, 1, 1.0);
    arrows.render(block);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<unsigned char> frame = readScreen().rgba;
    saveBackBuffer(work.outputPath("arrows_default.png"));
    // The red picture was cleared, and some arrows are lit.
    int red = 0;
    for (size_t p = 0; p < frame.size(); p += 4) {
        if (frame[p] > 200 && frame[p + 1] < 30 && frame[p + 2] < 30) red += 1;
    }
    EXPECT_EQ(red, 0);
    EXPECT_GT(litPixels(frame), 500);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}
