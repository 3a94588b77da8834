// Writers of the media fixtures: libmp3lame for the MP3, libavformat/libavcodec for the AVI,
// plain bytes for the module.
#include "tests/media/MediaFixtures.h"

#include <gtest/gtest.h>
#include <lame/lame.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

// The tests play on the dummy sound device (which consumes audio in real time) unless the
// environment names another driver.
static const bool dummyAudio = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

namespace {

// Computed once per process and named by the process id, so separate runs of the test program
// never share fixtures; the folder itself is created only by mediaTempPath.
std::filesystem::path tempFolder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tork-media-" + std::to_string(getpid()));
    return folder;
}

// Removes the fixtures when the test program ends (in the parent, not in death-test children).
class TempFolderCleanup : public testing::Environment {
  public:
    void TearDown() override {
        // The error_code overload keeps a missing or half-removable folder from throwing during
        // teardown.
        std::error_code ignored;
        std::filesystem::remove_all(tempFolder(), ignored);
    }
};
// Registering during static initialisation puts the cleanup in place before any test runs; the
// test framework owns the environment object from here on.
testing::Environment* const cleanup = testing::AddGlobalTestEnvironment(new TempFolderCleanup);

}  // namespace

std::string mediaTempPath(const std::string& name) {
    // Creating an existing folder is a no-op, so every call may do it; the same name always gives
    // the same path, and writing there replaces the earlier file.
    std::filesystem::create_directories(tempFolder());
    return (tempFolder() / name).string();
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // False when the file could not be opened or the write failed; an empty vector still produces
    // an empty file.
    return bool(file);
}

bool writeText(const std::string& path, const std::string& text) {
    return writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> readBytes(const std::string& path) {
    // A missing or unreadable file gives an empty vector rather than an error.
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>());
}

// ---- MP3 ---------------------------------------------------------------------------------

bool writeSineMp3(const std::string& path, double seconds, double hz, int sampleRate) {
    const int frames = int(seconds * sampleRate);
    std::vector<short> pcm(2 * size_t(frames));
    for (int i = 0; i < frames; ++i) {
        // Amplitude 16384 is half of the 16-bit range; for 1.0 s at 44100 Hz the loop fills 44100
        // frames, both channels identical.
        const short v = short(16384.0 * std::sin(2.0 * M_PI * hz * i / sampleRate));
        pcm[2 * size_t(i)] = v;
        pcm[2 * size_t(i) + 1] = v;
    }
    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, 2);
    lame_set_in_samplerate(lame, sampleRate);
    lame_set_out_samplerate(lame, sampleRate);
    lame_set_brate(lame, 128);
    lame_set_quality(lame, 5);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return false;
    }
    // The 1.25 × samples + 7200 worst-case output size, plus room for what the flush appends.
    std::vector<unsigned char> mp3(size_t(frames) * 5 / 4 + 7200 + 16384);
    int size =
        lame_encode_buffer_interleaved(lame, pcm.data(), frames, mp3.data(), int(mp3.size()));
    // The flush writes the last buffered frames after the encoded data; a negative result from
    // either call counts as failure.
    if (size >= 0) size += lame_encode_flush(lame, mp3.data() + size, int(mp3.size()) - size);
    if (size < 0) {
        lame_close(lame);
        return false;
    }
    mp3.resize(size_t(size));
    // The tag frame at the start carries the encoder delay and padding, so that decoding
    // gives back exactly the samples that went in.
    unsigned char tag[2880];
    const size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
    // The tag replaces the placeholder frame at the start of the stream, and only when it fits
    // inside what was encoded.
    if (tagSize > 0 && tagSize <= mp3.size()) std::memcpy(mp3.data(), tag, tagSize);
    lame_close(lame);
    return writeBytes(path, std::vector<uint8_t>(mp3.begin(), mp3.end()));
}

// ---- Module ------------------------------------------------------------------------------

namespace {

void putCell(std::vector<uint8_t>& mod, int pattern, int row, int channel, int sample, int period,
             int effect, int param) {
    // 1084 header bytes, then 1024 per pattern (64 rows × 4 channels × 4 bytes). For example,
    // pattern 1, row 16, channel 3 is at 1084 + 1024 + 256 + 12 = 2376.
    const size_t at = 1084 + size_t(pattern) * 1024 + size_t(row) * 16 + size_t(channel) * 4;
    // The sample number is split into two nibbles and the 12-bit period spans two bytes. Sample 1
    // with period 428 (0x1AC) packs to 0x01 0xAC 0x10 0x00.
    mod[at] = uint8_t((sample & 0xF0) | ((period >> 8) & 0x0F));
    mod[at + 1] = uint8_t(period & 0xFF);
    mod[at + 2] = uint8_t(((sample & 0x0F) << 4) | (effect & 0x0F));
    mod[at + 3] = uint8_t(param);
}

}  // namespace

