// The recorder writes an MP4 that FFmpeg reads back with every frame and an audio stream, and
// a recording that is not finished leaves no file.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "app/VideoRecorder.h"

namespace {

// Summary of a decoded file. It stays all zero or false when the file does not open.
struct Probe {
    int videoFrames = 0;
    int width = 0;
    int height = 0;
    bool hasAudio = false;
    double audioSeconds = 0;
    double videoSeconds = 0;  // end of the last picture
};

// Decodes the whole file and counts what it holds.
Probe probe(const std::string& path) {
    Probe p;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return p;
    avformat_find_stream_info(format, nullptr);
    // Each call gives a stream index, or a negative value when there is no such stream. A negative
    // `a` leaves hasAudio false.
    const int v = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int a = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    p.hasAudio = a >= 0;
    AVCodecContext* codec = nullptr;
    if (v >= 0) {
        const AVCodecParameters* par = format->streams[v]->codecpar;
        p.width = par->width;
        p.height = par->height;
        // The video decoder is built from the stream's stored parameters. Audio is never decoded;
        // only its packet durations are summed.
        codec = avcodec_alloc_context3(avcodec_find_decoder(par->codec_id));
        avcodec_parameters_to_context(codec, par);
        avcodec_open2(codec, codec->codec, nullptr);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t audioDuration = 0;
    int64_t videoEnd = 0;
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == v) {
            if (packet->pts != AV_NOPTS_VALUE) {
                // Both values are in the video stream's time_base units. pts plus duration is
                // where a picture stops showing, and taking the maximum allows packets that arrive
                // out of presentation order.
                videoEnd = std::max(videoEnd, packet->pts + packet->duration);
            }
            // A decoder may hold pictures back, so a packet can yield zero or several frames.
            avcodec_send_packet(codec, packet);
            while (avcodec_receive_frame(codec, frame) == 0) ++p.videoFrames;
        } else if (packet->stream_index == a) {
            audioDuration += packet->duration;
        }
        av_packet_unref(packet);
    }
    if (codec) {
        // A null packet flushes the decoder, so pictures it still holds are counted too. Without
        // the flush, the count could fall short of the frames written.
        avcodec_send_packet(codec, nullptr);
        while (avcodec_receive_frame(codec, frame) == 0) ++p.videoFrames;
    }
    // Converts time_base ticks to seconds. For example, 30 frames at 25 fps give 1.2 s of audio.
    if (a >= 0) p.audioSeconds = audioDuration * av_q2d(format->streams[a]->time_base);
    if (v >= 0) p.videoSeconds = videoEnd * av_q2d(format->streams[v]->time_base);
    av_frame_free(&frame);
    av_packet_free(&packet);
    // `codec` is still null here when the file has no video stream.
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return p;
}

}  // namespace

TEST(VideoRecorder, WritesEveryFrameAndTheAudio) {
    const std::string path = testing::TempDir() + "recorder_test.mp4";
    std::filesystem::remove(path);
    VideoRecorder recorder;
    ASSERT_TRUE(recorder.open(path, 160, 120, 25, true)) << recorder.error();
    std::vector<uint8_t> picture(160 * 120 * 4);
    // One frame's worth of stereo 44.1 kHz audio: 44100 / 25 = 1764 sample frames, times 2
    // channels = 3528 values.
    std::vector<int16_t> sound(44100 / 25 * 2);
    for (int f = 0; f < 30; ++f) {
        // The pattern shifts with f, so every picture differs from the last.
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7 + f * 9);
        for (size_t i = 0; i < sound.size() / 2; ++i) {
            // Time keeps running across frames, so the 440 Hz tone is continuous. Both channels
            // get the same sample.
            const double t = (f * (sound.size() / 2) + i) / 44100.0;
            sound[i * 2] = sound[i * 2 + 1] = static_cast<int16_t>(8000 * std::sin(t * 2 * M_PI * 440));
        }
        ASSERT_TRUE(recorder.addFrame(picture.data()));
        // The count passed is in stereo sample frames, not int16 values.
        ASSERT_TRUE(recorder.addAudio(sound.data(), static_cast<int>(sound.size() / 2)));
    }
    ASSERT_TRUE(recorder.finish()) << recorder.error();
    // After finish, no ".part" file remains beside the output.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    const Probe p = probe(path);
    EXPECT_EQ(p.videoFrames, 30);
    EXPECT_EQ(p.width, 160);
    EXPECT_EQ(p.height, 120);
    EXPECT_TRUE(p.hasAudio);
    EXPECT_NEAR(p.audioSeconds, 30 / 25.0, 0.1);
}

TEST(VideoRecorder, AnUnfinishedRecordingKeepsThePreviousFile) {
    const std::string path = testing::TempDir() + "recorder_keep.mp4";
    {
        // An 8-byte file plays the part of an earlier recording.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("previous", f);
        std::fclose(f);
    }
    {
        VideoRecorder recorder;
        ASSERT_TRUE(recorder.open(path, 64, 48, 25, false));
        std::vector<uint8_t> picture(64 * 48 * 4, 100);
        // The recorder goes out of scope at the brace without finish being called.
        recorder.addFrame(picture.data());
    }
    // Still 8 bytes, so the unfinished recording did not replace the earlier file.
    EXPECT_EQ(std::filesystem::file_size(path), 8u);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST(VideoRecorder, PicturesAndMusicStayTogetherWhenTheStepDoesNotDivideASecond) {
    // 20 s of show at fixed steps of 30 and 60 ms: each picture lasts exactly one step and each
    // brings one step of music, so the video ends with the audio, to within one frame.
    for (int step : {30, 60, 40}) {
        SCOPED_TRACE(step);
        const std::string path = testing::TempDir() + "recorder_step.mp4";
        std::filesystem::remove(path);
        VideoRecorder recorder;
        ASSERT_TRUE(recorder.openFrameMs(path, 64, 48, step, true)) << recorder.error();
        std::vector<uint8_t> picture(64 * 48 * 4, 90);
        // Rounded to the nearest whole frame: 20000 ms gives 667 frames at 30 ms, 333 at 60 ms and
        // 500 at 40 ms.
        const int frames = (20000 + step / 2) / step;
        int64_t samplesSoFar = 0;
        for (int f = 1; f <= frames; ++f) {
            // This is the cumulative sample position at the end of frame f. Each frame's share is
            // the difference between successive positions, so truncation cannot accumulate. At 30
            // ms, frame 1 ends at 1323 samples and frame 2 at 2646.
            const int64_t to = int64_t(f) * step * 44100 / 1000;
            std::vector<int16_t> sound(size_t(to - samplesSoFar) * 2, 0);
            ASSERT_TRUE(recorder.addFrame(picture.data()));
            ASSERT_TRUE(recorder.addAudio(sound.data(), int(to - samplesSoFar)));
            samplesSoFar = to;
        }
        ASSERT_TRUE(recorder.finish()) << recorder.error();
        const Probe p = probe(path);
        EXPECT_EQ(p.videoFrames, frames);
        // For example, 667 × 30 ms = 20.01 s. Video, audio, and the two against each other must
        // all agree within one step.
        const double shown = frames * step / 1000.0;
        EXPECT_NEAR(p.videoSeconds, shown, step / 1000.0);
        EXPECT_NEAR(p.audioSeconds, shown, step / 1000.0);
        EXPECT_NEAR(p.videoSeconds, p.audioSeconds, step / 1000.0);
    }
}
