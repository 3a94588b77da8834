// Deepness: the stage rotation and the light-tube pattern choice as pure logic, and on the
// offscreen context the frames before and after loading: nothing drawn or cleared before the
// load, only the cannons with the scene switches off, boxes and tubes once switched on.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/Deepness.h"
#include "effects/DeepnessLogic.h"
#include "gfx/LoaderJob.h"
#include "tests/effects_3d_a/DeepnessShowData.h"
#include "tests/effects_3d_a/ThreeDTestSupport.h"
#include "tools/pictures/PictureCompare.h"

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

TEST(DeepnessLogic, BoxStretchRingRadiusAndTwist) {
    // Stretch from s = count + choice and w = 100 x slider1 (here 50: Q = 0.9, P(0.003) = 1.225,
    // P(0.0015) = 1.05625), by c = 2 s mod 16.
    const struct {
        int s;
        double x, y, z;
    } stretches[] = {{0, 0.9, 0.9, 1.225},    {2, 0.9, 1.225, 0.9}, {4, 1.225, 0.9, 0.9},
                     {6, 1.05625, 1.05625, 0.9}, {1, 1, 1, 1},        {8, 0.9, 0.9, 1.225}};
    for (const auto& c : stretches) {
        const BoxStretch b = boxStretch(c.s, 0.5);
        EXPECT_NEAR(b.x, c.x, 1e-9) << "s " << c.s;
        EXPECT_NEAR(b.y, c.y, 1e-9) << "s " << c.s;
        EXPECT_NEAR(b.z, c.z, 1e-9) << "s " << c.s;
    }

    // Ring radius by stage mod 4; r = 15 - |15 - i|, R0 = r^5 / 1200 + 150.
    const struct {
        int i;
        double timer, stage;
        bool scope;
        double radius;
    } radii[] = {
        {10, 1000, 0, false, 150 + 1000 * std::fabs(std::tan(0.1 - 0.5))},
        {2, 0, 1, false, 150 + (1000 * std::fabs(std::tan(-0.1)) + 300 * std::sin(-2.1547 * 2)) * 0.5},
        {0, 0, 2, false, 150},
        {15, 0, 2, false, 150 + 759375.0 / 1200},
        {17, 0, 6, false, 150 + std::pow(13, 5) / 1200},
        {15, 0, 3, false, 2 * (150 + 759375.0 / 1200) + 1},
        {15, 0, 3, true, 150 + 20 * 2 * 3},  // scope: gain 2, band 3
    };
    for (const auto& c : radii) {
        EXPECT_NEAR(ringRadius(c.i, c.timer, c.stage, c.scope, 2, 3.0f), c.radius, 1e-3)
            << "ring " << c.i << " stage " << c.stage;
    }

    // The box wave and the twist: offset 0.5, threshold 10, S = 6 gives u = -4.
    EXPECT_NEAR(boxWave(16), 12, 1e-5);
    EXPECT_NEAR(boxWave(0), 6, 1e-6);
    const BoxSeed seed{0.5f, 10.0f};
    EXPECT_NEAR(ringTwist(seed, 6, 20, 100), -0.2, 1e-6);
    EXPECT_NEAR(ringTwist(seed, 6, 100, 300), -0.2 + (400.0 - 128) / 320 * 0.9 * -4 * 0.5, 1e-6);
    EXPECT_NEAR(ringTwist(seed, 6, 200, 448), -2, 1e-6);
    EXPECT_NEAR(ringTwist(seed, 9, 200, 448), -0.5, 1e-6);
    EXPECT_EQ(ringTwist(seed, 12, 200, 448), 0);  // above the threshold: no twist
}

