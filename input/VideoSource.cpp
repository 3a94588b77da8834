// VideoSource on FFmpeg: demuxing, decoding and scaling on the streaming thread, paced by the
// engine clock (platform::ticks), so on the fixed-step clock the video follows show time; frames
// that fall behind it are skipped.
#include "input/VideoSource.h"

#include "input/LiveVideoSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Platform.h"

namespace {

// Consecutive packets the decoder may refuse before the rest of the file counts as damaged.
constexpr int kMaxBadPackets = 64;

std::string trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

}  // namespace

// ---- VideoConfig -------------------------------------------------------------------------

VideoConfig VideoConfig::parse(const std::string& text) {
    VideoConfig config;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(start, end - start);
        const size_t equals = entry.find('=');
        const std::string key = trim(entry.substr(0, equals));
        const std::string value =
            equals == std::string::npos ? std::string() : trim(entry.substr(equals + 1));
        if (key == "inputDevice") {
            config.inputDevice = value;
        } else if (key == "fileName") {
            config.fileName = value;
            std::replace(config.fileName.begin(), config.fileName.end(), '\\', '/');
        } else if (key == "renderSec") {
            config.renderSec = true;
        } else if (key == "pixelFormat") {
            config.pixelFormat = value;
        }
        start = end + 1;
    }
    return config;
}

VideoConfig VideoConfig::forSource(const std::string& source) {
    VideoConfig config;
    config.fileName = source;
    config.pixelFormat = "PIXELFORMAT_RGB32";
    if (source.find("://") != std::string::npos) {
        config.inputDevice = kStream;
    } else if (source.rfind("/dev/", 0) == 0) {
        config.inputDevice = kCamera;
    } else {
        config.inputDevice = kFile;
    }
    return config;
}

bool VideoConfig::supported() const {
    return (inputDevice == kFile || live()) && !fileName.empty() &&
           (pixelFormat.empty() || pixelFormat == "PIXELFORMAT_RGB32");
}

std::string ffmpegErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string publicSourceName(const std::string& source) {
    const size_t scheme = source.find("://");
    if (scheme == std::string::npos) return source;
    const size_t hostStart = scheme + 3;
    size_t hostEnd = source.find_first_of("/?#", hostStart);
    if (hostEnd == std::string::npos) hostEnd = source.size();
    std::string host = source.substr(hostStart, hostEnd - hostStart);
    const size_t at = host.rfind('@');
    if (at != std::string::npos) host = host.substr(at + 1);
    std::string shown = source.substr(0, hostStart) + host;
    if (hostEnd < source.size() && hostEnd + 1 < source.size()) shown += "/...";
    return shown;
}

// ---- Frame conversion --------------------------------------------------------------------

VideoFrameScaler::~VideoFrameScaler() {
    sws_freeContext(scaler);
}

bool VideoFrameScaler::fit(int w, int h, int& outWidth, int& outHeight) {
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    if (w <= kMaxSide && h <= kMaxSide) {
        outWidth = w;
        outHeight = h;
    } else {
        const double scale = std::min(double(kMaxSide) / w, double(kMaxSide) / h);
        outWidth = std::clamp(int(std::lround(w * scale)), 1, kMaxSide);
        outHeight = std::clamp(int(std::lround(h * scale)), 1, kMaxSide);
    }
    return true;
}

bool VideoFrameScaler::convert(const AVFrame* frame, int outWidth, int outHeight, uint8_t* out) {
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0) return false;
    // The full-range ("J") YUV formats some decoders give (MJPEG) are deprecated in the scaler,
    // which warns about them on every frame: hand it the plain format and say the range.
    AVPixelFormat format = AVPixelFormat(frame->format);
    bool sourceFullRange = frame->color_range == AVCOL_RANGE_JPEG;
    switch (format) {
        case AV_PIX_FMT_YUVJ420P: format = AV_PIX_FMT_YUV420P, sourceFullRange = true; break;
        case AV_PIX_FMT_YUVJ422P: format = AV_PIX_FMT_YUV422P, sourceFullRange = true; break;
        case AV_PIX_FMT_YUVJ444P: format = AV_PIX_FMT_YUV444P, sourceFullRange = true; break;
        case AV_PIX_FMT_YUVJ440P: format = AV_PIX_FMT_YUV440P, sourceFullRange = true; break;
        case AV_PIX_FMT_YUVJ411P: format = AV_PIX_FMT_YUV411P, sourceFullRange = true; break;
        default: break;
    }
    SwsContext* previous = scaler;
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, format, outWidth,
                                  outHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                  nullptr);
    if (scaler == nullptr) return false;
    if (scaler != previous || sourceFullRange != this->fullRange) {
        int* inverse = nullptr;
        int* table = nullptr;
        int sourceRange = 0, destinationRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(scaler, &inverse, &sourceRange, &table, &destinationRange,
                                     &brightness, &contrast, &saturation) >= 0) {
            sws_setColorspaceDetails(scaler, inverse, sourceFullRange ? 1 : 0, table, destinationRange,
                                     brightness, contrast, saturation);
        }
        this->fullRange = sourceFullRange;
    }
    // Written bottom-up: the last row of the buffer is the top of the picture, the layout the
    // texture upload expects (row 0 at texture coordinate 0, drawn at the bottom).
    const int stride = outWidth * 4;
    uint8_t* destination[4] = {out + size_t(outHeight - 1) * size_t(stride), nullptr,
                               nullptr, nullptr};
    int destinationStride[4] = {-stride, 0, 0, 0};
    return sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, destination,
                     destinationStride) > 0;
}

