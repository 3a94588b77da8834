// AudioFileReader: FFmpeg demuxing (the container chosen from the file's bytes) and decoding,
// libswresample mixing and resampling to the output form.
#include "input/AudioFileReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/Platform.h"

namespace {
// Turns a negative FFmpeg return code into its message for the one-line reports.
std::string ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// As much of a file's start as FFmpeg's own probing looks at (it skips a large ID3 tag).
constexpr size_t kProbeBytes = 1 << 20;

// The reader FFmpeg picks for the file's first bytes, the name left out; null when none.
const AVInputFormat* probeFormat(const std::string& path) {
    // Reads at most kProbeBytes into a zeroed buffer AVPROBE_PADDING_SIZE bytes longer, since
    // FFmpeg expects the probe buffer to end in that many zero bytes; an empty file name leaves
    // the bytes alone to decide.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    std::vector<unsigned char> bytes(kProbeBytes + AVPROBE_PADDING_SIZE, 0);
    const size_t n = std::fread(bytes.data(), 1, kProbeBytes, file);
    std::fclose(file);
    if (n == 0) return nullptr;
    AVProbeData probe = {};
    probe.filename = "";
    probe.buf = bytes.data();
    probe.buf_size = static_cast<int>(n);
    int score = 0;
    // The second argument says the file is opened; the score is not used.
    return av_probe_input_format2(&probe, 1, &score);
}
}  // namespace

AudioFileReader::~AudioFileReader() {
    close();
}

std::string AudioFileReader::probeContainer(const std::string& path) {
    const AVInputFormat* found = probeFormat(path);
    return found != nullptr ? found->name : "";
}

std::string AudioFileReader::containerName() const {
    return format != nullptr && format->iformat != nullptr ? format->iformat->name : "";
}

bool AudioFileReader::open(const std::string& path, std::string& error, Output output) {
    close();
    // The library's own complaints about a damaged file stay out of the one-line report.
    av_log_set_level(platform::verbose() ? AV_LOG_WARNING : AV_LOG_QUIET);
    // Opened once only to report a missing or unreadable file with the system's reason.
    std::FILE* exists = std::fopen(path.c_str(), "rb");
    if (exists == nullptr) {
        error = "cannot open audio file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fclose(exists);
    // The bytes decide what the file is: a WAV named .mp3 is read as a WAV.
    const AVInputFormat* kind = probeFormat(path);
    if (kind == nullptr) {
        error = "cannot read audio file " + path + ": not a sound file FFmpeg knows";
        return false;
    }
    // The probed format is forced on FFmpeg rather than guessed again; on failure format is reset
    // to null so close leaves it alone.
    int result = avformat_open_input(&format, path.c_str(), kind, nullptr);
    if (result < 0) {
        format = nullptr;
        error = "cannot open audio file " + path + ": " + ffmpegError(result);
        return false;
    }
    if ((result = avformat_find_stream_info(format, nullptr)) < 0) {
        error = "cannot read audio file " + path + ": " + ffmpegError(result);
        close();
        return false;
    }
    const AVCodec* decoder = nullptr;
    // The audio stream FFmpeg ranks best, with its decoder; a negative index when there is none.
    stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || decoder == nullptr) {
        error = "no audio in " + path;
        close();
        return false;
    }
    codec = avcodec_alloc_context3(decoder);
    if (codec == nullptr ||
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0 ||
        (result = avcodec_open2(codec, decoder, nullptr)) < 0) {
        error = "cannot decode the audio of " + path;
        close();
        return false;
    }
    // A decoder reporting no channels is given a one-channel layout, so the resampler has an input
    // layout to mix from.
    if (codec->ch_layout.nb_channels <= 0) {
        av_channel_layout_default(&codec->ch_layout, 1);
    }
    const bool stereo = output == Output::kStereo16;
    AVChannelLayout layout = AV_CHANNEL_LAYOUT_MONO;
    if (stereo) layout = AV_CHANNEL_LAYOUT_STEREO;
    frameBytes = stereo ? 2 * static_cast<int>(sizeof(int16_t)) : static_cast<int>(sizeof(float));
    // The converter's output is packed S16 stereo or float mono at kSampleRate; its input is the
    // decoder's own layout, sample format and rate.
    result = swr_alloc_set_opts2(
        &resampler, &layout, stereo ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT, kSampleRate,
        &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0, nullptr);
    if (result >= 0 && !stereo) {
        // Mono is the mean of the channels, so a file sounds as loud as a one-channel capture.
        const int channels = codec->ch_layout.nb_channels;
        // Each input channel gets weight 1/channels: a stereo file mixes as 0.5 left plus 0.5
        // right; the stride is one row of channels.
        std::vector<double> matrix(static_cast<size_t>(channels), 1.0 / channels);
        result = swr_set_matrix(resampler, matrix.data(), channels);
    }
    if (result < 0 || swr_init(resampler) < 0) {
        error = "cannot convert the audio of " + path + " to 44100 Hz";
        close();
        return false;
    }
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (packet == nullptr || frame == nullptr) {
        error = "out of memory opening " + path;
        close();
        return false;
    }
    ended = flushed = false;
    pending.clear();
    pendingPos = 0;
    skipFrames = 0;
    return true;
}

