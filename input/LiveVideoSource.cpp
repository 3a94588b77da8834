// LiveVideoSource on FFmpeg: libavdevice's V4L2 input for cameras, libavformat's protocols for
// streams, opened with the demuxer's buffering off and the decoder in low-delay mode. An
// interrupt callback ends any blocking read when a stop is asked for or the source has been
// silent too long, so neither thread can hang on a dead network.
#include "input/LiveVideoSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <mutex>

#include "platform/Messages.h"
#include "platform/Platform.h"

namespace {

// The steady clock is used so that a change to the wall clock neither sets off nor hides the stall
// timeout.
int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// %g prints 3000 ms as "3 s" and 2500 ms as "2.5 s".
std::string seconds(int ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
    return text;
}

}  // namespace

// A stall or retry time of 0 or less becomes 3000 ms. shownName reads the member source, which is
// declared first and so is already set.
LiveVideoSource::LiveVideoSource(std::string source_, bool device_, int stallMs_, int retryMs_)
    : source(std::move(source_)),
      shownName(publicSourceName(source)),
      device(device_),
      stallMs(stallMs_ > 0 ? stallMs_ : 3000),
      retryMs(retryMs_ > 0 ? retryMs_ : 3000) {}

// stop() joins both threads before disconnect() frees the FFmpeg contexts the reader thread uses.
LiveVideoSource::~LiveVideoSource() {
    stop();
    disconnect();
}

// FFmpeg calls this during blocking I/O; a return of 1 makes the call fail with AVERROR_EXIT.
// Because touch() runs after each packet, a source silent for more than stallMs is cut off.
int LiveVideoSource::interruptCallback(void* opaque) {
    auto* self = static_cast<LiveVideoSource*>(opaque);
    if (self->stopFlag.load()) return 1;
    return steadyMs() - self->lastActivityMs.load() > self->stallMs ? 1 : 0;
}

void LiveVideoSource::touch() {
    lastActivityMs = steadyMs();
}

// For a stream only the name is checked; format stays null, so readerLoop connects on its first
// pass.
bool LiveVideoSource::open() {
    if (source.empty()) {
        errorText = "no video source named";
        return false;
    }
    if (!device) return true;
    std::string error;
    if (!connect(error)) {
        errorText = "cannot open camera " + shownName + ": " + error;
        return false;
    }
    return true;
}

bool LiveVideoSource::connect(std::string& error) {
    static std::once_flag devicesRegistered;
    // call_once registers the devices and networking once per process, even when connect runs on
    // several threads.
    std::call_once(devicesRegistered, [] {
        avdevice_register_all();
        avformat_network_init();
    });
    av_log_set_level(platform::verbose() ? AV_LOG_WARNING : AV_LOG_QUIET);
    // Freeing the previous contexts first lets connect be called again for a reconnection.
    disconnect();
    const AVInputFormat* input = nullptr;
    if (device) {
        input = av_find_input_format("video4linux2");
        if (input == nullptr) {
            error = "this build of FFmpeg has no camera input";
            return false;
        }
    }
    format = avformat_alloc_context();
    if (format == nullptr) {
        error = "out of memory";
        return false;
    }
    // The callback goes on the context before opening, so the open and the probe can be
    // interrupted too.
    format->interrupt_callback.callback = &LiveVideoSource::interruptCallback;
    format->interrupt_callback.opaque = this;
    // No reading ahead: a frame is decoded as soon as its packets are in.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "fflags", "nobuffer", 0);
    av_dict_set(&options, "probesize", "500000", 0);
    av_dict_set(&options, "analyzeduration", "1000000", 0);
    // Starts the stall clock from this attempt rather than from the last activity.
    touch();
    int rc = avformat_open_input(&format, source.c_str(), input, &options);
    av_dict_free(&options);
    if (rc < 0) {
        // avformat_open_input frees the context on failure.
        format = nullptr;
        // Checks stopFlag first because a stop also makes the callback end the call with
        // AVERROR_EXIT.
        error = stopFlag             ? "stopped"
                : rc == AVERROR_EXIT ? "nothing received for " + seconds(stallMs)
                                     : ffmpegErrorText(rc);
        return false;
    }
    touch();
    rc = avformat_find_stream_info(format, nullptr);
    if (rc < 0) {
        error =
            rc == AVERROR_EXIT ? "nothing received for " + seconds(stallMs) : ffmpegErrorText(rc);
        disconnect();
        return false;
    }
    const AVCodec* decoder = nullptr;
    // Negative when the source has no video stream; decoder is filled with a decoder for the
    // chosen stream.
    streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (streamIndex < 0 || decoder == nullptr) {
        error = "it carries no video";
        disconnect();
        return false;
    }
    codec = avcodec_alloc_context3(decoder);
    if (codec == nullptr ||
        avcodec_parameters_to_context(codec, format->streams[streamIndex]->codecpar) < 0) {
        error = "cannot decode its video";
        disconnect();
        return false;
    }
    // Frame threads each hold a frame back; slices do not.
    codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    codec->thread_type = FF_THREAD_SLICE;
    if (avcodec_open2(codec, decoder, nullptr) < 0) {
        error = "cannot decode its video";
        disconnect();
        return false;
    }
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (frame == nullptr || packet == nullptr) {
        error = "out of memory";
        disconnect();
        return false;
    }
    return true;
}

// The FFmpeg free calls set their pointers to null, so format == nullptr afterwards tells
// readerLoop to connect again, and a second call does nothing more.
void LiveVideoSource::disconnect() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    streamIndex = -1;
    connected = false;
}

