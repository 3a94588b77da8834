// VideoLayer on the offscreen GL context: the image sets it loads from a scratch data folder
// (gaps and damaged files end a set or the set list), and what a viewer sees over a known
// background for the defaults (the live video over the whole window, upright), the fade, the
// doubling, rotation, moves, scale, image sets and the cases that draw nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effects/VideoLayer.h"
#include "engine/ParamBlock.h"
#include "gfx/LoaderJob.h"
#include "input/VideoCapture.h"
#include "platform/Clock.h"
#include "tests/media/MediaFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr int kVideoFrame = 8;  // the frame left in the live video texture
const Rgba kBackground = {0, 0, 250, 255};
const Rgba kBlack = {0, 0, 0, 255};
const Rgba kRed = {255, 0, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kWhite = {255, 255, 255, 255};

Rgba grey(int level) {
    return {level, level, level, 255};
}

// (a + b) / 2 per channel: a picture drawn at alpha 0.5 over b.
Rgba half(Rgba a, Rgba b) {
    return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, 255};
}

// An RGBA PNG of `size` x `size` pixels; `colour(y)` with y from the top.
void writePicture(const std::string& path, int size, const std::function<Rgba(int y)>& colour) {
    const PixelColour rows = [&](int, int y) { return colour(y); };
    writePng(path, size, size, rows, true);
}

void paintBackground() {
    clearScreen(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f);
}

}  // namespace

// One VideoLayer for the program, loaded from a scratch data folder, and the live video texture
// holding one frame of a small generated video: the top half grey, the bottom half black.
class VideoLayerDrawing : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        useScreenTextures();

        folder = std::make_unique<ScratchWorkDir>();
        // Set 1: red over blue, then green; a damaged third image ends the set. Set 2: white.
        // Set 3 is missing, so set 4 after the gap is never reached.
        writePicture("data/imageset1/image1.png", 64, [](int y) { return y < 32 ? kRed : kBlue; });
        writePicture("data/imageset1/image2.png", 64, [](int) { return kGreen; });
        writeGarbage("data/imageset1/image3.png");
        writePicture("data/imageset1/image4.png", 64, [](int) { return kWhite; });
        writePicture("data/imageset2/image1.png", 64, [](int) { return kWhite; });
        writePicture("data/imageset4/image1.png", 64, [](int) { return kWhite; });

        layer = new VideoLayer();
        loaderJobsReady = true;
        waitForLoaderJobs();

        const std::string avi = mediaTempPath("videolayer.avi");
        ASSERT_TRUE(writeNumberedAvi(avi, 320, 240, kVideoFrame + 2, 25));
        platform::useFixedStep(40);
        video = new VideoCapture();
        video->configuration =
            "inputDevice=AVI_FILE,fileName=" + avi + ",renderSec,pixelFormat=PIXELFORMAT_RGB32";
        ASSERT_TRUE(video->start());
        for (int k = 0; k <= kVideoFrame; ++k) {
            video->update();
            platform::advanceFrame();
        }
        video->stop();  // the texture keeps the last frame
        platform::useFixedStep(0);
    }

    static void TearDownTestSuite() {
        testWindow();
        delete layer;
        layer = nullptr;
        delete video;
        video = nullptr;
        finishLoaderJobs();
        folder.reset();
    }

    void SetUp() override { testWindow(); }

    // A block as a layer gives it: described, then evaluated twice.
    static ParamBlock describedBlock(const std::function<void(ParamBlock&)>& change) {
        ParamBlock block;
        layer->describe(block);
        if (change) change(block);
        block.evaluate(1000);
        block.evaluate(1020);
        return block;
    }

    static inline VideoLayer* layer = nullptr;
    static inline VideoCapture* video = nullptr;
    static inline std::unique_ptr<ScratchWorkDir> folder;  // the working directory
};

TEST_F(VideoLayerDrawing, LoadsSetsUntilTheFirstGap) {
    ASSERT_TRUE(layer->loaded);
    EXPECT_EQ(layer->pictures.setCount, 2);
    EXPECT_EQ(layer->pictures.imageCounts, (std::vector<int>{2, 1}));
    for (const auto& set : layer->pictures.images) {
        for (const auto& image : set) {
            ASSERT_NE(image, nullptr);
            EXPECT_FALSE(image->repeat);
            EXPECT_EQ(image->format, GLenum(GL_RGBA));
        }
    }
}