void AudioFileReader::close() {
    // The FFmpeg free functions take the pointer's address and set it null, so close can run twice
    // or after a failed open.
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resampler);
    avcodec_free_context(&codec);
    if (format != nullptr) avformat_close_input(&format);
    format = nullptr;
    stream = -1;
    ended = true;
    pending.clear();
    pendingPos = 0;
    skipFrames = 0;
}

int AudioFileReader::read(float* out, int frames) {
    // Reads only in the form the file was opened for, judged by the output frame size; otherwise 0
    // frames.
    if (frameBytes != static_cast<int>(sizeof(float))) return 0;
    return readFrames(reinterpret_cast<uint8_t*>(out), frames);
}

int AudioFileReader::readStereo(int16_t* out, int frames) {
    if (frameBytes != 2 * static_cast<int>(sizeof(int16_t))) return 0;
    return readFrames(reinterpret_cast<uint8_t*>(out), frames);
}

// Copies whole frames out of pending and decodes the next piece when it is used up; fewer than
// frames come back only once decodeMore ends.
int AudioFileReader::readFrames(uint8_t* out, int frames) {
    int written = 0;
    while (written < frames) {
        if (pendingPos >= pending.size()) {
            pending.clear();
            pendingPos = 0;
            if (!decodeMore()) break;
            continue;
        }
        // Whole frames only: 4096 pending bytes at 4 bytes a frame are 1024 frames; with 500 still
        // wanted, 500 are copied and pendingPos moves 2000 bytes.
        const size_t take = std::min((pending.size() - pendingPos) / frameBytes,
                                     static_cast<size_t>(frames - written));
        std::memcpy(out + static_cast<size_t>(written) * frameBytes, pending.data() + pendingPos,
                    take * frameBytes);
        pendingPos += take * frameBytes;
        written += static_cast<int>(take);
    }
    return written;
}

