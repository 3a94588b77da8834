// Loopback streams and media files for the streams tests (see StreamsTestSupport.h): the sender
// is the engine's own live writer; the reader is plain libavformat, independent of the engine's
// readers.
#include "tests/streams/StreamsTestSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/VideoRecorder.h"

namespace {

// Milliseconds on the steady clock, which never jumps back; the values only mean something as
// differences, for the read deadlines and the sender's pacing.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Shared by readMedia and the interrupt callback. readMedia moves lastActivity forward on each
// packet; limitMs 0 means no quiet limit; senderDone, when given, lets a read end soon after the
// sender says it has finished.
struct Deadline {
    int64_t lastActivity = 0;
    int64_t limitMs = 0;
    const std::atomic<bool>* senderDone = nullptr;
};

// Polled by libavformat during blocking calls; a return of 1 aborts the call. With the sender
// done, one second without packets ends the read. Otherwise it ends once the quiet time passes
// limitMs: with a limit of 60000 and the last packet 60001 ms ago, it returns 1.
int interrupted(void* opaque) {
    const auto* d = static_cast<const Deadline*>(opaque);
    const int64_t quiet = nowMs() - d->lastActivity;
    if (d->senderDone != nullptr && *d->senderDone && quiet > 1000) return 1;
    return d->limitMs > 0 && quiet > d->limitMs ? 1 : 0;
}

}  // namespace

// Binding port 0 lets the kernel choose a free loopback port, which getsockname then reads back.
// The result is 0 when the socket, bind or getsockname fails, and tests check for a port above 0.
int freeUdpPort() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(s);
    return port;
}