std::vector<uint8_t> buildSyncModule() {
    constexpr int kPatterns = 2;
    constexpr int kSampleBytes = 32;
    // 1084 + 2 × 1024 + 32 = 3164 bytes, all zero until filled in.
    std::vector<uint8_t> mod(1084 + kPatterns * 1024 + kSampleBytes, 0);
    std::memcpy(mod.data(), "sync test", 9);
    // Sample 1: a looped square wave, 16 words long, full volume.
    uint8_t* sample = mod.data() + 20;
    std::memcpy(sample, "square", 6);
    sample[22] = 0;
    sample[23] = kSampleBytes / 2;  // length in words, big-endian
    sample[24] = 0;                 // finetune
    sample[25] = 64;                // volume
    sample[26] = 0;
    sample[27] = 0;  // loop start
    sample[28] = 0;
    sample[29] = kSampleBytes / 2;  // loop length
    // The order table at 952 plays pattern 0 and then pattern 1; the tag at 1080 marks the
    // 4-channel, 31-sample layout.
    mod[950] = kPatterns;           // song length
    mod[951] = 127;
    mod[952] = 0;
    mod[953] = 1;
    std::memcpy(mod.data() + 1080, "M.K.", 4);
    putCell(mod, 0, 0, 0, 1, 428, 0, 0);     // C-2, sample 1
    // One tick per row at the default tempo 125 gives 20 ms, or 882 frames at 44100 Hz, per row;
    // 128 rows make kSyncModuleFrames = 112896.
    putCell(mod, 0, 0, 1, 0, 0, 0xF, 0x01);  // speed 1
    putCell(mod, 0, 8, 2, 0, 0, 0xE, 0x81);
    putCell(mod, 0, 40, 2, 0, 0, 0xE, 0x82);
    putCell(mod, 1, 16, 3, 0, 0, 0xE, 0x83);
    uint8_t* data = mod.data() + 1084 + kPatterns * 1024;
    // Signed 8-bit samples: 16 bytes of +100 and then 16 of −100, which is one square cycle per
    // loop.
    for (int i = 0; i < kSampleBytes; ++i) data[i] = uint8_t(i < kSampleBytes / 2 ? 100 : -100);
    return mod;
}

// ---- AVI ---------------------------------------------------------------------------------

int frameLevel(int k) {
    // Levels 40 to 220 in steps of 20; frames k and k + 10 share a level.
    return 40 + 20 * (k % 10);
}

int frameFromLevel(int level) {
    for (int k = 0; k < 10; ++k) {
        // The ±6 tolerance is under half the step, so at most one k can match. A level of 133
        // matches none and gives −1.
        if (std::abs(level - frameLevel(k)) <= 6) return k;
    }
    return -1;
}

bool writeNumberedAvi(const std::string& path, int width, int height, int frames, int fps) {
    AVFormatContext* out = nullptr;
    // Fails before anything else has been allocated.
    if (avformat_alloc_output_context2(&out, nullptr, "avi", path.c_str()) < 0) return false;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
    codec->time_base = AVRational{1, fps};
    codec->framerate = AVRational{fps, 1};
    codec->flags |= AV_CODEC_FLAG_QSCALE;
    // A fixed quantiser of 2 keeps JPEG error small enough for the grey levels to be read back.
    codec->global_quality = FF_QP2LAMBDA * 2;
    if (out->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Each later step runs only if the earlier ones succeeded, but the cleanup at the end always
    // runs.
    bool ok = avcodec_open2(codec, encoder, nullptr) >= 0 &&
              avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
    stream->time_base = codec->time_base;
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    frame->format = codec->pix_fmt;
    frame->width = width;
    frame->height = height;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    auto drain = [&] {
        while (avcodec_receive_packet(codec, packet) == 0) {
            // The muxer may change the stream time base while writing the header, so each packet's
            // timestamps are converted from the codec's base to the stream's.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    for (int k = 0; ok && k < frames; ++k) {
        ok = av_frame_make_writable(frame) >= 0;
        for (int y = 0; y < height; ++y) {
            // Luma only; chroma is set to 128, which is neutral, so the picture stays grey.
            std::memset(frame->data[0] + y * frame->linesize[0], y < height / 2 ? frameLevel(k) : 0,
                        size_t(width));
        }
        for (int y = 0; y < height / 2; ++y) {
            // 4:2:0 chroma planes are half the width and half the height.
            std::memset(frame->data[1] + y * frame->linesize[1], 128, size_t(width / 2));
            std::memset(frame->data[2] + y * frame->linesize[2], 128, size_t(width / 2));
        }
        frame->pts = k;
        ok = ok && avcodec_send_frame(codec, frame) >= 0;
        drain();
    }
    // A null frame tells the encoder to flush, and the following drain collects the packets it
    // still holds.
    avcodec_send_frame(codec, nullptr);
    drain();
    // The trailer is written only when every earlier step succeeded.
    if (ok) ok = av_write_trailer(out) >= 0;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}
