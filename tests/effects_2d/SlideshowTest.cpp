// Slideshow: the choice of set, image, geometry and opacity of both passes; loading sets from
// the data folder (gaps and damaged files end a set or the set list); nothing drawn before the
// load; upright images, the cross-fade and the set selector on the offscreen context.
#include <gtest/gtest.h>

#include <memory>

#include "effects/Slideshow.h"
#include "engine/ParamBlock.h"
#include "gfx/LoaderJob.h"
#include "tests/support/TestFiles.h"

namespace {

struct PassCase {
    const char* what;
    int p;
    double t;
    int64_t setSel;
    int64_t imgSel;
    std::vector<int> counts;
    // expected
    bool draw;
    bool useVideo;
    int set;
    int image;
    double yOffset;
    double halfHeight;
    double alpha;
};

}  // namespace

TEST(SlideshowSelection, PassesFollowTheClockAndTheSelectors) {
    const std::vector<int> two = {2, 1};
    const PassCase cases[] = {
        // Pass 0 is opaque and pans the square from -d (its lower part) toward +d, d = 200.
        {"start of a period", 0, 0.0, 1, 0, two, true, false, 0, 0, -160, 800, 1.0},
        {"middle of a period", 0, 0.5, 1, 0, two, true, false, 0, 0, 20, 800, 5.5},
        {"next period, next image", 0, 1.5, 1, 0, two, true, false, 0, 1, 20, 800, 5.5},
        {"pass 1 waits for the last tenth", 1, 0.5, 1, 0, two, false, false, 0, -1, 0, 0, 0},
        {"pass 1 fades in the next image", 1, 0.95, 1, 0, two, true, false, 0, 1, -180, 800, 0.5},
        {"set 3 of 2 wraps to set index 0", 0, 0.5, 3, 0, two, true, false, 0, 0, 20, 800, 5.5},
        {"set 2", 0, 0.5, 2, 0, two, true, false, 1, 0, 20, 800, 5.5},
        {"negative set number uses its size", 0, 0.5, -2, 0, two, true, false, 1, 0, 20, 800, 5.5},
        {"negative image number uses its size", 0, 0.5, 1, -3, two, true, false, 0, 1, 20, 800,
         5.5},
        {"set 0 is the video on set 0's square", 0, 0.5, 0, 0, two, true, true, 0, 0, 20, 800, 5.5},
        {"video over an empty set 0 fills the window",
         0,
         0.5,
         0,
         0,
         {0, 3},
         true,
         true,
         0,
         -1,
         0,
         600,
         5.5},
        {"a set without images draws nothing",
         0,
         0.5,
         1,
         0,
         {0, 3},
         false,
         false,
         0,
         -1,
         0,
         600,
         5.5},
        {"no sets draws nothing", 0, 0.5, 0, 0, {}, false, true, -1, -1, 0, 0, 5.5},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SlideshowPass pass = slideshowPass(c.p, c.t, c.setSel, c.imgSel, c.counts, kW, kH);
        EXPECT_EQ(pass.draw, c.draw);
        EXPECT_EQ(pass.useVideo, c.useVideo);
        if (!c.draw && c.set < 0) continue;
        if (c.p == 1 && !c.draw) continue;
        EXPECT_EQ(pass.set, c.set);
        EXPECT_EQ(pass.image, c.image);
        EXPECT_NEAR(pass.yOffset, c.yOffset, 1.0);  // truncated from a sum of doubles
        EXPECT_DOUBLE_EQ(pass.halfHeight, c.halfHeight);
        EXPECT_NEAR(pass.alpha, c.alpha, 1e-9);
    }
}

TEST(SlideshowSelection, TheImageChangesAtEveryWholePeriod) {
    const std::vector<int> counts = {3};
    for (int period = 0; period < 7; ++period) {
        const SlideshowPass main = slideshowPass(0, period + 0.95, 1, 0, counts, kW, kH);
        const SlideshowPass next = slideshowPass(1, period + 0.95, 1, 0, counts, kW, kH);
        EXPECT_EQ(main.image, period % 3);
        EXPECT_EQ(next.image, (period + 1) % 3) << "the fade shows the following image";
    }
}

