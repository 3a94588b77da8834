// The video source and VideoCapture's frame hand-over, without GL: configuration keys, frames
// in order at the file's rate on the fixed-step clock, scaling, looping, pause, seek, stop,
// and files that cannot be played.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "input/VideoCapture.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "tests/media/MediaFixtures.h"

namespace {

constexpr int kFrames = 8;  // 25 frames a second: 320 ms

std::string configFor(const std::string& path) {
    return "inputDevice=AVI_FILE,fileName=" + path + ",renderSec,pixelFormat=PIXELFORMAT_RGB32";
}

const std::string& numberedAvi(int width, int height) {
    static std::string small, large;
    std::string& path = width > 512 ? large : small;
    if (path.empty()) {
        path = mediaTempPath("numbered" + std::to_string(width) + ".avi");
        EXPECT_TRUE(writeNumberedAvi(path, width, height, kFrames, 25));
    }
    return path;
}

// Grey level of the pixel at column x, row y counted from the bottom of the picture.
int levelAt(const uint8_t* pixels, int width, int x, int y) {
    const uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
    return (p[0] + p[1] + p[2]) / 3;
}

// The frame number in the waiting frame; -2 for a picture that is upside down or damaged.
int waitingFrameNumber(const VideoCapture& video) {
    const int w = video.frameWidth;
    const int h = video.frameHeight;
    const int top = levelAt(video.pendingFrame, w, w / 2, h - 2);
    const int bottom = levelAt(video.pendingFrame, w, w / 2, 1);
    if (bottom > 8) return -2;
    return frameFromLevel(top);
}

// Runs the frame loop's side of the hand-over for `frames` engine frames on the fixed-step
// clock: the frame number taken in each (-1 for none).
std::vector<int> takeFrames(VideoCapture& video, int frames) {
    std::vector<int> taken;
    for (int i = 0; i < frames; ++i) {
        if (video.waitForFrame()) {
            taken.push_back(waitingFrameNumber(video));
            video.finishFrame();
        } else {
            taken.push_back(-1);
        }
        platform::advanceFrame();
    }
    return taken;
}

class VideoOnFixedClock : public testing::Test {
  protected:
    void SetUp() override { platform::useFixedStep(40); }
    void TearDown() override { platform::useFixedStep(0); }
};

}  // namespace

TEST(VideoConfig, ReadsTheKeysOfTheConfigurationString) {
    const VideoConfig show = VideoConfig::parse(VideoCapture::kShowConfiguration);
    EXPECT_EQ(show.inputDevice, "AVI_FILE");
    EXPECT_EQ(show.fileName, "data/video/video1.avi");
    EXPECT_TRUE(show.renderSec);
    EXPECT_EQ(show.pixelFormat, "PIXELFORMAT_RGB32");
    EXPECT_TRUE(show.supported());

    struct Case {
        const char* text;
        bool supported;
    };
    for (const Case& c :
         {Case{"inputDevice=AVI_FILE,fileName=a.avi", true}, Case{"fileName=a.avi", false},
          Case{"inputDevice=WDM_VIDEO_CAPTURE_FILTER,fileName=a.avi", false},
          Case{"inputDevice=AVI_FILE,fileName=a.avi,pixelFormat=PIXELFORMAT_RGB24", false},
          Case{"inputDevice=AVI_FILE", false}, Case{"", false}}) {
        EXPECT_EQ(VideoConfig::parse(c.text).supported(), c.supported) << c.text;
    }
}

TEST_F(VideoOnFixedClock, FramesArriveInOrderAtTheFileRateAndLoop) {
    struct Case {
        uint32_t stepMs;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        // One engine frame per video frame; after the last frame the video starts over.
        {40, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3}},
        // Twice the engine frame rate: a new video frame every other engine frame.
        {20, {0, -1, 1, -1, 2, -1, 3, -1, 4, -1, 5, -1}},
        // Half the rate: the video keeps up with show time, each engine frame taking the video
        // frame due at its tick and skipping the one between.
        {80, {0, 2, 4, 6, 0, 2, 4, 6, 0, 2, 4, 6}},
        // Frames 100 ms apart (t = 0, 100, ..., 700; the 320 ms video loops): frame t div 40.
        {100, {0, 2, 5, 7, 2, 4, 7, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepMs);
        platform::useFixedStep(c.stepMs);
        VideoCapture video;
        video.configuration = configFor(numberedAvi(320, 240));
        ASSERT_TRUE(video.start());
        EXPECT_EQ(video.frameWidth, 320);
        EXPECT_EQ(video.frameHeight, 240);
        EXPECT_DOUBLE_EQ(video.frameRate, 25.0);
        EXPECT_EQ(takeFrames(video, int(c.expected.size())), c.expected);
    }
}

