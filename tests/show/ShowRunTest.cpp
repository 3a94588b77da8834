// Runs of the `tork` program on its runtime folder at a fixed step: every row of the show's
// timeline draws a picture that is not blank and unlike the row before it; a recording holds
// its frames and the music; three minutes of show time pass without a GL error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/show/ShowTestSupport.h"

namespace {

constexpr int kStepMs = 40;

// A row of the timeline (its show-time span) and the times the test starts the show at.
struct Row {
    const char* name;
    int from, to;
    std::vector<int> starts;
};

const std::vector<Row> kRows = {
    {"opening hit (set 0, 0)", 0, 1100, {40}},
    {"home (set 0, 1)", 1100, 12000, {2000, 8000}},
    {"box tunnel (set 3, 8)", 12000, 20500, {12500, 17000}},
    {"build (set 0, 2)", 20500, 25500, {21000, 24000}},
    {"drop (set 5, -2..2)", 25500, 39500, {25550, 27000, 31000, 36000, 38600}},
    {"break, first stab (set 0, 1)", 39500, 39800, {39520}},
    {"break, second stab (set 7, 1)", 39800, 40250, {39820}},
    {"break (set 4, 3)", 40250, 42500, {40400, 41600}},
    {"last stab (set 5, 2)", 42500, 43000, {42520}},
    {"second drop (set 3, 3)", 43000, 48000, {43500, 46000}},
    {"home again (set 0, 1)", 48000, 58000, {49000, 55000}},
    {"loop (sets 3 and 0)", 58000, 65000, {58100, 61100, 64400}},
    {"countdown (set 2, 0..4)", 65001, 70000, {65100, 67100, 69100}},
    {"loop from 70 s (sets 3 and 0)", 70000, 75000, {70100, 72700, 74300}},
};

// Starts the show at `start` and keeps the picture of its last frame, at most eight frames on
// and still inside the row.
Picture pictureOfRow(const std::string& dir, const Row& row, int start) {
    const int frames = std::clamp((row.to - 1 - start) / kStepMs + 1, 1, 8);
    const std::string png = dir + "/t" + std::to_string(start) + ".png";
    const std::string args = "--start-at " + std::to_string(start) + " --frames " +
                             std::to_string(frames) + " --fixed-step " + std::to_string(kStepMs) +
                             " --screenshot '" + png + "'";
    EXPECT_EQ(runShow(args), 0) << row.name << " at " << start << " ms";
    return readPng(png);
}

TEST(ShowRun, EveryTimelineRowDrawsAPictureUnlikeTheRowBefore) {
    const std::string dir = scratchFolder("rows");
    Picture previous;
    const char* previousName = "";
    for (const Row& row : kRows) {
        std::vector<Picture> pictures;
        for (int start : row.starts) {
            ASSERT_TRUE(start >= row.from && start < row.to);
            Picture picture = pictureOfRow(dir, row, start);
            ASSERT_FALSE(picture.empty()) << row.name << " at " << start << " ms: no picture";
            EXPECT_EQ(picture.width, 800);
            EXPECT_EQ(picture.height, 600);
            // Not blank: a fair share of the picture stands out from its mean colour.
            EXPECT_GT(shareAwayFromMean(picture), 0.01) << row.name << " at " << start << " ms";
            pictures.push_back(std::move(picture));
        }
        if (!previous.empty()) {
            EXPECT_GT(meanDifference(previous, pictures.front()), 20.0)
                << row.name << " looks like " << previousName;
        }
        previous = std::move(pictures.back());
        previousName = row.name;
    }
}

TEST(ShowRun, RecordingHoldsItsFramesAndTheMusic) {
    const std::string dir = scratchFolder("record");
    const std::string mp4 = dir + "/second.mp4";
    // One second from the second drop: 25 frames of 40 ms.
    ASSERT_EQ(runShow("--record '" + mp4 + "' --start-at 43000 --duration 1"), 0);
    const MediaCounts counts = probeMedia(mp4);
    ASSERT_TRUE(counts.opened);
    EXPECT_EQ(counts.videoPackets, 25);
    EXPECT_EQ(counts.width, 800);
    EXPECT_EQ(counts.height, 600);
    ASSERT_TRUE(counts.hasAudio);
    EXPECT_NEAR(counts.audioSeconds, 1.0, 0.1);
}

TEST(ShowRun, ThreeMinutesOfShowTimeWithoutAGlError) {
    // 1800 frames of 100 ms: every layer set of the timeline and three turns of the last row's
    // sets, with a GL error check after every layer (an error ends the run with status 1).
    EXPECT_EQ(runShow("--fixed-step 100 --frames 1800 --check-gl"), 0);
}

}  // namespace
