// Tone files and pitch measurement for the own-show tests.
#include "tests/own/OwnFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "input/AudioFileReader.h"

namespace {

// Interleaved 16-bit sine at amplitude 16383 with the same value in every channel; the frame count
// is rounded, so 0.5 s at 44100 Hz gives 22050 frames.
std::vector<int16_t> toneSamples(double seconds, double hz, int rate, int channels) {
    const size_t frames = static_cast<size_t>(seconds * rate + 0.5);
    std::vector<int16_t> samples(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(
            std::lround(16383.0 * std::sin(6.283185307179586 * hz * i / rate)));
        for (int c = 0; c < channels; ++c) samples[i * channels + c] = v;
    }
    return samples;
}

// Appends v low byte first, as many bytes as asked.
void putLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

// A 44-byte PCM WAV header then the samples: the RIFF size 36 + data is the file size less 8, the
// byte rate is rate x channels x 2 and the block align channels x 2 for 16-bit samples.
bool writeToneWav(const std::string& path, double seconds, double hz, int rate, int channels) {
    const std::vector<int16_t> samples = toneSamples(seconds, hz, rate, channels);
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    putLe(out, 36 + data, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    putLe(out, 1, 2);  // PCM
    putLe(out, channels, 2);
    putLe(out, rate, 4);
    putLe(out, rate * channels * 2, 4);
    putLe(out, channels * 2, 2);
    putLe(out, 16, 2);
    out += "data";
    putLe(out, data, 4);
    out.append(reinterpret_cast<const char*>(samples.data()), data);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // Reports the stream's state after the write, so a file that could not be opened or written
    // gives false.
    return static_cast<bool>(file);
}

bool writeToneFlac(const std::string& path, double seconds, double hz, int rate, int channels) {
    const std::vector<int16_t> samples = toneSamples(seconds, hz, rate, channels);
    // Opens a FLAC output by format name, sets up a 16-bit encoder from rate and channel count,
    // writes the header, then feeds frames and drains packets; ok turns false at the first failing
    // send or write.
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_FLAC);
    AVFormatContext* out = nullptr;
    if (encoder == nullptr ||
        avformat_alloc_output_context2(&out, nullptr, "flac", path.c_str()) < 0) {
        return false;
    }
    bool ok = false;
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (codec != nullptr && stream != nullptr && packet != nullptr && frame != nullptr) {
        codec->sample_rate = rate;
        codec->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&codec->ch_layout, channels);
        codec->time_base = AVRational{1, rate};
        if (avcodec_open2(codec, encoder, nullptr) >= 0 &&
            avcodec_parameters_from_context(stream->codecpar, codec) >= 0 &&
            avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
            avformat_write_header(out, nullptr) >= 0) {
            ok = true;
            // Frames go in blocks of the encoder's frame size, or 4096 samples when it reports
            // none.
            const int block = codec->frame_size > 0 ? codec->frame_size : 4096;
            const size_t frames = samples.size() / channels;
            // Each packet's timestamps are rescaled from the codec's 1 / rate time base to the
            // stream's before the interleaved write.
            auto drain = [&] {
                while (avcodec_receive_packet(codec, packet) == 0) {
                    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
                    packet->stream_index = stream->index;
                    if (av_interleaved_write_frame(out, packet) < 0) ok = false;
                }
            };
            for (size_t at = 0; at < frames && ok; at += block) {
                const int n = static_cast<int>(std::min<size_t>(block, frames - at));
                av_frame_unref(frame);
                frame->nb_samples = n;
                frame->format = AV_SAMPLE_FMT_S16;
                frame->sample_rate = rate;
                av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
                if (av_frame_get_buffer(frame, 0) < 0) {
                    ok = false;
                    break;
                }
                std::copy(samples.begin() + at * channels, samples.begin() + (at + n) * channels,
                          reinterpret_cast<int16_t*>(frame->data[0]));
                // Timestamps count samples, matching the 1 / rate time base.
                frame->pts = static_cast<int64_t>(at);
                if (avcodec_send_frame(codec, frame) < 0) ok = false;
                drain();
            }
            // A null frame puts the encoder into flushing, so the last drain collects its held
            // packets before the trailer.
            avcodec_send_frame(codec, nullptr);
            drain();
            if (av_write_trailer(out) < 0) ok = false;
        }
    }
    // Cleanup runs on the success and failure paths alike once the output context exists.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (out->pb != nullptr) avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

// Counts sign changes of the left channel (even indices) over the frames starting at from, clipped
// to the buffer; two crossings make one cycle, scaled by 44100 / frames. For example 20 crossings
// in 1000 frames are 10 cycles, 441 Hz. An empty range gives 0.
double toneHz(const std::vector<int16_t>& stereo, size_t from, size_t frames) {
    int crossings = 0;
    const size_t end = std::min(from + frames, stereo.size() / 2);
    for (size_t i = from + 1; i < end; ++i) {
        if ((stereo[2 * (i - 1)] < 0) != (stereo[2 * i] < 0)) ++crossings;
    }
    return end > from ? crossings / 2.0 * 44100.0 / static_cast<double>(end - from) : 0.0;
}

// Reads the whole file as mono floats; seconds assumes 44100 samples per second and is set even
// when less than a second of audio makes it return false.
bool soundtrackOf(const std::string& path, double& seconds, double& hz) {
    AudioFileReader reader;
    std::string error;
    if (!reader.open(path, error)) return false;
    std::vector<float> mono;
    float block[4096];
    for (int n; (n = reader.read(block, 4096)) > 0;) mono.insert(mono.end(), block, block + n);
    seconds = mono.size() / 44100.0;
    if (mono.size() < 44100) return false;
    // One second centred on the middle: with exactly 44100 samples from is 0 and the loop ends at
    // the last sample, so crossings / 2 over that second is the pitch in Hz.
    const size_t from = mono.size() / 2 - 22050;
    int crossings = 0;
    for (size_t i = from + 1; i < from + 44100; ++i) {
        if ((mono[i - 1] < 0) != (mono[i] < 0)) ++crossings;
    }
    hz = crossings / 2.0;
    return true;
}

// Maps each regular file's path relative to folder to its bytes; folders themselves are skipped,
// and the sorted map lets two folders be compared whole.
std::map<std::string, std::string> folderContents(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}
