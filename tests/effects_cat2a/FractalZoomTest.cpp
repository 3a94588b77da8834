// FractalZoom: the set a block asks for, the images of the nested squares, the file names against
// the generated data, and on the GL context the zoom drawn from small pictures, a new set loading
// while the previous one keeps playing, and sets whose pictures are missing or damaged.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "effects/FractalZoom.h"
#include "engine/ParamBlock.h"
#include "gfx/LoaderJob.h"
#include "platform/Clock.h"
#include "tests/support/TestFiles.h"

TEST(FractalZoomLogic, NumSelectsTheSetModuloFifteen) {
    struct Case {
        int choice, count, set;
    };
    const Case cases[] = {{0, 0, 0}, {14, 0, 14},   {15, 0, 0}, {-1, 0, 14},    {-14, 0, 1},
                          {3, 4, 7}, {10, -11, 14}, {0, 30, 0}, {-15000, 0, 0}, {-15001, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(fractalWantedSet(c.choice, c.count), c.set) << c.choice << "+" << c.count;
}

TEST(FractalZoomLogic, LevelsFollowTheZoomPositionAndWrapNegativeOnes) {
    struct Case {
        double integral;  // slot 10's double2
        int count;
        double scale;
        int innermost, outermost;  // images of squares 4 and 0
    };
    const Case cases[] = {
        {0, 19, 1.0, 4, 0},
        {500, 19, 1.5 * 1.5 / 3 + 0.6666666667, 4, 0},
        {999.999, 19, 2.0, 4, 0},  // just before the step, twice the size
        {1000, 19, 1.0, 5, 1},     // the next image takes over at the size it had
        {16000, 19, 1.0, 1, 16},   // indices wrap at the count
        {-500, 19, 1.5 * 1.5 / 3 + 0.6666666667, 3, 18},                   // -0.5 -> 18.5
        {-19000.0 * 1000 - 500, 19, 1.5 * 1.5 / 3 + 0.6666666667, 3, 18},  // whole periods
        {2500, 10, 1.5 * 1.5 / 3 + 0.6666666667, 6, 2},
    };
    for (const Case& c : cases) {
        const FractalZoomLevels l = fractalZoomLevels(c.integral, c.count);
        EXPECT_NEAR(l.scale, c.scale, 1e-5) << c.integral;
        EXPECT_EQ(l.image[4], c.innermost) << c.integral;
        EXPECT_EQ(l.image[0], c.outermost) << c.integral;
        for (int n = 1; n < 5; ++n) EXPECT_EQ(l.image[n], (l.image[n - 1] + 1) % c.count);
    }
}

TEST(FractalZoomLogic, FileNamesMatchTheGeneratedSets) {
    EXPECT_EQ(fractalImagePath(0, 7), "data/fractal/anim007.png");
    EXPECT_EQ(fractalImagePath(4, 0), "data/fractal/dd00.png");
    EXPECT_EQ(fractalImagePath(14, 53), "data/fractal/y53.png");
    for (int set = 0; set < kFractalSetCount; ++set) {
        const FractalAnimationSet& s = kFractalAnimationSets[set];
        for (int n = s.first; n <= s.last; ++n)
            EXPECT_TRUE(std::filesystem::exists(std::string(TORK_RUNTIME_DIR) + "/" +
                                                fractalImagePath(set, n)))
                << fractalImagePath(set, n);
    }
}

namespace {

// Picture k of a test set: one saturated colour, different for neighbouring k.
Rgba colourOf(int set, int k) {
    static const Rgba kColours[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                     {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    return kColours[(k + 3 * set) % 6];
}

void writeSet(int set) {
    const FractalAnimationSet& s = kFractalAnimationSets[set];
    for (int n = s.first; n <= s.last; ++n) {
        const Rgba c = colourOf(set, n - s.first);
        writePng(fractalImagePath(set, n), 8, 8, [c](int, int) { return c; });
    }
}

// An effect in a scratch folder with the loader jobs let go; joins the jobs before the effect
// is destroyed.
class FractalZoomRender : public ::testing::Test {
  protected:
    void SetUp() override {
        useScreenTextures();
        loaderJobsReady = true;  // as while the program runs
        effect = std::make_unique<FractalZoom>();
        effect->describe(block);
    }
    void TearDown() override {
        finishLoaderJobs();
        effect.reset();
    }
    void frame() {
        clearScreen(0.5f, 0.5f, 0.5f);
        effect->render(block);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // Renders frames until `condition` holds (the loads need about a second a set).
    void renderUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 2000 && !condition(); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(condition());
        frame();
    }

    ScratchWorkDir dir;
    ParamBlock block;
    std::unique_ptr<FractalZoom> effect;
};

}  // namespace

TEST_F(FractalZoomRender, NestedSquaresShowFiveImagesInnermostFirst) {
    writeSet(0);
    frame();  // the first frame asks for set 0 and draws nothing yet
    EXPECT_TRUE(near(readPixel(400, 300), {128, 128, 128, 255}, 2));
    renderUntil([&] { return effect->currentSet() == 1; });
    EXPECT_EQ(effect->frameCount(), 19);
    snapshot("fractalzoom-set0");
    // Zoom position 0: the smallest square (image 4) in the middle, image 0 at the edges, the
    // screen covered (the colour buffer is not cleared, but every pixel is drawn).
    EXPECT_TRUE(near(readPixel(400, 300), colourOf(0, 4))) << describe(readPixel(400, 300));
    EXPECT_TRUE(near(readPixel(2, 2), colourOf(0, 0))) << describe(readPixel(2, 2));
    EXPECT_TRUE(near(readPixel(797, 597), colourOf(0, 0)));

    block.slots[10].double2 = 3000;  // three steps in: images 3 .. 7
    frame();
    EXPECT_TRUE(near(readPixel(400, 300), colourOf(0, 7)));
    EXPECT_TRUE(near(readPixel(2, 2), colourOf(0, 3)));

    block.slots[13].slider1 = 0.5;  // flash: half brightness in the opaque mode
    frame();
    const Rgba half = readPixel(400, 300), want = colourOf(0, 7);
    EXPECT_TRUE(near(half, {want.r / 2, want.g / 2, want.b / 2, 255}, 3)) << describe(half);
}

TEST_F(FractalZoomRender, ASetStillLoadingLeavesThePreviousOnePlaying) {
    writeSet(0);
    writeSet(1);
    renderUntil([&] { return effect->currentSet() == 1; });

    // Hold the loader context so the next set cannot load; the drawing goes on meanwhile.
    RenderWindow& window = testWindow();
    window.contextMutex.lock();
    block.slots[14].choice = 1;
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_TRUE(effect->loading());
        EXPECT_EQ(effect->currentSet(), 1);
        EXPECT_TRUE(near(readPixel(400, 300), colourOf(0, 4)));
    }
    block.slots[14].choice = 5;  // ignored while a load is under way
    frame();
    block.slots[14].choice = 1;
    window.contextMutex.unlock();
    window.makeCurrent();
    renderUntil([&] { return effect->currentSet() == 2 && !effect->loading(); });
    EXPECT_EQ(effect->frameCount(), 19);
    EXPECT_TRUE(near(readPixel(400, 300), colourOf(1, 4)));
    EXPECT_TRUE(near(readPixel(2, 2), colourOf(1, 0)));
    snapshot("fractalzoom-set1");
}

TEST_F(FractalZoomRender, MissingAndDamagedPicturesLeaveAbsentEntries) {
    // Set 11 ("w2_", 10 pictures): none on disk. It still becomes the shown set and draws
    // without a crash (plain squares).
    block.slots[14].choice = 11;
    renderUntil([&] { return effect->currentSet() == 12; });
    EXPECT_EQ(effect->frameCount(), 10);

    // Set 13 ("x", 0..12) with picture 4 damaged: an absent entry. Its square, the innermost,
    // is drawn first, before any picture is bound.
    writeSet(13);
    writeGarbage(fractalImagePath(13, 4));
    block.slots[14].choice = 13;
    renderUntil([&] { return effect->currentSet() == 14; });
    EXPECT_EQ(effect->frameCount(), 13);
    EXPECT_TRUE(near(readPixel(2, 2), colourOf(13, 0)));
    // Image 4 (innermost) is absent: the centre is a plain (untextured) white square.
    EXPECT_TRUE(near(readPixel(400, 300), {255, 255, 255, 255}));
}

// In a fixed-step run the set asked for is in by the end of the frame that asks for it, and the
// next set arrives in the frame that asks for it too, whatever the loads take: the run repeats.
TEST_F(FractalZoomRender, AFixedStepRunWaitsForTheSetItAsksFor) {
    writeSet(0);
    writeSet(1);
    struct FixedStep {
        FixedStep() { platform::useFixedStep(40); }
        ~FixedStep() { platform::useFixedStep(0); }
    } fixedStep;
    frame();
    EXPECT_EQ(effect->currentSet(), 1);
    EXPECT_FALSE(effect->loading());
    EXPECT_TRUE(near(readPixel(400, 300), colourOf(0, 4))) << describe(readPixel(400, 300));
    block.slots[14].choice = 1;
    frame();
    EXPECT_EQ(effect->currentSet(), 2);
    EXPECT_TRUE(near(readPixel(400, 300), colourOf(1, 4))) << describe(readPixel(400, 300));
}
