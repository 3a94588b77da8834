// MusicPlayer and ModulePlayer on the dummy sound device: decoding, playback to the end, the
// error reports, the module's byte positions, syncs and fade.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/window/RenderWindow.h"
#include "input/ModulePlayer.h"
#include "input/MusicPlayer.h"
#include "platform/Clock.h"
#include "tests/media/MediaFixtures.h"

namespace {

// Waits (in real time, bounded) until `done` holds.
template <typename F>
bool waitFor(F done, int maxMs = 15000) {
    for (int waited = 0; waited < maxMs; waited += 5) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

int zeroCrossings(const std::vector<int16_t>& pcm, size_t from, size_t frames) {
    int count = 0;
    for (size_t i = from + 1; i < from + frames && i < pcm.size() / 2; ++i) {
        if ((pcm[2 * (i - 1)] < 0) != (pcm[2 * i] < 0)) ++count;
    }
    return count;
}

const std::string& sineMp3() {
    static const std::string path = [] {
        const std::string p = mediaTempPath("sine.mp3");
        EXPECT_TRUE(writeSineMp3(p, 1.0, 440.0));
        return p;
    }();
    return path;
}

const std::string& syncModule() {
    static const std::string path = [] {
        const std::string p = mediaTempPath("sync.mod");
        EXPECT_TRUE(writeBytes(p, buildSyncModule()));
        return p;
    }();
    return path;
}

}  // namespace

// ---- Music -------------------------------------------------------------------------------

TEST(MusicDecoder, DecodesTheWholeFileAndFromAGivenTime) {
    std::vector<int16_t> all;
    ASSERT_TRUE(MusicDecoder::decodeAll(sineMp3(), 0, all));
    const size_t frames = all.size() / 2;
    // The encoder's delay and padding are removed: the second that went in comes out.
    EXPECT_NEAR(double(frames), 44100.0, 1152.0);
    // 440 Hz: 880 zero crossings a second.
    EXPECT_NEAR(zeroCrossings(all, 2000, 22050), 440, 6);
    EXPECT_EQ(all[2 * 5000], all[2 * 5000 + 1]);  // both channels carry the sine

    std::vector<int16_t> tail;
    ASSERT_TRUE(MusicDecoder::decodeAll(sineMp3(), 500, tail));
    EXPECT_NEAR(double(tail.size() / 2), double(frames) - 22050.0, 2.0);
    // The same samples as the whole decode from 500 ms on.
    int worst = 0;
    for (size_t i = 1000; i < 20000; ++i) {
        worst = std::max(worst, std::abs(int(tail[i]) - int(all[2 * 22050 + i])));
    }
    EXPECT_LE(worst, 64);
}

TEST(MusicDecoder, ADamagedStretchIsSkippedAndTheMusicPlaysOn) {
    // 4 KB of garbage in the middle of a 6-second file: the decoder resynchronises after it
    // instead of ending the music there. About 4 KB of frames (a quarter second at this bit
    // rate, at most) are lost; everything after them still plays.
    const std::string clean = mediaTempPath("long.mp3");
    ASSERT_TRUE(writeSineMp3(clean, 6.0, 440.0));
    std::vector<uint8_t> bytes = readBytes(clean);
    ASSERT_GT(bytes.size(), 20000u);
    const size_t at = bytes.size() / 2;
    for (size_t i = 0; i < 4096; ++i) bytes[at + i] = static_cast<uint8_t>((i * 131 + 17) ^ (i >> 3));
    const std::string damaged = mediaTempPath("damaged.mp3");
    ASSERT_TRUE(writeBytes(damaged, bytes));

    std::vector<int16_t> whole, rest;
    ASSERT_TRUE(MusicDecoder::decodeAll(clean, 0, whole));
    ASSERT_TRUE(MusicDecoder::decodeAll(damaged, 0, rest));
    const double wholeSeconds = whole.size() / 2 / 44100.0;
    const double restSeconds = rest.size() / 2 / 44100.0;
    EXPECT_NEAR(wholeSeconds, 6.0, 0.1);
    EXPECT_GT(restSeconds, wholeSeconds - 0.5);
    EXPECT_LE(restSeconds, wholeSeconds + 0.05);
    // The end of the file is still the sine: about 880 crossings a second.
    const size_t tail = rest.size() / 2 - 44100 / 2;
    EXPECT_NEAR(zeroCrossings(rest, tail, 44100 / 4), 220, 10);
}

TEST(MusicPlayer, PlaysTheFileOnceToTheEndAndStops) {
    MusicPlayer player;
    ASSERT_TRUE(player.load(sineMp3()));
    std::vector<int16_t> all;
    ASSERT_TRUE(MusicDecoder::decodeAll(sineMp3(), 0, all));

    player.play();
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(waitFor([&] { return player.finished(); }));
    EXPECT_EQ(player.playedFrames(), int64_t(all.size() / 2));

    // Again from the start, stopped halfway: nothing more reaches the device.
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.playedFrames() > 8192; }));
    player.stop();
    const int64_t atStop = player.playedFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(player.playedFrames(), atStop);
    EXPECT_FALSE(player.finished());
}

TEST(MusicPlayer, SeekStartsThePlayLater) {
    MusicPlayer player;
    ASSERT_TRUE(player.load(sineMp3()));
    player.seek(750);
    EXPECT_EQ(player.playedFrames(), 0);
    player.play();
    EXPECT_GE(player.playedFrames(), 33075);
    ASSERT_TRUE(waitFor([&] { return player.finished(); }));
    std::vector<int16_t> all;
    ASSERT_TRUE(MusicDecoder::decodeAll(sineMp3(), 0, all));
    EXPECT_EQ(player.playedFrames(), int64_t(all.size() / 2));
}