TEST_F(VideoLayerDrawing, DescribesItsSlotsAndDrawsOverThePictureBelow) {
    const ParamBlock block = describedBlock(nullptr);
    EXPECT_EQ(block.effectId, 8);
    EXPECT_EQ(block.effectName, "VideoLayer");
    const char* names[10] = {"setnum", "imgnum", "moveX",  "moveY", "scaleX",
                             "scaleY", "blend",  "tuplaa", "randm", "rot z"};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(block.slots[10 + i].name, names[i]) << i;
    EXPECT_EQ(block.slots[2].pool1, 1);
    EXPECT_EQ(block.slots[3].pool1, 1);
    for (int s = 10; s < 20; ++s) EXPECT_EQ(block.slots[s].ctr, -1) << s;
}

TEST_F(VideoLayerDrawing, WhatTheWindowShows) {
    const Rgba video = grey(frameLevel(kVideoFrame));
    struct Probe {
        int x, y;  // y from the bottom
        Rgba colour;
    };
    struct Case {
        const char* name;
        std::function<void(ParamBlock&)> change;
        std::vector<Probe> probes;
        bool withoutVideo = false;
    };
    const std::vector<Case> cases = {
        {"defaults",
         nullptr,
         {{5, 595, video},
          {400, 450, video},
          {795, 310, video},
          {5, 5, kBlack},
          {400, 150, kBlack},
          {795, 290, kBlack}}},
        {"blend_half",
         [](ParamBlock& b) { b.slots[16].slider1 = 0.5; },
         {{5, 595, half(video, kBackground)},
          {400, 450, half(video, kBackground)},
          {400, 150, half(kBlack, kBackground)},
          {795, 5, half(kBlack, kBackground)}}},
        // Two half-height copies: the first over the middle half of the window, the second over
        // the lower half; the top quarter keeps the picture below.
        {"tuplaa",
         [](ParamBlock& b) { b.slots[17].pool1 = 1; },
         {{400, 590, kBackground},
          {5, 460, kBackground},
          {400, 440, video},
          {795, 310, video},
          {400, 290, video},
          {5, 160, video},
          {400, 140, kBlack},
          {795, 5, kBlack}}},
        {"rot_180",
         [](ParamBlock& b) { b.slots[19].slider1 = 180; },
         {{400, 590, kBlack}, {400, 310, kBlack}, {400, 290, video}, {5, 5, video}}},
        // Half a width right: the picture starts 200 pixels in.
        {"move_right",
         [](ParamBlock& b) { b.slots[12].slider1 = 0.5; },
         {{100, 450, kBackground},
          {190, 150, kBackground},
          {210, 450, video},
          {795, 450, video},
          {795, 150, kBlack}}},
        // A quarter height up: the black half rises above the window's middle.
        {"move_up",
         [](ParamBlock& b) { b.slots[13].slider1 = 0.25; },
         {{400, 590, video},
          {400, 390, video},
          {400, 360, kBlack},
          {400, 80, kBlack},
          {400, 70, kBackground},
          {400, 5, kBackground}}},
        {"scale_half",
         [](ParamBlock& b) {
             b.slots[14].slider1 = 0.5;
             b.slots[15].slider1 = 0.5;
         },
         {{100, 300, kBackground},
          {700, 300, kBackground},
          {400, 500, kBackground},
          {400, 100, kBackground},
          {210, 440, video},
          {590, 310, video},
          {400, 200, kBlack}}},
        // Image set 1 at 1024 x 1024 units: pixels 88 .. 600 across, 44 .. 556 up, upright.
        {"imageset1",
         [](ParamBlock& b) { b.slots[10].choice = 1; },
         {{344, 450, kRed},
          {100, 540, kRed},
          {590, 310, kRed},
          {344, 150, kBlue},
          {100, 60, kBlue},
          {50, 300, kBackground},
          {700, 300, kBackground},
          {344, 580, kBackground},
          {344, 20, kBackground}}},
        // The trigger count adds to the choice: 2 - 1 is set 1; image 1 is the green one.
        {"imageset1_image2",
         [](ParamBlock& b) {
             b.slots[10].choice = 2;
             b.slots[10].count = -1;
             b.slots[11].choice = 1;
         },
         {{344, 300, kGreen}, {50, 300, kBackground}}},
        {"imageset2",
         [](ParamBlock& b) { b.slots[10].choice = 2; },
         {{344, 300, kWhite}, {700, 300, kBackground}}},
        {"imageset_fade",
         [](ParamBlock& b) {
             b.slots[10].choice = 2;
             b.slots[16].slider1 = 0.5;
         },
         {{344, 300, half(kWhite, kBackground)}, {700, 300, kBackground}}},
        {"setnum_negative",
         [](ParamBlock& b) { b.slots[10].choice = -1; },
         {{400, 300, kBackground}, {5, 5, kBackground}}},
        // Slot 3 off: the standard clear removes the picture below, and nothing is drawn.
        {"setnum_negative_cleared",
         [](ParamBlock& b) {
             b.slots[10].choice = -1;
             b.slots[3].pool1 = 0;
         },
         {{400, 300, kBlack}, {5, 595, kBlack}}},
        {"no_video_capture", nullptr, {{400, 450, kBackground}, {400, 150, kBackground}}, true},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParamBlock block = describedBlock(c.change);
        paintBackground();
        VideoCapture* current = theVideoCapture;
        if (c.withoutVideo) theVideoCapture = nullptr;
        layer->render(block);
        theVideoCapture = current;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        snapshot("videolayer_" + std::string(c.name));
        for (const Probe& p : c.probes) {
            const Rgba got = readPixel(p.x, p.y);
            EXPECT_TRUE(near(got, p.colour, 12))
                << "at (" << p.x << ", " << p.y << "): " << describe(got) << ", want "
                << describe(p.colour);
        }
    }
}