TEST(DeepnessLogic, CannonsBurnScaleAndWarpShells) {
    // P = (4 m / 128)^2 x 2000: m = 16 gives 500.
    const CannonPlacement early = cannonPlacement(16, 60);
    EXPECT_TRUE(early.cannon1Moved);
    EXPECT_NEAR(early.cannon1Z, 1500, 1e-9);
    EXPECT_NEAR(early.cannon2Z, -3500, 1e-9);
    const CannonPlacement at128 = cannonPlacement(32, 128);
    EXPECT_TRUE(at128.cannon1Moved);
    EXPECT_NEAR(at128.cannon1Z, 0, 1e-9);
    EXPECT_NEAR(at128.cannon2Z, -2000, 1e-9);
    const CannonPlacement late = cannonPlacement(40, 129);
    EXPECT_FALSE(late.cannon1Moved);
    EXPECT_NEAR(late.cannon2Z, -2000, 1e-9);

    // Burn scale from trunc(0.001 x integral) mod 16.
    const struct {
        double integral;
        float f;
    } burns[] = {{10000, 0.025f}, {11000, 1},     {12500, 2},  {13999, 4},
                 {26000, 0.025f}, {5000, 1},      {14000, 1},  {29000, 4}};
    for (const auto& c : burns) EXPECT_FLOAT_EQ(burnScale(c.integral), c.f) << c.integral;

    // Warp shells: alpha 0.03 ((4 m - 1164) / 244)^2 before o reaches 1408, then 0.075.
    std::vector<TubeSpec> tubes;
    warpShells(300, 1000, tubes);
    ASSERT_EQ(tubes.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(tubes[i].alpha, 0.03 * std::pow((1200.0 - 1164) / 244, 2), 1e-6);
        EXPECT_EQ(tubes[i].n, 3 + i);
        EXPECT_FLOAT_EQ(tubes[i].radius, 3000 + 100 * i);
        EXPECT_FLOAT_EQ(tubes[i].z0, -16000 + 1000 * i);
        EXPECT_FLOAT_EQ(tubes[i].z1, 15000 + 1000 * i);
    }
    tubes.clear();
    warpShells(300, 1408, tubes);
    ASSERT_EQ(tubes.size(), 3u);
    EXPECT_FLOAT_EQ(tubes[0].alpha, 0.075f);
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

TEST(DeepnessRender, BatchedTubesAndCulledBoxesDrawWhatTheStraightFormDraws) {
    testWindow();
    ScratchWorkDir work;
    writeDeepnessData(work);
    loaderJobsReady = true;
    Deepness deepness;
    LoaderJobsGuard jobs;
    waitForLoaderJobs();
    ASSERT_TRUE(deepness.loaded);

    // Every tube element on, in the side view and down the tunnel, with the burn rings at each
    // of their scales (many of their tubes have an alpha below 0 and are left out of the batch)
    // and each light-tube pattern.
    const struct {
        bool fov;
        double burns;
        int ganzChoice, ganzCount;
        double timeMs;
    } scenes[] = {
        {false, 0, 0, 0, 3000},     {true, 10500, 1, 2, 4200}, {true, 12500, 3, 3, 7000},
        {false, 13500, 0, 1, 1500}, {true, 0, 2, 0, 9100},
    };
    for (const auto& s : scenes) {
        SCOPED_TRACE(testing::Message() << "burns " << s.burns << " ganz " << s.ganzChoice << "/"
                                        << s.ganzCount << " at " << s.timeMs);
        ParamBlock block = deepnessBlock(deepness, s.timeMs);
        block.slots[19].pool1 = s.fov ? 1 : 0;
        for (int slot = 14; slot <= 18; ++slot) block.slots[slot].pool1 = 1;
        block.slots[10].double2 = 3000;
        block.slots[13].double2 = s.timeMs;
        block.slots[17].double2 = s.burns;
        block.slots[18].choice = s.ganzChoice;
        block.slots[18].count = s.ganzCount;
        auto drawn = [&](bool fast) {
            deepness.batchTubes = fast;
            deepness.cullHiddenBoxes = fast;
            clearScreen(0.1f, 0.2f, 0.3f);
            deepness.render(block);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            return readScreen();
        };
        const ScreenPixels straight = drawn(false), fast = drawn(true);
        EXPECT_LE(maxColourDifference(straight, fast), 2);
        EXPECT_LT(meanColourDifference(straight, fast), 0.01);
    }

    // Boxes alone, straight down the tunnel, where the rings behind the camera are left out:
    // the same picture to the pixel.
    ParamBlock boxes = deepnessBlock(deepness, 3000);
    boxes.slots[14].pool1 = 1;
    boxes.slots[10].double2 = 3000;
    boxes.slots[13].double2 = 3000;
    deepness.cullHiddenBoxes = false;
    clearScreen(0, 0, 0);
    deepness.render(boxes);
    const ScreenPixels everyBox = readScreen();
    EXPECT_EQ(deepness.boxesDrawn, 640);
    deepness.cullHiddenBoxes = true;
    clearScreen(0, 0, 0);
    deepness.render(boxes);
    EXPECT_EQ(maxColourDifference(everyBox, readScreen()), 0);
    EXPECT_LT(deepness.boxesDrawn, 600);
    EXPECT_GT(deepness.boxesDrawn, 0);
    EXPECT_GT(litPixels(everyBox.rgba), 2000);
}

namespace {

// The screen as an RGB picture for the picture comparison (row order does not matter to it).
Picture screenPicture() {
    const ScreenPixels screen = readScreen();
    Picture picture;
    picture.width = kW;
    picture.height = kH;
    picture.rgb.reserve(static_cast<size_t>(kW) * kH * 3);
    for (size_t p = 0; p < screen.rgba.size(); p += 4)
        picture.rgb.insert(picture.rgb.end(), &screen.rgba[p], &screen.rgba[p + 3]);
    return picture;
}

}  // namespace

TEST(DeepnessRender, CoarseBoxesStayWithinTheVisualTolerance) {
    testWindow();
    ScratchWorkDir work;
    writeDeepnessData(work);
    // The show's own box (rounded edges of two steps, which the coarse forms leave out) and
    // pictures (the highlight decides how far an edge's shade moves).
    ASSERT_TRUE(writeShowDeepnessData());
    loaderJobsReady = true;
    Deepness deepness;
    LoaderJobsGuard jobs;
    waitForLoaderJobs();
    ASSERT_TRUE(deepness.loaded);
    EXPECT_TRUE(deepness.coarseBoxes);  // the effect draws thin boxes coarse unless told not to

    // Box rings and burn rings from the side as the show has them, the stage stepping: most
    // boxes are a few pixels thick there; and down the tunnel, where the near ones are large.
    const struct {
        bool fov;
        int stage;
        double timer, clock;
    } scenes[] = {{false, 3, 1500, 3000}, {false, 1, 9000, 7000}, {false, 0, 20000, 12000},
                  {false, 2, 5000, 2000}, {true, 2, 4000, 5000}};
    for (const auto& s : scenes) {
        SCOPED_TRACE(testing::Message() << "stage " << s.stage << " fov " << s.fov);
        ParamBlock block = deepnessBlock(deepness, s.clock);
        block.slots[19].pool1 = s.fov ? 1 : 0;
        block.slots[11].count = s.stage;
        block.slots[14].pool1 = 1;
        block.slots[17].pool1 = 1;
        block.slots[10].double2 = s.timer;
        block.slots[13].double2 = s.clock;
        auto drawn = [&](bool coarse) {
            deepness.coarseBoxes = coarse;
            clearScreen(0, 0, 0);
            deepness.render(block);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            return screenPicture();
        };
        const Picture exact = drawn(false);
        EXPECT_EQ(deepness.boxesCoarse, 0);
        const Picture fast = drawn(true);
        saveBackBuffer(work.outputPath("deepness_coarse_boxes_stage" + std::to_string(s.stage) +
                                       ".png"));
        if (!s.fov) {
            EXPECT_GT(deepness.boxesCoarse, deepness.boxesDrawn / 4);
        }
        EXPECT_LT(deepness.boxesCoarse, deepness.boxesDrawn);  // the thick ones stay whole
        const PictureDifference d = comparePictures(exact, fast);
        EXPECT_TRUE(withinTolerance(d, kVisualTolerance))
            << "mean " << d.meanAbsolute << ", far pixels " << d.farPixels;
        EXPECT_EQ(d.differingPixels > 0, deepness.boxesCoarse > 0);
    }
}

TEST(DeepnessLogic, MeshRadiusIsTheFarthestPoint) {
    EXPECT_EQ(meshRadius({}), 0);
    EXPECT_FLOAT_EQ(meshRadius({1, 0, 0, 0, -3, 4, 2, 2, 1}), 5);
}