bool AudioFileReader::seekMs(int64_t ms) {
    if (format == nullptr) return false;
    const int64_t targetMs = std::max<int64_t>(ms, 0);
    // Milliseconds to FFmpeg's microsecond time base: 2500 ms becomes 2500000.
    const int64_t at = av_rescale(targetMs, AV_TIME_BASE, 1000);
    // Stream -1 means the time is in AV_TIME_BASE units; with no lower bound and the target as
    // upper bound, FFmpeg lands at or before it.
    if (avformat_seek_file(format, -1, INT64_MIN, at, at, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(codec);
    // The resampler forgets what it held from before the jump.
    swr_close(resampler);
    // If the resampler cannot restart, decoding stops: flushed makes decodeMore return false.
    if (swr_init(resampler) < 0) {
        flushed = true;
        return false;
    }
    // A seek clears an earlier read failure and end of file, so reading goes on from the new
    // position.
    ended = flushed = readFailed = false;
    pending.clear();
    pendingPos = 0;
    // The packet found lies at or before the target: what comes before it is decoded and
    // dropped once the first frame says where it starts.
    skipFrames = -1 - av_rescale(targetMs, kSampleRate, 1000);
    return true;
}

void AudioFileReader::dropPending(int64_t frames) {
    // Clamped to what pending holds; a negative count drops nothing.
    const size_t bytes =
        std::min(pending.size(), static_cast<size_t>(std::max<int64_t>(frames, 0)) * frameBytes);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(bytes));
}

bool AudioFileReader::decodeMore() {
    if (format == nullptr || flushed) return false;
    for (;;) {
        // A state loop: a frame (0) is converted, AVERROR_EOF flushes the resampler, EAGAIN feeds
        // another packet, anything else ends the file.
        const int got = avcodec_receive_frame(codec, frame);
        if (got == 0) {
            if (skipFrames < 0) {
                // The first frame after a seek: the frames between its start and the target.
                const int64_t target = -1 - skipFrames;
                const int64_t pts = frame->best_effort_timestamp;
                int64_t start = target;
                if (pts != AV_NOPTS_VALUE) {
                    start = av_rescale_q(pts, format->streams[stream]->time_base,
                                         AVRational{1, kSampleRate});
                }
                // A frame starting at or after the target drops nothing.
                skipFrames = std::max<int64_t>(target - start, 0);
            }
            // An upper bound on output frames for this input, including what the resampler still
            // holds; when it is 0 the next frame is taken.
            const int capacity = swr_get_out_samples(resampler, frame->nb_samples);
            if (capacity <= 0) {
                av_frame_unref(frame);
                continue;
            }
            pending.resize(static_cast<size_t>(capacity) * frameBytes);
            // One output plane suffices since both output formats are packed (interleaved).
            uint8_t* outPlanes[1] = {pending.data()};
            const int n =
                swr_convert(resampler, outPlanes, capacity,
                            const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame);
            if (n < 0) {
                flushed = true;
                pending.clear();
                return false;
            }
            pending.resize(static_cast<size_t>(n) * frameBytes);
            if (skipFrames > 0) {
                // At most this frame's output is dropped; the rest of the skip carries over to the
                // following frames.
                const int64_t drop = std::min<int64_t>(skipFrames, n);
                dropPending(drop);
                skipFrames -= drop;
            }
            // A frame dropped whole leaves pending empty, so decoding goes on.
            if (!pending.empty()) return true;
            continue;
        }
        if (got == AVERROR_EOF) {
            // The decoder is drained: what the resampler still holds is the last of the file.
            flushed = true;
            // Null input asks the resampler for the samples it still buffers.
            const int capacity = swr_get_out_samples(resampler, 0);
            if (capacity <= 0) return false;
            pending.resize(static_cast<size_t>(capacity) * frameBytes);
            uint8_t* outPlanes[1] = {pending.data()};
            const int n = swr_convert(resampler, outPlanes, capacity, nullptr, 0);
            pending.resize(static_cast<size_t>(n > 0 ? n : 0) * frameBytes);
            if (skipFrames > 0) {
                dropPending(skipFrames);
                skipFrames = 0;
            }
            return !pending.empty();
        }
        if (got != AVERROR(EAGAIN)) {
            flushed = true;
            return false;
        }
        // The decoder wants input.
        if (ended) return false;
        int result = av_read_frame(format, packet);
        while (result >= 0 && packet->stream_index != stream) {
            av_packet_unref(packet);
            result = av_read_frame(format, packet);
        }
        if (result < 0) {
            // End of file is normal; any other read error marks the file failed, which failed()
            // reports.
            if (result != AVERROR_EOF) readFailed = true;
            avcodec_send_packet(codec, nullptr);  // drain
            // No more packets are read; the loop goes back to receiving the decoder's remaining
            // frames until AVERROR_EOF.
            ended = true;
            continue;
        }
        avcodec_send_packet(codec, packet);  // a damaged packet is skipped
        av_packet_unref(packet);
    }
}