// ---- Opening and decoding ----------------------------------------------------------------

VideoSource::VideoSource() = default;

VideoSource::~VideoSource() {
    stop();
    close();
}

void VideoSource::close() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    streamIndex = -1;
    outWidth = outHeight = 0;
    rate = 0.0;
}

bool VideoSource::open(const VideoConfig& config) {
    stop();
    close();
    live.reset();
    errorText.clear();
    if (!config.supported()) {
        errorText = "cannot play video " + publicSourceName(config.fileName) +
                    ": not a source this engine reads";
        return false;
    }
    if (config.live()) {
        live = std::make_unique<LiveVideoSource>(config.fileName, config.inputDevice ==
                                                 VideoConfig::kCamera, config.stallMs,
                                                 config.retryMs);
        if (!live->open()) {
            errorText = live->error();
            live.reset();
            return false;
        }
        return true;
    }
    const std::string name = "cannot play video " + config.fileName + ": ";
    // A damaged file would otherwise fill standard error with the decoder's complaints.
    av_log_set_level(platform::verbose() ? AV_LOG_WARNING : AV_LOG_QUIET);

    int rc = avformat_open_input(&format, config.fileName.c_str(), nullptr, nullptr);
    if (rc >= 0) rc = avformat_find_stream_info(format, nullptr);
    if (rc < 0) {
        errorText = name + ffmpegErrorText(rc);
        close();
        return false;
    }
    const AVCodec* decoder = nullptr;
    streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || decoder == nullptr) {
        errorText = name + "it holds no video this engine decodes";
        close();
        return false;
    }
    AVStream* stream = format->streams[streamIndex];
    codec = avcodec_alloc_context3(decoder);
    if (codec == nullptr || avcodec_parameters_to_context(codec, stream->codecpar) < 0 ||
        avcodec_open2(codec, decoder, nullptr) < 0) {
        errorText = name + "its video cannot be decoded";
        close();
        return false;
    }
    // Larger sources are scaled down to fit 512 x 512, keeping their shape.
    if (!VideoFrameScaler::fit(codec->width, codec->height, outWidth, outHeight)) {
        errorText = name + "its picture size cannot be shown";
        close();
        return false;
    }
    rate = av_q2d(av_guess_frame_rate(format, stream, nullptr));
    if (!(rate > 0.0 && rate <= 1000.0)) rate = 25.0;
    frameDurationMs = 1000.0 / rate;
    timeBase = av_q2d(stream->time_base);
    if (!(timeBase > 0.0)) timeBase = 1.0 / rate;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        estimatedLengthMs = std::llround(double(stream->duration) * timeBase * 1000.0);
    } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        estimatedLengthMs = format->duration / (AV_TIME_BASE / 1000);
    }

    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (frame == nullptr || packet == nullptr) {
        close();
        return false;
    }
    pixels.assign(size_t(outWidth) * size_t(outHeight) * 4, 0);
    {
        std::lock_guard<std::mutex> lock(mutex);
        paused = false;
        seekPending = false;
        stopRequested = false;
    }
    firstPts = INT64_MIN;
    lastFileMs = -1;
    fileLengthMs = 0;
    loopOffsetMs = 0;
    draining = false;
    badPackets = 0;
    // The first frame proves the file decodes; it is the first one handed out.
    if (decodeNext() != Decoded::Frame) {
        errorText = name + "no frame of it decodes";
        close();
        return false;
    }
    framesThisPass = 1;
    return true;
}