TEST(MusicPlayer, AFileThatCannotBeLoadedIsReported) {
    const std::string text = mediaTempPath("notes.mp3");
    ASSERT_TRUE(writeText(text, std::string(4000, 'x') + "this is not music\n"));
    const std::string empty = mediaTempPath("empty.mp3");
    ASSERT_TRUE(writeText(empty, ""));
    for (const std::string& path : {mediaTempPath("missing.mp3"), text, empty}) {
        SCOPED_TRACE(path);
        MusicPlayer player;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(player.load(path));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot load the music"),
                  std::string::npos);
        EXPECT_EQ(player.stream, nullptr);
        player.play();  // the start-up carries on; nothing plays
        EXPECT_FALSE(player.isPlaying());
    }
}

TEST(MusicPlayer, AReportThroughTheRenderWindowEndsTheShow) {
    // A render window that was never created: its report goes to standard error with no
    // display. It stays alive for the program (it has no resources to release).
    static RenderWindow* window = new RenderWindow();
    theRenderWindow = window;
    theGlHost = theRenderWindow;
    MusicPlayer player;
    testing::internal::CaptureStderr();
    player.load(mediaTempPath("missing.mp3"));
    const std::string err = testing::internal::GetCapturedStderr();
    theRenderWindow = nullptr;
    theGlHost = theRenderWindow;
    EXPECT_EQ(window->quitRequested, 1);
    EXPECT_NE(err.find("Error: Cannot load the music"), std::string::npos);
}

TEST(MusicPlayer, NoSoundDeviceIsReported) {
    // In a child process, where the audio system starts afresh without a usable driver.
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            MusicPlayer music;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "Cannot initialize device");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            ModulePlayer module;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "Can't initialize device");
}

// ---- Module ------------------------------------------------------------------------------

TEST(ModulePlayer, SeekAsksForTheBytePositionOfTheTime) {
    ModulePlayer player;
    ASSERT_TRUE(player.load(syncModule()));
    struct Case {
        int64_t ms;
        int64_t bytes;
    };
    for (const Case& c : {Case{1000, 176400}, Case{1, 176}, Case{2500, 441000}, Case{0, 0}}) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(ModulePlayer::seekBytes(c.ms), c.bytes);
        player.seek(c.ms);
        EXPECT_EQ(player.position(), c.bytes);
        EXPECT_NEAR(openmpt_module_get_position_seconds(player.music), double(c.ms) / 1000.0,
                    0.021);  // to the row: 20 ms
    }
}

TEST(ModulePlayer, RenderingCallsTheSyncsInOrderAndTheEndOnce) {
    ModulePlayer player;
    ASSERT_TRUE(player.load(syncModule()));
    std::vector<uint32_t> syncs;
    int ends = 0;
    player.onSync3([&](uint32_t x) { syncs.push_back(x); });
    player.onSync2([&](uint32_t) { ++ends; });
    std::vector<int16_t> block(2 * 1000);
    int64_t heard = 0;
    for (int i = 0; i < 200; ++i) {
        player.render(block.data(), 1000);
        for (int16_t s : block) heard += std::abs(s);
    }
    EXPECT_EQ(syncs, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(ends, 1);
    // The song's 2.56 s (the renderer adds a few ticks of tail at the end).
    EXPECT_NEAR(double(player.position()), double(kSyncModuleFrames) * 4.0, 0.2 * 176400);
    EXPECT_GT(heard, 0);
}

TEST(ModulePlayer, PlaysToTheEndOnTheAudioThread) {
    ModulePlayer player;
    ASSERT_TRUE(player.load(syncModule()));
    std::mutex m;
    std::vector<uint32_t> syncs;
    std::atomic<bool> ended{false};
    std::atomic<bool> onTestThread{false};
    const auto testThread = std::this_thread::get_id();
    player.onSync3([&](uint32_t x) {
        std::lock_guard<std::mutex> lock(m);
        syncs.push_back(x);
        if (std::this_thread::get_id() == testThread) onTestThread = true;
    });
    player.onSync2([&](uint32_t) { ended = true; });
    player.seek(500);  // play() starts from the start whatever the position
    player.play();
    ASSERT_TRUE(waitFor([&] { return ended.load(); }));
    player.stop();
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(syncs, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_FALSE(onTestThread);
}

TEST(ModulePlayer, FadeStopStepsTheVolumeDownThenStops) {
    ModulePlayer player;
    ASSERT_TRUE(player.load(syncModule()));
    std::vector<int> steps;
    player.volumeObserver = [&](int v) { steps.push_back(v); };
    player.play();
    EXPECT_EQ(steps, std::vector<int>{100});
    steps.clear();
    ASSERT_TRUE(waitFor([&] { return player.position() > 0; }));
    player.fadeStop();
    std::vector<int> expected;
    for (int v = 100; v >= 0; v -= 5) expected.push_back(v);
    EXPECT_EQ(steps.size(), 21u);
    EXPECT_EQ(steps, expected);
    const int64_t atStop = player.position();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(player.position(), atStop);
}

TEST(ModulePlayer, AFileThatIsNoModuleIsReported) {
    const std::string text = mediaTempPath("notes.mod");
    ASSERT_TRUE(writeText(text, "not a module at all"));
    for (const std::string& path : {mediaTempPath("missing.xm"), text}) {
        SCOPED_TRACE(path);
        ModulePlayer player;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(player.load(path));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Can't load the module"),
                  std::string::npos);
        EXPECT_EQ(player.music, nullptr);
        // Everything else stays harmless without a module.
        player.play();
        player.seek(1000);
        EXPECT_EQ(player.position(), 0);
        player.fadeStop();
    }
}
