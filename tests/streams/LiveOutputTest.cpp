// The picture sent on: `--stream` to a receiver on loopback gives the window's picture and the
// music; a live `--record` in the performance mode lasts as long as the run, shows the scripted
// keys' changes at their times, still plays when the run is killed, and a full disk stops the
// recording with one line while the show goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "app/VideoRecorder.h"
#include "input/MusicPlayer.h"
#include "tests/streams/StreamsTestSupport.h"

namespace {

// The correlation of `got` with the reference music's left channel from sample `from` on, at the
// best of the lags 0..maxLag (the encoder's start-up delay), over `count` samples.
double bestCorrelation(const std::vector<float>& got, const std::vector<int16_t>& music,
                       size_t from, size_t count, size_t maxLag) {
    double best = -1;
    for (size_t lag = 0; lag <= maxLag; lag += 1) {
        double sxy = 0, sxx = 0, syy = 0;
        for (size_t i = 0; i < count; ++i) {
            if (from + i + lag >= got.size() || (from + i) * 2 >= music.size()) break;
            const double x = got[from + i + lag];
            const double y = music[(from + i) * 2] / 32768.0;
            sxy += x * y;
            sxx += x * x;
            syy += y * y;
        }
        if (sxx > 0 && syy > 0) best = std::max(best, sxy / std::sqrt(sxx * syy));
    }
    return best;
}

}  // namespace

