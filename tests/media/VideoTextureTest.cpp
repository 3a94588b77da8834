// The live video texture on the offscreen GL context: each frame is uploaded, stretched over
// the whole 512 x 256 texture the right way up, and the texture stays black without a video.
#include <gtest/gtest.h>

#include "gfx/ScreenPasses.h"
#include "input/VideoCapture.h"
#include "platform/Clock.h"
#include "tests/media/MediaFixtures.h"
#include "tests/support/GlTestWindow.h"

namespace {

std::string configFor(const std::string& path) {
    return "inputDevice=AVI_FILE,fileName=" + path + ",renderSec,pixelFormat=PIXELFORMAT_RGB32";
}

// Draws the live video texture over the whole 800 x 600 window.
void showVideoTexture(VideoCapture& video) {
    glViewport(0, 0, 800, 600);
    glClearColor(0.5f, 0.0f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    drawTextureQuad(1.0f, 800, 600, 1.0f, 1.0f, video.texture.get());
}

int grey(const Rgba& p) {
    return (p.r + p.g + p.b) / 3;
}

class VideoTexture : public testing::Test {
  protected:
    void SetUp() override {
        testWindow();
        platform::useFixedStep(40);
    }
    void TearDown() override { platform::useFixedStep(0); }
};

}  // namespace

TEST_F(VideoTexture, EachFrameFillsTheTextureTheRightWayUp) {
    struct Case {
        int width, height;
    };
    for (const Case& c : {Case{320, 240}, Case{640, 480}}) {
        SCOPED_TRACE(c.width);
        const std::string path = mediaTempPath("gl" + std::to_string(c.width) + ".avi");
        ASSERT_TRUE(writeNumberedAvi(path, c.width, c.height, 4, 25));
        VideoCapture video;
        ASSERT_NE(video.texture, nullptr);
        video.configuration = configFor(path);
        ASSERT_TRUE(video.start());
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            testWindow();
            video.update();
            platform::advanceFrame();
            showVideoTexture(video);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            // The top half of the frame over the top half of the window, out to its right
            // edge: the frame is stretched over the whole texture, not left in a corner.
            for (int x : {10, 400, 790}) {
                EXPECT_NEAR(grey(readPixel(x, 590)), frameLevel(k), 8) << x;
                EXPECT_NEAR(grey(readPixel(x, 320)), frameLevel(k), 8) << x;
                EXPECT_LE(grey(readPixel(x, 280)), 8) << x;
                EXPECT_LE(grey(readPixel(x, 10)), 8) << x;
            }
        }
    }
}

TEST_F(VideoTexture, UploadLeavesTheBackBufferAlone) {
    // The show loop keeps the last frame in the back buffer and does not draw it back when
    // nothing touched it: a frame's upload must not draw there.
    const std::string path = mediaTempPath("glalone.avi");
    ASSERT_TRUE(writeNumberedAvi(path, 320, 240, 2, 25));
    VideoCapture video;
    video.configuration = configFor(path);
    ASSERT_TRUE(video.start());
    testWindow();
    glViewport(0, 0, 800, 600);
    glClearColor(0.0f, 0.25f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    video.update();
    EXPECT_FALSE(video.drewIntoBackBuffer);
    for (int x : {10, 300, 700}) {
        for (int y : {10, 200, 500}) {
            const Rgba p = readPixel(x, y);
            EXPECT_TRUE(p.r == 0 && p.g == 64 && p.b == 255) << x << "," << y << " " << describe(p);
        }
    }
    showVideoTexture(video);
    EXPECT_NEAR(grey(readPixel(400, 590)), frameLevel(0), 8);  // and the frame arrived
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(VideoTexture, StaysBlackWithoutAVideo) {
    VideoCapture video;
    video.configuration = configFor(mediaTempPath("missing.avi"));
    EXPECT_FALSE(video.start());
    video.update();
    showVideoTexture(video);
    for (int y : {10, 300, 590}) {
        const Rgba p = readPixel(400, y);
        EXPECT_EQ(p.r + p.g + p.b, 0) << y;
    }
}