VideoSource::Decoded VideoSource::decodeNext() {
    for (;;) {
        int result = avcodec_receive_frame(codec, frame);
        if (result == 0) {
            const int64_t pts = frame->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE && firstPts == INT64_MIN) firstPts = pts;
            int64_t ms = lastFileMs < 0 ? 0 : lastFileMs + std::llround(frameDurationMs);
            if (pts != AV_NOPTS_VALUE) {
                ms = std::max<int64_t>(0, std::llround(double(pts - firstPts) * timeBase * 1000.0));
            }
            const bool converted = scaler.convert(frame, outWidth, outHeight, pixels.data());
            av_frame_unref(frame);
            if (!converted) {
                if (++badPackets > kMaxBadPackets) return Decoded::Error;
                continue;
            }
            frameMs = ms;
            lastFileMs = ms;
            return Decoded::Frame;
        }
        if (result == AVERROR_EOF) return Decoded::End;
        if (result != AVERROR(EAGAIN) || draining) return Decoded::Error;

        result = av_read_frame(format, packet);
        if (result < 0) {
            // End of the file (or a read error): let the decoder give out what it still holds.
            avcodec_send_packet(codec, nullptr);
            draining = true;
            continue;
        }
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet);
            continue;
        }
        result = avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        if (result < 0 && result != AVERROR(EAGAIN)) {
            // A damaged packet is skipped; a long run of them ends the file.
            if (++badPackets > kMaxBadPackets) return Decoded::Error;
        } else {
            badPackets = 0;
        }
    }
}

bool VideoSource::seekFile(int64_t fileMs) {
    const int64_t base = firstPts == INT64_MIN ? 0 : firstPts;
    const int64_t target = base + std::llround(double(fileMs) / 1000.0 / timeBase);
    if (av_seek_frame(format, streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(format, streamIndex, base, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0) {
        return false;
    }
    avcodec_flush_buffers(codec);
    draining = false;
    badPackets = 0;
    lastFileMs = -1;
    return true;
}

// ---- Streaming thread --------------------------------------------------------------------

bool VideoSource::run(FrameProc proc) {
    if (live) return live->run(std::move(proc));
    if (format == nullptr || streamer.joinable()) return false;
    frameProc = std::move(proc);
    {
        std::lock_guard<std::mutex> lock(mutex);
        const uint32_t now = platform::ticks();
        originTick = now;
        if (seekPending) seekTick = now;
        if (paused) pausedAt = now;  // a pause from before the start holds the video at 0
        stopRequested = false;
        state = State::Decoding;
        delivered = 0;
    }
    streamer = std::thread([this] { streamLoop(); });
    return true;
}

void VideoSource::pause() {
    if (live) return live->pause();
    std::lock_guard<std::mutex> lock(mutex);
    if (paused) return;
    paused = true;
    pausedAt = platform::ticks();
    changed.notify_all();
}

void VideoSource::resume() {
    if (live) return live->resume();
    std::lock_guard<std::mutex> lock(mutex);
    if (!paused) return;
    paused = false;
    // The video carries on where it stopped: shift its time origin by the pause.
    originTick += platform::ticks() - pausedAt;
    // The streamer has yet to wake: until it has, the video is not settled (a fixed-step frame
    // would otherwise take the state as still paused and go without its frame).
    if (state == State::Paused) state = State::Decoding;
    changed.notify_all();
}

void VideoSource::requestStop() {
    if (live) return live->requestStop();
    std::lock_guard<std::mutex> lock(mutex);
    stopRequested = true;
    changed.notify_all();
}

void VideoSource::stop() {
    if (live) return live->stop();
    requestStop();
    if (streamer.joinable()) streamer.join();
    std::lock_guard<std::mutex> lock(mutex);
    state = State::Idle;
}

void VideoSource::seek(int64_t ms) {
    if (live) return;  // a live source has no past to go back to
    std::lock_guard<std::mutex> lock(mutex);
    seekPending = true;
    seekMs = std::max<int64_t>(ms, 0);
    seekTick = platform::ticks();
    changed.notify_all();
}

void VideoSource::setState(State s, uint32_t due) {
    std::lock_guard<std::mutex> lock(mutex);
    state = s;
    dueTick = due;
    changed.notify_all();
}

int64_t VideoSource::deliveredFrames() {
    if (live) return live->deliveredFrames();
    std::lock_guard<std::mutex> lock(mutex);
    return delivered;
}

void VideoSource::waitUntilSettled(uint32_t now, int64_t framesTaken, uint32_t maxWaitMs) {
    if (live) return;  // a live source follows no clock: what has come has come
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::milliseconds(maxWaitMs), [&] {
        switch (state) {
            case State::Idle:
            case State::Paused:
            case State::Ended:
                return true;
            case State::Delivering:
                // A frame the owner has finished with is on its way out of the procedure.
                return delivered > framesTaken;
            case State::Waiting:
                return !seekPending && int32_t(dueTick - now) > 0;
            case State::Decoding:
                return false;
        }
        return true;
    });
}

bool VideoSource::waitForDue(uint32_t due) {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (stopRequested || seekPending || paused) return false;
        if (int32_t(platform::ticks() - due) >= 0) return true;
        // The engine clock may be the fixed-step one, which moves only with the frame loop, so
        // this polls it rather than sleeping for a computed time.
        changed.wait_for(lock, std::chrono::milliseconds(1));
    }
}

