// Deepness: the stage rotation and the light-tube pattern choice as pure logic, and on the
// offscreen context the frames before and after loading: nothing drawn or cleared before the
// load, only the cannons with the scene switches off, boxes and tubes once switched on.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/Deepness.h"
#include "gfx/LoaderJob.h"
#include "tests/effects_3d_a/ThreeDTestSupport.h"

TEST(DeepnessLogic, StageRotationSteppedByTriggers) {
    const struct {
        double stage;
        double degrees, x, y, z;
    } cases[] = {
        {0, 45, 0, 0, 0.32},      {1, -67.5, 1, 0, 0.32},  {4, -67.5, 1, 0, 0.32},
        {5, 90, 0, 1, 0.32},      {9, -112.5, 1, 1, 0.32}, {13, 135, 0, 2, 1.32},
        {25, -202.5, 1, 0, 1.32}, {29, 45, 0, 0, 0.32},  // g wraps after 8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage);
        const SceneRotation r = stageRotation(c.stage);
        ASSERT_TRUE(r.active);
        EXPECT_DOUBLE_EQ(r.degrees, c.degrees);
        EXPECT_DOUBLE_EQ(r.x, c.x);
        EXPECT_DOUBLE_EQ(r.y, c.y);
        EXPECT_DOUBLE_EQ(r.z, c.z);
    }
    EXPECT_FALSE(stageRotation(-7).active);  // g = -1: no rotation
}

TEST(DeepnessLogic, LightTubePatternFromChoiceAndCount) {
    using P = LightPattern;
    const struct {
        int choice, count;
        float t;
        P pattern;
        int tubes;
    } cases[] = {
        {0, 0, 0.1f, P::kSpread, 20}, {0, 1, 0.1f, P::kPair, 2},    {0, 2, 0.1f, P::kFan, 20},
        {0, 3, 0.1f, P::kNone, 0},    {3, 3, 0.1f, P::kColumn, 40}, {1, 1, 0.1f, P::kPair, 2},
        {1, 2, 0.1f, P::kFan, 20},    {1, 3, 0.1f, P::kNone, 0},    {2, 2, 0.1f, P::kPair, 2},
        {2, 0, 0.8f, P::kNone, 0},  // trunc(4 T) mod 4 = 3: the strobe's dark quarter
        {6, 7, 0.1f, P::kPair, 2},  // choice 6 acts as 2
        {-1, 0, 0.1f, P::kNone, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "choice " << c.choice << ", count " << c.count);
        EXPECT_EQ(lightPattern(c.choice, c.count, c.t), c.pattern);
        std::vector<TubeSpec> tubes;
        lightTubes(c.choice, c.count, c.t, tubes);
        EXPECT_EQ(static_cast<int>(tubes.size()), c.tubes);
        for (const TubeSpec& t : tubes) EXPECT_GE(t.n, 3);
    }
}

namespace {

// The assets the loader reads, made small: cubes for the box and the cannon, plain pictures.
void writeDeepnessData(const ScratchWorkDir& work) {
    const std::string mesh = std::string(TORK_FIXTURES_DIR) + "/mesh/";
    work.copy(mesh + "cube250.ob3", "data/deepness/loota2.ob3");
    work.copy(mesh + "cube1500.ob3", "data/deepness/tykki.ob3");
    // The encoder's default chroma subsampling, as pictures of the show have it.
    constexpr bool kFullColour = false;
    writeJpeg(
        "data/deepness/phong3.jpg", 64, 64,
        [](int x, int y) {
            const double d = std::hypot(x - 32, y - 32) / 32;
            const unsigned v = d < 1 ? static_cast<unsigned>(255 * (1 - d)) : 0;
            return fromHex(v * 0x010101u);
        },
        kFullColour);
    writeJpeg(
        "data/deepness/metalli3.jpg", 64, 64,
        [](int x, int y) { return fromHex(((x / 8 + y / 8) % 2) ? 0x8090A0u : 0x405060u); },
        kFullColour);
    writeJpeg(
        "data/deepness/valo2.jpg", 64, 64,
        [](int x, int) {
            const unsigned v = static_cast<unsigned>(255 * std::sin(3.141592 * x / 64));
            return fromHex((v << 16) | ((v * 3 / 4) << 8) | (v / 2));
        },
        kFullColour);
    writeJpeg(
        "data/deepness/noise.jpg", 32, 32,
        [](int x, int y) { return fromHex(((x * 7 + y * 13) % 5) * 0x303030u); }, kFullColour);
}

// A described block with slot 19 "fov" on: the view straight down the tunnel, where cannon 2
// stands in the middle of the picture.
ParamBlock deepnessBlock(Deepness& effect, double timeMs) {
    ParamBlock block = describedBlock([&](ParamBlock& b) { effect.describe(b); }, timeMs);
    block.slots[19].pool1 = 1;
    return block;
}

// Gives up loader jobs that never ran and joins the loader threads when the test ends, also
// after a failed assertion.
struct LoaderJobsGuard {
    ~LoaderJobsGuard() { finishLoaderJobs(); }
};

}  // namespace

