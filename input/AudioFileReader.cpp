// AudioFileReader: FFmpeg demuxing and decoding, libswresample mixing to mono and resampling.
#include "input/AudioFileReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

#include "platform/Platform.h"

namespace {
std::string ffmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}
}  // namespace

AudioFileReader::~AudioFileReader() {
    close();
}

bool AudioFileReader::open(const std::string& path, std::string& error) {
    close();
    // The library's own complaints about a damaged file stay out of the one-line report.
    av_log_set_level(platform::verbose() ? AV_LOG_WARNING : AV_LOG_QUIET);
    int result = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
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
    if (codec->ch_layout.nb_channels <= 0) {
        av_channel_layout_default(&codec->ch_layout, 1);
    }
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    result =
        swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT, kSampleRate, &codec->ch_layout,
                            codec->sample_fmt, codec->sample_rate, 0, nullptr);
    if (result >= 0) {
        // Mono is the mean of the channels, so a file sounds as loud as a one-channel capture.
        const int channels = codec->ch_layout.nb_channels;
        std::vector<double> matrix(static_cast<size_t>(channels), 1.0 / channels);
        result = swr_set_matrix(resampler, matrix.data(), channels);
    }
    if (result < 0 || swr_init(resampler) < 0) {
        error = "cannot convert the audio of " + path + " to mono 44100 Hz";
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
    return true;
}

void AudioFileReader::close() {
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
}

int AudioFileReader::read(float* out, int frames) {
    int written = 0;
    while (written < frames) {
        if (pendingPos >= pending.size()) {
            pending.clear();
            pendingPos = 0;
            if (!decodeMore()) break;
            continue;
        }
        const size_t take =
            std::min(pending.size() - pendingPos, static_cast<size_t>(frames - written));
        std::memcpy(out + written, pending.data() + pendingPos, take * sizeof(float));
        pendingPos += take;
        written += static_cast<int>(take);
    }
    return written;
}

bool AudioFileReader::decodeMore() {
    if (format == nullptr || flushed) return false;
    for (;;) {
        const int got = avcodec_receive_frame(codec, frame);
        if (got == 0) {
            const int capacity = swr_get_out_samples(resampler, frame->nb_samples);
            if (capacity <= 0) {
                av_frame_unref(frame);
                continue;
            }
            pending.resize(static_cast<size_t>(capacity));
            uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(pending.data())};
            const int n =
                swr_convert(resampler, outPlanes, capacity,
                            const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame);
            if (n < 0) {
                flushed = true;
                pending.clear();
                return false;
            }
            pending.resize(static_cast<size_t>(n));
            if (n > 0) return true;
            continue;
        }
        if (got == AVERROR_EOF) {
            // The decoder is drained: what the resampler still holds is the last of the file.
            flushed = true;
            const int capacity = swr_get_out_samples(resampler, 0);
            if (capacity <= 0) return false;
            pending.resize(static_cast<size_t>(capacity));
            uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(pending.data())};
            const int n = swr_convert(resampler, outPlanes, capacity, nullptr, 0);
            pending.resize(static_cast<size_t>(n > 0 ? n : 0));
            return n > 0;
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
            if (result != AVERROR_EOF) readFailed = true;
            avcodec_send_packet(codec, nullptr);  // drain
            ended = true;
            continue;
        }
        avcodec_send_packet(codec, packet);  // a damaged packet is skipped
        av_packet_unref(packet);
    }
}
