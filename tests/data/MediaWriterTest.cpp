// The music and video writers on short inputs: the MP3 decodes to the length and format that
// went in, the AVI opens with the right size, rate and frame count, and the video renderer
// makes moving pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "MediaProbe.h"
#include "tools/gen/Mp3Writer.h"
#include "tools/gen/Music.h"
#include "tools/gen/Video.h"
#include "tools/gen/VideoWriter.h"

namespace {

std::string scratchFile(const std::string& name) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tork-data-tests";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

TEST(MediaWriter, Mp3DecodesToTheLengthAndFormatThatWentIn) {
    const std::vector<float> song = synthesizeSong(kSongSampleRate, 4.0);  // 4 s of the intro
    const size_t frames = song.size() / 2;
    ASSERT_EQ(frames, static_cast<size_t>(4 * kSongSampleRate));
    const std::string path = scratchFile("song.mp3");
    ASSERT_TRUE(writeMp3(path, song, kSongSampleRate, 128));
    // Constant 128 kbps: 16 kB a second.
    EXPECT_NEAR(static_cast<double>(std::filesystem::file_size(path)), 4 * 16000.0, 4000.0);

    DecodedAudio audio;
    ASSERT_TRUE(decodeMp3(path, audio));
    EXPECT_EQ(audio.rate, kSongSampleRate);
    EXPECT_EQ(audio.channels, 2);
    // The encoder's info frame lets the decoder drop its delay and padding.
    EXPECT_NEAR(static_cast<double>(audio.frames()), static_cast<double>(frames), 1152.0);
    double sum = 0;
    int peak = 0;
    for (short s : audio.samples) {
        sum += double(s) * s;
        peak = std::max(peak, std::abs(int(s)));
    }
    const double rms = std::sqrt(sum / audio.samples.size()) / 32768.0;
    EXPECT_GT(rms, 0.02);    // audible
    EXPECT_LT(peak, 32767);  // not clipped
}

TEST(MediaWriter, Mp3WriterRefusesBrokenInput) {
    std::vector<unsigned char> out;
    EXPECT_FALSE(encodeMp3(std::vector<float>(3, 0.0f), kSongSampleRate, 128, out));  // odd count
    EXPECT_FALSE(encodeMp3(std::vector<float>(4, 0.0f), 0, 128, out));
    EXPECT_TRUE(out.empty());
}

TEST(MediaWriter, AviOpensWithItsSizeRateAndFrames) {
    const std::string path = scratchFile("clip.avi");
    std::filesystem::remove(path);
    VideoRenderer renderer;
    VideoWriter writer;
    ASSERT_TRUE(writer.open(path, 64, 48, kVideoFps));
    std::vector<unsigned char> frame(64 * 48 * 3);
    for (int i = 0; i < 10; ++i) {
        renderer.render(i / double(kVideoFps), 64, 48, frame.data());
        ASSERT_TRUE(writer.addFrame(frame.data()));
    }
    EXPECT_FALSE(std::filesystem::exists(path));  // written under a temporary name until done
    ASSERT_TRUE(writer.finish());
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    VideoInfo info;
    ASSERT_TRUE(probeVideo(path, info));
    EXPECT_EQ(info.codec, "mjpeg");
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_DOUBLE_EQ(info.fps, kVideoFps);
    EXPECT_EQ(info.packets, 10);
    EXPECT_NEAR(info.seconds, 0.4, 0.05);
}

TEST(MediaWriter, VideoWriterRefusesOddSizesAndKeepsNoPartialFile) {
    const std::string path = scratchFile("odd.avi");
    std::filesystem::remove(path);
    VideoWriter odd;
    EXPECT_FALSE(odd.open(path, 63, 48, 25));
    {
        VideoWriter abandoned;  // never finished: nothing appears under the final name
        ASSERT_TRUE(abandoned.open(path, 64, 48, 25));
        std::vector<unsigned char> frame(64 * 48 * 3, 128);
        ASSERT_TRUE(abandoned.addFrame(frame.data()));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(MediaWriter, VideoPicturesMoveAndChangeScenes) {
    VideoRenderer renderer;
    const int w = 80, h = 60;
    auto frameAt = [&](double t) {
        std::vector<unsigned char> f(w * h * 3);
        renderer.render(t, w, h, f.data());
        return f;
    };
    auto difference = [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
        return sum / a.size() / 255.0;
    };
    // Within every scene, consecutive frames differ a little and a second apart clearly.
    for (double t : {2.0, 18.0, 34.0, 50.0}) {
        SCOPED_TRACE(t);
        const auto a = frameAt(t), b = frameAt(t + 1.0 / kVideoFps), c = frameAt(t + 1.0);
        EXPECT_GT(difference(a, b), 0.002);
        EXPECT_LT(difference(a, b), difference(a, c));
        EXPECT_GT(difference(a, c), 0.03);
    }
    // The picture is never a flat colour.
    const auto f = frameAt(40.0);
    int lo = 255, hi = 0;
    for (unsigned char v : f) lo = std::min(lo, int(v)), hi = std::max(hi, int(v));
    EXPECT_GT(hi - lo, 100);
}

}  // namespace