TEST_F(VideoOnFixedClock, ALargeSourceIsScaledToFitKeepingItsShape) {
    VideoCapture video;
    video.configuration = configFor(numberedAvi(640, 480));
    ASSERT_TRUE(video.start());
    EXPECT_EQ(video.frameWidth, 512);
    EXPECT_EQ(video.frameHeight, 384);
    EXPECT_EQ(takeFrames(video, 3), (std::vector<int>{0, 1, 2}));
}

TEST_F(VideoOnFixedClock, PauseHoldsTheVideoAndResumeCarriesOn) {
    VideoCapture video;
    video.configuration = configFor(numberedAvi(320, 240));
    ASSERT_TRUE(video.start());
    EXPECT_EQ(takeFrames(video, 1), std::vector<int>{0});
    video.pause();
    for (int i = 0; i < 5; ++i) platform::advanceFrame();  // the show skips update while paused
    video.resume();
    EXPECT_EQ(takeFrames(video, 3), (std::vector<int>{1, 2, 3}));
}

TEST_F(VideoOnFixedClock, SeekShowsTheFrameOfThatTime) {
    struct Case {
        int64_t ms;
        bool beforeStart;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{120, true, {3, 4, 5}}, Case{400, true, {2, 3, 4}},
                          Case{280, true, {7, 0, 1}}, Case{200, false, {5, 6, 7}}}) {
        SCOPED_TRACE(c.ms);
        VideoCapture video;
        video.configuration = configFor(numberedAvi(320, 240));
        if (c.beforeStart) video.seek(c.ms);
        ASSERT_TRUE(video.start());
        if (!c.beforeStart) {
            takeFrames(video, 2);
            video.seek(c.ms);
        }
        EXPECT_EQ(takeFrames(video, 3), c.expected);
    }
}

TEST(VideoCapture, StopReleasesAWaitingFrameProcedure) {
    VideoCapture video;
    video.configuration = configFor(numberedAvi(320, 240));
    ASSERT_TRUE(video.start());
    // The first frame is handed over at once; its procedure now waits for the main thread.
    ASSERT_TRUE(video.frameReady->wait(5000));
    std::atomic<bool> stopped{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !stopped; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!stopped) {
            std::fprintf(stderr, "stop() did not return\n");
            std::abort();
        }
    });
    video.stop();
    stopped = true;
    watchdog.join();
    EXPECT_EQ(video.graph, nullptr);
    // Nothing is left to upload from the released buffer.
    EXPECT_FALSE(video.waitForFrame());
    video.update();
}

TEST(VideoCapture, AFileThatCannotBePlayedDoesNotStart) {
    const std::string good = numberedAvi(320, 240);
    const std::vector<uint8_t> bytes = readBytes(good);
    ASSERT_GT(bytes.size(), 4096u);
    const std::string headerOnly = mediaTempPath("header-only.avi");
    ASSERT_TRUE(writeBytes(headerOnly, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 300)));
    const std::string text = mediaTempPath("text.avi");
    ASSERT_TRUE(writeText(text, "RIFF this is no video at all"));
    const std::string empty = mediaTempPath("empty.avi");
    ASSERT_TRUE(writeText(empty, ""));

    for (const std::string& path : {mediaTempPath("missing.avi"), headerOnly, text, empty}) {
        SCOPED_TRACE(path);
        VideoCapture video;
        video.configuration = configFor(path);
        EXPECT_FALSE(video.start());
        EXPECT_EQ(video.graph, nullptr);
        EXPECT_FALSE(video.waitForFrame());
        video.update();
        video.stop();
    }
}

TEST_F(VideoOnFixedClock, AVideoCutOffInTheMiddlePlaysWhatItHasAndLoops) {
    const std::vector<uint8_t> bytes = readBytes(numberedAvi(320, 240));
    const std::string cut = mediaTempPath("cut.avi");
    ASSERT_TRUE(writeBytes(
        cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() * 3 / 4))));
    VideoCapture video;
    video.configuration = configFor(cut);
    ASSERT_TRUE(video.start());
    const std::vector<int> taken = takeFrames(video, 16);
    // Frames come in order from 0 and start over after the last whole one.
    int expected = 0;
    int wraps = 0;
    for (int k : taken) {
        if (k == -1) continue;
        if (k == 0 && expected != 0) {
            ++wraps;
            expected = 0;
        }
        EXPECT_EQ(k, expected);
        ++expected;
    }
    EXPECT_GE(wraps, 1);
}

TEST_F(VideoOnFixedClock, VerboseRunsPrintNothingPerFrame) {
    // The show's video is Motion-JPEG, which decodes to a full-range YUV format: the scaler is
    // told the range rather than warning about the format at every frame.
    platform::setVerbose(true);
    testing::internal::CaptureStderr();
    {
        VideoCapture video;
        video.configuration = configFor(numberedAvi(320, 240));
        ASSERT_TRUE(video.start());
        EXPECT_EQ(takeFrames(video, 4), (std::vector<int>{0, 1, 2, 3}));
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    platform::setVerbose(false);
    EXPECT_EQ(printed.find("pixel format"), std::string::npos) << printed;
}