TEST(LiveOutputTargets, ContainerByTarget) {
    struct Case {
        const char* target;
        const char* format;  // null: refused
    };
    const Case cases[] = {
        {"udp://127.0.0.1:5000", "mpegts"},
        {"srt://127.0.0.1:9000", "mpegts"},
        {"rtmp://server/live/key", "flv"},
        {"RTMPS://server/live/key", "flv"},
        {"set.mp4", "mp4"},
        {"/tmp/set.MKV", "matroska"},
        {"set", "mp4"},
        {"http://server/x", nullptr},
        {"rtsp://server/x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const char* format = VideoRecorder::liveFormatFor(c.target);
        if (c.format == nullptr) {
            EXPECT_EQ(format, nullptr);
        } else {
            ASSERT_NE(format, nullptr);
            EXPECT_STREQ(format, c.format);
        }
    }
}

TEST(LiveOutput, TheStreamCarriesTheWindowsPictureAndTheMusic) {
    const std::string dir = scratchFolder("stream");
    const int port = freeUdpPort();
    ASSERT_GT(port, 0);
    const std::string url = "udp://127.0.0.1:" + std::to_string(port);
    // The receiver listens before the engine starts sending.
    std::atomic<bool> done{false};
    auto received =
        std::async(std::launch::async, [&] { return readMedia(url, 120000, 60000, &done); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int status = runTork(
        "--fixed-step 40 --frames 60 --stream " + url + " --screenshot '" + dir + "/last.png'",
        dir + "/stderr.txt");
    done = true;
    const DecodedMedia media = received.get();
    ASSERT_EQ(status, 0) << fileText(dir + "/stderr.txt");
    ASSERT_TRUE(media.error.empty()) << media.error;
    // Every frame, at 40 ms apart, the picture of the window.
    std::string times;
    for (const auto& p : media.pictures) times += std::to_string(p.ms) + " ";
    ASSERT_GE(media.pictures.size(), 55u) << times << fileText(dir + "/stderr.txt");
    EXPECT_EQ(media.width, 200);
    EXPECT_EQ(media.height, 150);
    const auto& last = media.pictures.back();
    EXPECT_NEAR(double(last.ms - media.pictures[media.pictures.size() - 2].ms), 40.0, 1.0);
    const DecodedMedia shot = readMedia(dir + "/last.png");
    ASSERT_EQ(shot.pictures.size(), 1u);
    EXPECT_LT(meanDifference(last, shot.pictures[0]), 6.0);
    // The sound is the show's music from its start.
    std::vector<int16_t> music;
    ASSERT_TRUE(
        MusicDecoder::decodeAll(std::string(TORK_RUNTIME_DIR) + "/data/duvedodaro.mp3", 0, music));
    ASSERT_GT(media.left.size(), size_t(44100 * 2));
    EXPECT_GT(bestCorrelation(media.left, music, 11025, 44100, 4096), 0.9);
}

TEST(LiveOutput, ALiveRecordingLastsAsLongAsTheRunWithTheKeysAtTheirTimes) {
    const std::string dir = scratchFolder("live-record");
    // From 1000 ms the show's opening layer set is loaded into the left side.
    {
        std::ofstream keys(dir + "/keys.txt");
        keys << "1000 ctrl+shift+0\n1040 shift+0\n1080 F2\n";
    }
    const std::string perform = "--perform --fixed-step 40 ";
    const std::string keys = "--keys '" + dir + "/keys.txt' ";
    ASSERT_EQ(runTork(perform + keys + "--frames 100 --record '" + dir + "/set.mp4'",
                      dir + "/stderr.txt"),
              0)
        << fileText(dir + "/stderr.txt");
    const DecodedMedia media = readMedia(dir + "/set.mp4");
    ASSERT_TRUE(media.error.empty()) << media.error;
    // 100 frames of 40 ms: four seconds, a picture every 40 ms, and the music all along.
    ASSERT_EQ(media.pictures.size(), 100u);
    EXPECT_NEAR(double(media.pictures.back().ms - media.pictures.front().ms), 99 * 40.0, 41.0);
    EXPECT_GT(media.left.size(), size_t(44100 * 3.8));
    // The same runs stopped at frame 60 (2400 ms), with and without the keys: the recording's
    // picture there is the one with the keys' change.
    ASSERT_EQ(runTork(perform + keys + "--frames 60 --screenshot '" + dir + "/keys.png'",
                      dir + "/stderr-keys.txt"),
              0);
    ASSERT_EQ(runTork(perform + "--frames 60 --screenshot '" + dir + "/none.png'",
                      dir + "/stderr-none.txt"),
              0);
    const DecodedMedia withKeys = readMedia(dir + "/keys.png");
    const DecodedMedia withoutKeys = readMedia(dir + "/none.png");
    ASSERT_EQ(withKeys.pictures.size(), 1u);
    ASSERT_EQ(withoutKeys.pictures.size(), 1u);
    const double keysApart = meanDifference(withKeys.pictures[0], withoutKeys.pictures[0]);
    ASSERT_GT(keysApart, 4.0) << "the keys change nothing to see";
    const double recorded = meanDifference(media.pictures[59], withKeys.pictures[0]);
    EXPECT_LT(recorded, 3.0);
    EXPECT_LT(recorded, keysApart / 2);
}

TEST(LiveOutput, AKilledRunsRecordingStillPlays) {
    const std::string dir = scratchFolder("killed");
    const std::string file = dir + "/set.mp4";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const std::string err = dir + "/stderr.txt";
        freopen(err.c_str(), "w", stderr);
        execl(TORK_EXECUTABLE, TORK_EXECUTABLE, "--data", TORK_RUNTIME_DIR, "--windowed",
              "--perform", "--fixed-step", "40", "--record", file.c_str(), nullptr);
        _exit(127);
    }
    // Killed once two seconds of the set are in the file.
    bool enough = false;
    for (int i = 0; i < 240 && !enough; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const DecodedMedia media = readMedia(file);
        enough = media.pictures.size() >= 50;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(enough) << fileText(dir + "/stderr.txt");
    const DecodedMedia media = readMedia(file);
    ASSERT_TRUE(media.error.empty()) << media.error;
    EXPECT_GE(media.pictures.size(), 50u);
    EXPECT_GT(media.left.size(), size_t(44100));
}

TEST(LiveOutput, AFullDiskStopsTheRecordingNotTheShow) {
    const std::string dir = scratchFolder("full");
    const std::string file = dir + "/set.mp4";
    // Files may grow to 300 KiB: the recording fills that in the first seconds. The limit's
    // signal is ignored, so a write past it fails as on a full disk.
    const std::string command =
        std::string(
            "trap '' XFSZ; ulimit -f 300; SDL_VIDEODRIVER=offscreen "
            "SDL_AUDIODRIVER=dummy exec '") +
        TORK_EXECUTABLE + "' --data '" + TORK_RUNTIME_DIR +
        "' --windowed --perform --fixed-step 40 --frames 150 --verbose --record '" + file +
        "' 2> '" + dir + "/stderr.txt'";
    std::filesystem::remove(file);
    const int raw = std::system(("bash -c \"" + command + "\"").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    const std::string said = fileText(dir + "/stderr.txt");
    EXPECT_EQ(linesWith(said, "stopped: "), 1) << said;
    EXPECT_EQ(linesWith(said, "recording to " + file + " stopped"), 1) << said;
    // The show ran to its last frame; the run ends with status 1, as something asked for failed.
    EXPECT_EQ(linesWith(said, "150 frames drawn"), 1) << said;
    EXPECT_EQ(WEXITSTATUS(raw), 1) << said;
    const DecodedMedia media = readMedia(file);
    EXPECT_GT(media.pictures.size(), 5u);
}