// When openLive fails, ok stays false and no thread starts, so stop() later finds nothing to join.
// The thread holds its own copies of the writer pointer and the picture. It stamps frame n at
// n*1000/fps ms, so at 25 fps frame 3 is at 120 ms.
PatternSender::PatternSender(const std::string& url, int width, int height, uint8_t r, uint8_t g,
                             uint8_t b, int fps) {
    auto writer = std::make_shared<VideoRecorder>();
    ok = writer->openLive(url, width, height, fps, false);
    if (!ok) return;
    // One solid colour, four bytes per pixel, with alpha fully opaque.
    std::vector<uint8_t> picture(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < picture.size(); i += 4) {
        picture[i] = r;
        picture[i + 1] = g;
        picture[i + 2] = b;
        picture[i + 3] = 255;
    }
    thread = std::thread([this, writer, picture, fps] {
        const int64_t start = nowMs();
        for (int n = 0; !stopping; ++n) {
            writer->addFrameAt(picture.data(), false, int64_t(n) * 1000 / fps);
            writer->waitForQueue();
            // The due time counts from start, not from the previous frame, so a late frame does
            // not push later ones back. When the frame is already late, the wait is 0 or less and
            // the thread does not sleep.
            const int64_t due = start + int64_t(n + 1) * 1000 / fps;
            const int64_t wait = due - nowMs();
            if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
        // Runs only after stop() sets stopping, so the writer is closed on the sender's own
        // thread.
        writer->finish();
    });
}

PatternSender::~PatternSender() {
    stop();
}

// Also called by the destructor. A second call is harmless, because the thread is no longer
// joinable after the first join.
void PatternSender::stop() {
    stopping = true;
    if (thread.joinable()) thread.join();
}

// The read has two limits: opening may take up to waitMs from this call; after that, quietMs (when
// positive) replaces it as the longest gap allowed between packets. All video is decoded to shrunk
// RGB and all audio to 44100 Hz planar stereo floats until reading stops.
DecodedMedia readMedia(const std::string& url, int waitMs, int quietMs,
                       const std::atomic<bool>* senderDone) {
    DecodedMedia media;
    // Sets the log level for the whole process, not only this read.
    av_log_set_level(AV_LOG_QUIET);
    Deadline deadline{nowMs(), waitMs, senderDone};
    AVFormatContext* format = avformat_alloc_context();
    format->interrupt_callback = {&interrupted, &deadline};
    AVDictionary* options = nullptr;
    // A large socket buffer and FIFO, with overruns not fatal, so a burst of UDP packets does not
    // end the read.
    if (url.find("udp://") == 0) {
        av_dict_set(&options, "buffer_size", "8388608", 0);
        av_dict_set(&options, "fifo_size", "1000000", 0);
        av_dict_set(&options, "overrun_nonfatal", "1", 0);
    }
    avformat_network_init();
    int rc = avformat_open_input(&format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    // On failure avformat_open_input frees the context itself, so only the error is set here.
    if (rc < 0) {
        media.error = "cannot open " + url;
        return media;
    }
    // The quiet limit counts from the moment the input opened, not from the call.
    deadline.lastActivity = nowMs();
    if (quietMs > 0) deadline.limitMs = quietMs;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        media.error = "no stream information in " + url;
        avformat_close_input(&format);
        return media;
    }
    const int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVCodecContext* decoders[2] = {nullptr, nullptr};
    const int indices[2] = {videoIndex, audioIndex};
    // Slot 0 is video and slot 1 audio. A stream that is absent, has no decoder or fails to open
    // keeps a null slot, and its packets are dropped.
    for (int k = 0; k < 2; ++k) {
        if (indices[k] < 0) continue;
        const AVCodecParameters* par = format->streams[indices[k]]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (codec == nullptr) continue;
        decoders[k] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[k], par);
        if (avcodec_open2(decoders[k], codec, nullptr) < 0) avcodec_free_context(&decoders[k]);
    }
    SwsContext* scale = nullptr;
    SwrContext* resample = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Drains every frame the decoder has ready. Times are relative to the stream's start: with
    // time_base 1/90000 and pts minus start of 3600, ms is 40. A frame without a timestamp gets
    // -1.
    auto take = [&](int k) {
        const AVStream* stream = format->streams[indices[k]];
        while (avcodec_receive_frame(decoders[k], frame) == 0) {
            const int64_t pts = frame->best_effort_timestamp;
            const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
            const int64_t ms = pts == AV_NOPTS_VALUE
                                   ? -1
                                   : av_rescale_q(pts - start, stream->time_base, {1, 1000});
            if (k == 0) {
                // The size comes from the latest frame; the cached scaler is only rebuilt when
                // that size or format changes.
                media.width = frame->width / DecodedMedia::kShrink;
                media.height = frame->height / DecodedMedia::kShrink;
                scale = sws_getCachedContext(
                    scale, frame->width, frame->height, AVPixelFormat(frame->format), media.width,
                    media.height, AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr);
                DecodedMedia::Picture picture;
                picture.ms = ms;
                picture.rgb.resize(size_t(media.width) * media.height * 3);
                uint8_t* out[1] = {picture.rgb.data()};
                const int stride[1] = {media.width * 3};
                sws_scale(scale, frame->data, frame->linesize, 0, frame->height, out, stride);
                media.pictures.push_back(std::move(picture));
            } else {
                // The resampler is built once, from the first audio frame's layout, format and
                // rate; that frame's time becomes firstSoundMs.
                if (resample == nullptr) {
                    AVChannelLayout stereo;
                    av_channel_layout_default(&stereo, 2);
                    swr_alloc_set_opts2(&resample, &stereo, AV_SAMPLE_FMT_FLTP, 44100,
                                        &frame->ch_layout, AVSampleFormat(frame->format),
                                        frame->sample_rate, 0, nullptr);
                    swr_init(resample);
                    media.firstSoundMs = ms;
                }
                // Each plane gets room for twice the input count plus 64 samples, which covers
                // doubling from 22050 Hz and the resampler's held-back samples. n is the count per
                // channel.
                std::vector<float> l(size_t(frame->nb_samples) * 2 + 64),
                    r(size_t(frame->nb_samples) * 2 + 64);
                uint8_t* out[2] = {reinterpret_cast<uint8_t*>(l.data()),
                                   reinterpret_cast<uint8_t*>(r.data())};
                const int n = swr_convert(resample, out, int(l.size()),
                                          const_cast<const uint8_t**>(frame->extended_data),
                                          frame->nb_samples);
                if (n > 0) {
                    media.left.insert(media.left.end(), l.begin(), l.begin() + n);
                    media.right.insert(media.right.end(), r.begin(), r.begin() + n);
                }
            }
            av_frame_unref(frame);
        }
    };
    // Ends at end of file, on an error, or when the interrupt callback aborts the read.
    while (av_read_frame(format, packet) >= 0) {
        deadline.lastActivity = nowMs();
        for (int k = 0; k < 2; ++k) {
            if (decoders[k] != nullptr && packet->stream_index == indices[k]) {
                avcodec_send_packet(decoders[k], packet);
                take(k);
            }
        }
        av_packet_unref(packet);
    }
    // An empty packet flushes the decoder, so the frames it still holds are taken before it is
    // freed.
    for (int k = 0; k < 2; ++k) {
        if (decoders[k] == nullptr) continue;
        avcodec_send_packet(decoders[k], nullptr);
        take(k);
        avcodec_free_context(&decoders[k]);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(scale);
    swr_free(&resample);
    avformat_close_input(&format);
    return media;
}

// Unequal sizes or empty pictures give the maximum 255, so any less-than check fails.
double meanDifference(const DecodedMedia::Picture& a, const DecodedMedia::Picture& b) {
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 255.0;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / double(a.rgb.size());
}

// The arguments go into the shell line as they are, so callers wrap paths in single quotes.
// Standard output is discarded. The result is -1 when the shell could not run or the program did
// not exit normally, for example when a signal ended it.
int runTork(const std::string& arguments, const std::string& stderrPath) {
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '") +
                                TORK_EXECUTABLE + "' --data '" + TORK_RUNTIME_DIR +
                                "' --windowed " + arguments + " > /dev/null 2> '" + stderrPath +
                                "'";
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Removed first, so files from an earlier run cannot pass a test.
std::string scratchFolder(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / "tork-streams-tests" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// A file that cannot be opened gives an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each line counts once, however often the part appears in it.
int linesWith(const std::string& text, const std::string& part) {
    std::istringstream in(text);
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find(part) != std::string::npos) ++count;
    }
    return count;
}