TEST(DeepnessRender, NothingBeforeLoadThenOnlyCannonsUntilSwitchedOn) {
    testWindow();
    ScratchWorkDir work;
    writeDeepnessData(work);
    loaderJobsReady = false;
    Deepness deepness;
    LoaderJobsGuard jobs;
    EXPECT_TRUE(deepness.loadStarted);
    ParamBlock block = deepnessBlock(deepness, 3000);
    EXPECT_EQ(block.effectId, 1);
    EXPECT_EQ(block.effectName, "Deepness");
    EXPECT_EQ(block.slots[14].name, "cubes");
    EXPECT_EQ(block.slots[19].name, "fov");

    // Before loading: a red picture at depth 0.5 stays as it is, colour and depth.
    clearScreen(1, 0, 0, 1, 0.5);
    deepness.render(block);
    EXPECT_EQ(readPixel(400, 300).r, 255);
    EXPECT_EQ(readPixel(10, 10).g, 0);
    float depth = 0;
    glReadPixels(400, 300, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.5f, 1e-3);

    loaderJobsReady = true;
    waitForLoaderJobs();
    ASSERT_TRUE(deepness.loaded);
    ASSERT_EQ(testWindow().quitRequested, 0);
    ASSERT_TRUE(deepness.boxMesh.allocated && deepness.cannonMesh.allocated);
    ASSERT_TRUE(deepness.noiseTexture && deepness.glowTextureB);
    EXPECT_FALSE(deepness.noiseTexture->linear);

    // Slots 14 to 18 off (the fresh block): the cannons alone on a cleared frame.
    clearScreen(1, 0, 0, 1, 1.0);
    deepness.render(block);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<unsigned char> cannons = readScreen().rgba;
    saveBackBuffer(work.outputPath("deepness_cannons.png"));
    EXPECT_GT(litPixels(cannons), 2000);
    // Without the cannon mesh the same frame is empty: nothing else was drawn.
    const GLuint cannonList = deepness.cannonMesh.displayList;
    deepness.cannonMesh.displayList = 0;
    deepness.render(block);
    EXPECT_EQ(litPixels(readScreen().rgba), 0);
    deepness.cannonMesh.displayList = cannonList;

    // Each switch adds its element to the picture.
    const struct {
        int slot;
        const char* file;
    } switches[] = {{14, "deepness_cubes.png"},
                    {15, "deepness_space.png"},
                    {16, "deepness_warp.png"},
                    {17, "deepness_burns.png"},
                    {18, "deepness_ganz.png"}};
    for (const auto& s : switches) {
        SCOPED_TRACE(s.file);
        ParamBlock on = deepnessBlock(deepness, 3000);
        on.slots[s.slot].pool1 = 1;
        on.slots[10].double2 = 3000;  // the timer integral
        on.slots[13].double2 = 3000;  // the scene clock m = 6
        deepness.render(on);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::vector<unsigned char> frame = readScreen().rgba;
        saveBackBuffer(work.outputPath(s.file));
        EXPECT_NE(frame, cannons);
    }
}