TEST(SlideshowSelection, ImagePathsAreNumberedFromOne) {
    EXPECT_EQ(slideImagePath(2, 10), "data/slideset2/image10.jpg");
}

namespace {

// A slideshow whose loader job has been let go and has finished.
class LoadedSlideshow : public ::testing::Test {
  protected:
    void SetUp() override {
        useScreenTextures();
        loaderJobsReady = false;
    }
    void TearDown() override {
        finishLoaderJobs();  // joins the threads before the effect goes
        loaderJobsReady = false;
    }
    static void loadNow() {
        loaderJobsReady = true;
        waitForLoaderJobs();
    }
};

const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kYellow{255, 255, 0, 255};

}  // namespace

TEST_F(LoadedSlideshow, DrawsNothingBeforeItsLoad) {
    ScratchWorkDir dir;
    writeJpeg("data/slideset1/image1.jpg", 16, 16, [](int, int) { return kRed; });
    Slideshow slideshow;
    ParamBlock block;
    slideshow.describe(block);
    block.slots[11].choice = 1;
    block.slots[10].double2 = 5000;

    fillScreen(kBlue);
    slideshow.render(block);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(near(readPixel(400, 300), kBlue)) << "not even the clear before the load";
    EXPECT_FALSE(slideshow.loaded);
}

TEST_F(LoadedSlideshow, LoadsSetsUntilTheFirstGapAndShowsThemUpright) {
    ScratchWorkDir dir;
    // Set 1: a picture red above and blue below, a green one, a damaged third that ends the set
    // before the fourth. Set 2: yellow. Set 3 lacks its first image, which ends the set list.
    writeJpeg("data/slideset1/image1.jpg", 32, 32,
              [](int, int y) { return y < 16 ? kRed : kBlue; });
    writeJpeg("data/slideset1/image2.jpg", 16, 16, [](int, int) { return kGreen; });
    writeGarbage("data/slideset1/image3.jpg");
    writeJpeg("data/slideset1/image4.jpg", 16, 16, [](int, int) { return kGreen; });
    writeJpeg("data/slideset2/image1.jpg", 16, 16, [](int, int) { return kYellow; });
    writeJpeg("data/slideset3/image2.jpg", 16, 16, [](int, int) { return kGreen; });

    Slideshow slideshow;
    loadNow();
    ASSERT_TRUE(slideshow.loaded);
    EXPECT_EQ(slideshow.pictures.setCount, 2);
    EXPECT_EQ(slideshow.pictures.imageCounts, (std::vector<int>{2, 1}));

    ParamBlock block;
    slideshow.describe(block);
    EXPECT_EQ(block.effectId, 14);
    EXPECT_EQ(block.effectName, "Slideshow");
    EXPECT_EQ(block.slots[10].name, "timer");
    EXPECT_EQ(block.slots[12].name, "imagenum");
    EXPECT_EQ(block.slots[10].ctr, 0) << "slot 10 keeps the source \"time\"";

    struct Frame {
        const char* what;
        int set;
        double clock;  // slot 10's integral
        Rgba top;      // near the top and the bottom of the window
        Rgba bottom;
    };
    const Rgba fade{128, 128, 0, 255};
    const Frame frames[] = {
        {"first image, upright", 1, 5000, kRed, kBlue},
        {"second image", 1, 15000, kGreen, kGreen},
        {"cross-fade to the second image", 1, 9500, fade, {0, 128, 128, 255}},
        {"set 2", 2, 5000, kYellow, kYellow},
        {"set 3 wraps to set 1", 3, 5000, kRed, kBlue},
        {"set 0 without video capture only clears", 0, 5000, {0, 0, 0, 255}, {0, 0, 0, 255}},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        block.slots[11].choice = f.set;
        block.slots[10].double2 = f.clock;
        fillScreen(Rgba{90, 90, 90, 255});
        slideshow.render(block);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const Rgba top = readPixel(400, 580), bottom = readPixel(400, 20);
        EXPECT_TRUE(near(top, f.top, 14)) << describe(top);
        EXPECT_TRUE(near(bottom, f.bottom, 14)) << describe(bottom);
    }
    saveBackBuffer(testing::TempDir() + "effects_2d_slideshow.png");
}