void VideoSource::streamLoop() {
    bool haveFrame = true;  // open() has decoded the first frame
    for (;;) {
        int64_t seekTo = -1;
        uint32_t seekAt = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            while (paused && !stopRequested && !seekPending) {
                state = State::Paused;
                changed.notify_all();
                changed.wait(lock);
            }
            if (stopRequested) break;
            state = State::Decoding;
            changed.notify_all();
            if (seekPending) {
                seekPending = false;
                seekTo = seekMs;
                seekAt = seekTick;
            }
        }
        if (seekTo >= 0) {
            haveFrame = seekVideo(seekTo);
            std::lock_guard<std::mutex> lock(mutex);
            originTick = seekAt - uint32_t(seekTo);
        }
        if (!haveFrame) {
            const Decoded result = decodeNext();
            if (result != Decoded::Frame) {
                // The end of the file (or damage that ends it): the show runs longer than any
                // video, so the video starts over rather than freezing on its last frame. A pass
                // that gave no frame at all ends the source.
                if (framesThisPass == 0 || !rewind()) break;
                continue;
            }
            ++framesThisPass;
            haveFrame = true;
        }
        uint32_t due = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            due = originTick + uint32_t(loopOffsetMs + frameMs);
        }
        // Behind show time (the owner takes at most one frame per drawn frame, and its frames
        // may be further apart than the video's): a frame whose successor is due already is
        // passed over, so the picture keeps up with the show and its music.
        // The check is made again once the frame is due: the clock may have moved on while
        // this thread waited (on the fixed-step clock, by a whole engine frame).
        const int32_t frameLength = int32_t(std::llround(frameDurationMs));
        if (int32_t(platform::ticks() - due) >= frameLength) {
            haveFrame = false;
            continue;
        }
        setState(State::Waiting, due);
        if (!waitForDue(due)) continue;  // stop, seek or pause: the frame is kept
        if (int32_t(platform::ticks() - due) >= frameLength) {
            haveFrame = false;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            state = State::Delivering;
            ++delivered;
            changed.notify_all();
        }
        frameProc(pixels.data(), outWidth, outHeight);
        haveFrame = false;
    }
    setState(State::Ended);
}

bool VideoSource::rewind() {
    fileLengthMs = lastFileMs + std::llround(frameDurationMs);
    loopOffsetMs += fileLengthMs;
    framesThisPass = 0;
    return seekFile(0);
}

bool VideoSource::seekVideo(int64_t ms) {
    const int64_t threshold = std::llround(frameDurationMs / 2);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Video time `ms` lies in pass ms / length of the looping video.
        const int64_t length = fileLengthMs > 0 ? fileLengthMs : estimatedLengthMs;
        const int64_t passes = length > 0 ? ms / length : 0;
        const int64_t fileMs = ms - passes * length;
        loopOffsetMs = passes * length;
        framesThisPass = 0;
        if (!seekFile(fileMs)) return false;
        // Decode up to the frame shown at `fileMs`: the first that starts no earlier than half
        // a frame before it.
        while (decodeNext() == Decoded::Frame) {
            ++framesThisPass;
            if (frameMs >= fileMs - threshold) return true;
        }
        if (framesThisPass == 0) break;
        // The end came first: the last frame decoded is the file's last, which gives its real
        // length. Within it, that last frame is the one shown; past it, seek again.
        if (fileLengthMs == 0) fileLengthMs = lastFileMs + std::llround(frameDurationMs);
        if (fileMs < fileLengthMs) return true;
    }
    // Nothing found where the position should be: show the file from its start from now on.
    loopOffsetMs = ms;
    framesThisPass = 0;
    if (!seekFile(0) || decodeNext() != Decoded::Frame) return false;
    framesThisPass = 1;
    return true;
}