TEST_F(VideoLayerDrawing, BlendIntegralIsHeldWhenDrawing) {
    // Switched on with slider1 0: the integral drives the alpha, and a long integral is brought
    // back to where the alpha is exactly 1.
    ParamBlock block = describedBlock([](ParamBlock& b) {
        b.slots[16].pool1 = 1;
        b.slots[16].slider1 = 0;
    });
    block.slots[16].double2 = 5000;
    paintBackground();
    layer->render(block);
    EXPECT_DOUBLE_EQ(block.slots[16].double2, 1000);
    EXPECT_TRUE(near(readPixel(400, 450), grey(frameLevel(kVideoFrame)), 12));

    // Half way: half the picture over the background.
    block.slots[16].double2 = 500;
    paintBackground();
    layer->render(block);
    EXPECT_DOUBLE_EQ(block.slots[16].double2, 500);
    EXPECT_TRUE(near(readPixel(400, 450), half(grey(frameLevel(kVideoFrame)), kBackground), 12));
}

TEST_F(VideoLayerDrawing, ShakeMovesOnlyAMovedPicture) {
    // Shaking with no moves leaves the video where it is; with a move, frames land in different
    // places.
    ParamBlock still = describedBlock([](ParamBlock& b) { b.slots[18].pool1 = 1; });
    std::srand(7);
    for (int frame = 0; frame < 3; ++frame) {
        paintBackground();
        layer->render(still);
        EXPECT_TRUE(near(readPixel(5, 595), grey(frameLevel(kVideoFrame)), 12)) << frame;
        EXPECT_TRUE(near(readPixel(795, 5), kBlack, 12)) << frame;
    }

    ParamBlock moved = describedBlock([](ParamBlock& b) {
        b.slots[18].pool1 = 1;
        b.slots[12].slider1 = 0.5;
    });
    std::srand(7);
    std::set<int> edges;
    for (int frame = 0; frame < 6; ++frame) {
        paintBackground();
        layer->render(moved);
        // Along the middle of the top half: where the picture's left edge lies (at most 200
        // pixels in, for a shake factor just below 1).
        int edge = 0;
        while (edge < kW && near(readPixel(edge, 450), kBackground, 12)) ++edge;
        EXPECT_LE(edge, 201) << frame;
        edges.insert(edge);
    }
    EXPECT_GE(edges.size(), 3u);
}