// A second run() while the reader thread is still joinable is refused. stopFlag serves the
// interrupt callback and stopping serves the condition-variable waits, so both are cleared.
bool LiveVideoSource::run(FrameProc proc) {
    if (reader.joinable() || source.empty()) return false;
    frameProc = std::move(proc);
    stopFlag = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
        delivered = 0;
    }
    reader = std::thread([this] { readerLoop(); });
    streamer = std::thread([this] { streamLoop(); });
    return true;
}

void LiveVideoSource::pause() {
    std::lock_guard<std::mutex> lock(mutex);
    paused = true;
}

void LiveVideoSource::resume() {
    std::lock_guard<std::mutex> lock(mutex);
    paused = false;
    changed.notify_all();
}

// stopFlag is set before taking the lock, so a blocking FFmpeg read ends at its next callback;
// notify_all wakes streamLoop and any waitBeforeRetry.
void LiveVideoSource::requestStop() {
    stopFlag = true;
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
    changed.notify_all();
}

// Requesting the stop before joining matters: the threads only leave their loops once stopFlag or
// stopping is set.
void LiveVideoSource::stop() {
    requestStop();
    if (reader.joinable()) reader.join();
    if (streamer.joinable()) streamer.join();
}

int64_t LiveVideoSource::deliveredFrames() {
    std::lock_guard<std::mutex> lock(mutex);
    return delivered;
}

bool LiveVideoSource::waitBeforeRetry(int ms) {
    std::unique_lock<std::mutex> lock(mutex);
    // wait_for with a predicate returns true when stopping became true, so the result is negated.
    return !changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping; });
}

// ---- Reader thread -----------------------------------------------------------------------

void LiveVideoSource::readerLoop() {
    // The user has been told the source is not there; its return gets a line too.
    bool down = false;
    // Each pass connects if needed, reads until the source fails, disconnects, says once that it
    // is down and waits retryMs.
    while (!stopFlag) {
        // A device that open() opened is read as it is the first time.
        if (format == nullptr) {
            std::string error;
            if (!connect(error)) {
                if (stopFlag) break;
                if (!down) {
                    platform::say("video source %s: cannot open it (%s); trying again every %s",
                                  shownName.c_str(), error.c_str(), seconds(retryMs).c_str());
                    down = true;
                }
                // A stop during the wait ends the loop at once rather than after another
                // connection attempt.
                if (!waitBeforeRetry(retryMs)) break;
                continue;
            }
        }
        // readFrames clears down when a frame gets through, so the next failure is reported again.
        const std::string reason = readFrames(down);
        disconnect();
        // A read that ended because of a stop gets no message.
        if (stopFlag) break;
        if (!down) {
            platform::say(
                "video source %s stopped (%s): the last picture stays; trying again "
                "every %s",
                shownName.c_str(), reason.c_str(), seconds(retryMs).c_str());
            down = true;
        }
        if (!waitBeforeRetry(retryMs)) break;
    }
    disconnect();
}

std::string LiveVideoSource::readFrames(bool& down) {
    touch();
    for (;;) {
        // Blocks until a packet arrives; the interrupt callback ends it on a stop or after stallMs
        // of silence.
        int rc = av_read_frame(format, packet);
        if (rc < 0) {
            if (stopFlag) return "stopped";
            if (rc == AVERROR_EXIT) return "nothing received for " + seconds(stallMs);
            if (rc == AVERROR_EOF) return "it ended";
            return ffmpegErrorText(rc);
        }
        touch();
        // Packets of other streams, such as audio, are dropped unread.
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet);
            continue;
        }
        rc = avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        if (rc < 0 && rc != AVERROR(EAGAIN)) continue;  // a damaged packet: on to the next
        // Drains every frame the decoder has ready after this packet.
        while (avcodec_receive_frame(codec, frame) == 0) {
            const bool published = publish(frame);
            av_frame_unref(frame);
            // connected is cleared by disconnect, so only the first published frame after each
            // connection prints a line.
            if (published && !connected) {
                connected = true;
                if (down) {
                    platform::say("video source %s is back", shownName.c_str());
                    down = false;
                } else {
                    platform::log("video source %s: receiving", shownName.c_str());
                }
            }
        }
    }
}

// The frame is scaled into spare outside the lock, so the mutex is only held for a swap. The swap
// leaves the old latest buffer in spare for reuse by the next resize.
bool LiveVideoSource::publish(AVFrame* decoded) {
    int width = 0, height = 0;
    // A frame that fit() rejects is dropped and does not count toward receiving().
    if (!VideoFrameScaler::fit(decoded->width, decoded->height, width, height)) return false;
    spare.pixels.resize(size_t(width) * size_t(height) * 4);
    if (!scaler.convert(decoded, width, height, spare.pixels.data())) return false;
    spare.width = width;
    spare.height = height;
    std::lock_guard<std::mutex> lock(mutex);
    std::swap(spare, latest);
    ++latestNumber;
    changed.notify_all();
    return true;
}

// ---- Streaming thread --------------------------------------------------------------------

void LiveVideoSource::streamLoop() {
    // The streaming thread holds the mutex except while the procedure runs.
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // While paused the reader keeps replacing latest, so on resume only the newest frame goes
        // out.
        changed.wait(lock,
                     [&] { return stopping || (!paused && latestNumber != deliveredNumber); });
        if (stopping) break;
        // Only the newest frame goes out; any that came while the last one was out are passed
        // over, so the picture is never more than a frame behind the source.
        deliveredNumber = latestNumber;
        // latest, delivering and spare swap buffers, so no frame is copied between threads.
        std::swap(latest, delivering);
        ++delivered;
        // Unlocked during the procedure, so the reader can publish and the main thread can pause
        // or stop meanwhile.
        lock.unlock();
        frameProc(delivering.pixels.data(), delivering.width, delivering.height);
        lock.lock();
    }
}
