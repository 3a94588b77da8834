// The audio-file stand-in: decoding to mono 44100 Hz whatever the file's rate and channels, and
// the show-time pacing of whole blocks into the analyser.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "input/AudioAnalyzer.h"
#include "input/AudioFileFeed.h"
#include "input/AudioFileReader.h"
#include "tests/inputs/InputsTestSupport.h"

namespace {
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("tork-inputs-" + name)).string();
}
}  // namespace

TEST(AudioFileReader, MixesToMonoAndResamplesTo44100) {
    // One second of stereo at 22050 Hz: left 0.5, right 0.1 (a constant, so the mix is exact
    // away from the resampler's edges).
    const std::string path = tempPath("stereo.wav");
    ASSERT_TRUE(writeWav(path, 1.0, 22050, 2, [](int, int c) { return c == 0 ? 0.5 : 0.1; }));
    AudioFileReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(path, error)) << error;
    std::vector<float> all;
    std::vector<float> piece(777);
    for (int n; (n = reader.read(piece.data(), 777)) > 0;) {
        all.insert(all.end(), piece.begin(), piece.begin() + n);
    }
    EXPECT_NEAR(static_cast<double>(all.size()), 44100.0, 64.0);
    ASSERT_GT(all.size(), 30000u);
    EXPECT_NEAR(all[20000], 0.3, 0.01);  // the mean of both channels
    std::filesystem::remove(path);

    AudioFileReader missing;
    EXPECT_FALSE(missing.open(path, error));
    EXPECT_FALSE(error.empty());
}

TEST(AudioFileFeed, FeedsWholeBlocksByShowTime) {
    const std::string path = tempPath("feed.wav");
    ASSERT_TRUE(writeWav(path, 0.5, [](int i) { return std::sin(i * 0.05) * 0.3; }));
    AudioAnalyzer analyzer;
    analyzer.start();
    AudioFileFeed feed;
    std::string error;
    ASSERT_TRUE(feed.open(path, error)) << error;
    feed.feedUntil(40, analyzer);  // 1764 samples due: one whole block
    EXPECT_EQ(analyzer.blocksSeen, 1);
    EXPECT_EQ(feed.samplesFed(), 1024);
    feed.feedUntil(80, analyzer);  // 3528 due: three blocks in all
    EXPECT_EQ(analyzer.blocksSeen, 3);
    EXPECT_GT(analyzer.total, 0);
    for (int t = 120; t <= 1000; t += 40) feed.feedUntil(t, analyzer);
    // The 22050 samples as 21 whole blocks and a short last one.
    EXPECT_TRUE(feed.finished());
    EXPECT_EQ(feed.samplesFed(), 22050);
    EXPECT_EQ(analyzer.blocksSeen, 22);

    // A feed that starts late analyses only the last 16 blocks before the show time.
    AudioAnalyzer late;
    late.start();
    ASSERT_TRUE(feed.open(path, error)) << error;
    feed.feedUntil(400, late);  // 17640 due: one block skipped, 16 fed
    EXPECT_EQ(late.blocksSeen, 16);
    EXPECT_EQ(feed.samplesFed(), 17 * 1024);
    std::filesystem::remove(path);
}
