// MP3 decoding and video probing for the data tests (see MediaProbe.h).
#include "MediaProbe.h"

#include <mpg123.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// Clears `audio` first, so a failure never leaves samples from an earlier call. The decoder's
// output is then pinned to the file's own rate and channel count in signed 16-bit, which is what
// lets the read buffer be taken as shorts.
bool decodeMp3(const std::string& path, DecodedAudio& audio) {
    audio = DecodedAudio();
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) return false;
    // Adds the quiet flag so the library prints nothing while the tests run.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    bool ok = mpg123_open(handle, path.c_str()) == MPG123_OK;
    int encoding = 0, channels = 0;
    long rate = 0;
    if (ok) ok = mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK;
    if (ok) {
        // Clearing every accepted format before allowing one leaves signed 16-bit at the file's
        // rate and channels as the only output.
        mpg123_format_none(handle);
        mpg123_format(handle, rate, channels, MPG123_ENC_SIGNED_16);
        audio.rate = rate;
        audio.channels = channels;
        std::vector<unsigned char> buffer(1 << 16);
        for (;;) {
            size_t done = 0;
            // `done` counts bytes, so it is halved to count shorts. The chunk is appended before
            // the return code is checked, so the last read, the one that reports DONE, is kept.
            int r = mpg123_read(handle, buffer.data(), buffer.size(), &done);
            const short* s = reinterpret_cast<const short*>(buffer.data());
            audio.samples.insert(audio.samples.end(), s, s + done / 2);
            if (r == MPG123_DONE) break;
            // A format change is tolerated. Any other code fails the decode, but samples already
            // read stay in `audio`.
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
                ok = false;
                break;
            }
        }
    }
    // Runs on every path once the handle exists, including a failed open or format query.
    mpg123_close(handle);
    mpg123_delete(handle);
    return ok;
}

// Resets `info`. An open failure returns before any context exists, so there is nothing to close.
bool probeVideo(const std::string& path, VideoInfo& info) {
    info = VideoInfo();
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0) return false;
    bool ok = avformat_find_stream_info(format, nullptr) >= 0;
    // Picks the best video stream, or -1 when the stream info could not be read.
    int index = ok ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    if (index < 0) ok = false;
    if (ok) {
        const AVStream* stream = format->streams[index];
        info.codec = avcodec_get_name(stream->codecpar->codec_id);
        info.width = stream->codecpar->width;
        info.height = stream->codecpar->height;
        info.fps = av_q2d(stream->avg_frame_rate);
        // A container with no positive duration leaves `seconds` at 0.
        if (format->duration > 0)
            info.seconds = format->duration / static_cast<double>(AV_TIME_BASE);
        AVPacket* packet = av_packet_alloc();
        // Reads every packet to the end, counting only those of the chosen stream. If the packet
        // cannot be allocated, the loop is skipped and `packets` stays 0.
        while (packet && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) ++info.packets;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    // Runs on every path after a successful open, including when no video stream was found.
    avformat_close_input(&format);
    return ok;
}
