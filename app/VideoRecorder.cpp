// MP4 writing with libavformat/libavcodec: video frames converted from RGBA with libswscale,
// audio buffered into the AAC encoder's frame size and converted to its planar float format.
// The caller's thread only copies pictures and samples into a queue; the encoding thread takes
// them out in order, so the file is the same as if each had been encoded at once.
#include "app/VideoRecorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/rational.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "input/VideoSource.h"

namespace {

constexpr int kSampleRate = 44100;
// Pictures waiting to be encoded at most; the main thread waits when the encoder falls behind
// (live: the picture is dropped instead).
constexpr int kQueuedPictures = 3;
// Live: sound blocks waiting at most (about two seconds of frames); more are dropped.
constexpr size_t kQueuedLiveItems = 128;

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct VideoRecorder::State {
    std::string finalPath;
    std::string tempPath;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* videoFrame = nullptr;
    AVFrame* audioFrame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    SwrContext* resample = nullptr;
    std::vector<int16_t> pendingAudio;  // interleaved stereo not yet a whole encoder frame
    int64_t audioSamples = 0;
    int64_t picturesEncoded = 0;
    int width = 0;
    int height = 0;
    bool headerWritten = false;
    bool live = false;
    int64_t lastPts = INT64_MIN;  // live: the time of the last picture encoded
    // Live: steady-clock ms after which a blocked write gives up (see endWritesWithin).
    std::atomic<int64_t> abortWritesAt{INT64_MAX};
    int64_t frameTicks = 1;       // a picture's nominal length in the video time base

    ~State() {
        sws_freeContext(scale);
        swr_free(&resample);
        av_frame_free(&videoFrame);
        av_frame_free(&audioFrame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format != nullptr) {
            if (format->pb != nullptr) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends `frame` (null flushes) to `codec` and writes every packet it gives back.
    bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error) {
        int rc = avcodec_send_frame(codec, frame);
        if (rc < 0) {
            error = "cannot encode: " + ffmpegErrorText(rc);
            return false;
        }
        for (;;) {
            rc = avcodec_receive_packet(codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) {
                error = "cannot encode: " + ffmpegErrorText(rc);
                return false;
            }
            // Every picture lasts one frame; without a duration the last one would end the file
            // at its own start and readers would drop it.
            if (codec->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration == 0) {
                packet->duration = frameTicks;
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0) {
                error = "cannot write: " + ffmpegErrorText(rc);
                return false;
            }
        }
    }

    // Converts one RGBA picture (rows top first, or bottom first with `bottomUp`) and encodes
    // it as the next picture (live: the picture shown at `ms`).
    bool encodePicture(const uint8_t* rgba, bool bottomUp, int64_t ms, std::string& error) {
        if (live) {
            if (ms <= lastPts) return true;  // two pictures in the same millisecond
            lastPts = ms;
        }
        av_frame_make_writable(videoFrame);
        const int rowBytes = width * 4;
        // A negative stride from the last row reads a bottom-up picture top row first.
        const uint8_t* source[1] = {
            bottomUp ? rgba + static_cast<size_t>(height - 1) * rowBytes : rgba};
        const int stride[1] = {bottomUp ? -rowBytes : rowBytes};
        sws_scale(scale, source, stride, 0, height, videoFrame->data, videoFrame->linesize);
        videoFrame->pts = live ? ms : picturesEncoded;
        if (!encode(video, videoStream, videoFrame, error)) return false;
        ++picturesEncoded;
        return true;
    }

    // Buffers interleaved stereo samples and encodes every whole encoder frame of them; `skip`
    // samples dropped before them leave a gap of their length.
    bool encodeSamples(const int16_t* samples, int count, std::string& error, int64_t skip = 0) {
        audioSamples += skip;
        pendingAudio.insert(pendingAudio.end(), samples, samples + count * 2);
        const int frameSize = audio->frame_size;
        size_t used = 0;
        bool ok = true;
        while (ok && pendingAudio.size() - used >= static_cast<size_t>(frameSize) * 2) {
            av_frame_make_writable(audioFrame);
            const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(&pendingAudio[used])};
            swr_convert(resample, audioFrame->data, frameSize, in, frameSize);
            audioFrame->pts = audioSamples;
            audioSamples += frameSize;
            used += static_cast<size_t>(frameSize) * 2;
            ok = encode(audio, audioStream, audioFrame, error);
        }
        pendingAudio.erase(pendingAudio.begin(), pendingAudio.begin() + used);
        return ok;
    }
};

// What the main thread hands to the encoding thread: pictures and samples in the order added.
struct VideoRecorder::Queue {
    struct Item {
        bool picture = false;
        bool bottomUp = false;
        int64_t ms = -1;         // live pictures: when shown
        int64_t skipBefore = 0;  // live sound: samples dropped just before these
        std::vector<uint8_t> pixels;
        std::vector<int16_t> samples;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Item> items;
    int queuedPictures = 0;
    std::vector<std::vector<uint8_t>> spare;  // picture buffers to use again
    bool closing = false;
    bool failed = false;
    bool busy = false;            // the encoding thread is working on an item
    int64_t dropped = 0;          // live pictures not queued
    int64_t skippedSamples = 0;   // live sound not queued, owed to the next block
    std::string error;
    std::thread thread;
};

VideoRecorder::VideoRecorder() = default;

VideoRecorder::~VideoRecorder() {
    stopEncoding();
    // An unfinished recording leaves nothing behind.
    if (state_ && !state_->tempPath.empty()) {
        const std::string temp = state_->tempPath;
        state_.reset();
        std::error_code ec;
        std::filesystem::remove(temp, ec);
    }
}

bool VideoRecorder::open(const std::string& path, int width, int height, int fps,
                         bool withAudio) {
    if (fps <= 0) {
        error_ = "the frame rate must be positive";
        return false;
    }
    return openTimed(path, width, height, 1, fps, withAudio);
}

bool VideoRecorder::openFrameMs(const std::string& path, int width, int height, int frameMs,
                                bool withAudio) {
    if (frameMs <= 0) {
        error_ = "the frame duration must be positive";
        return false;
    }
    return openTimed(path, width, height, frameMs, 1000, withAudio);
}

const char* VideoRecorder::liveFormatFor(const std::string& target) {
    const size_t scheme = target.find("://");
    if (scheme != std::string::npos) {
        std::string name = target.substr(0, scheme);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name == "udp" || name == "srt") return "mpegts";
        if (name == "rtmp" || name == "rtmps") return "flv";
        if (name == "file") return "mp4";
        return nullptr;
    }
    std::string ext = std::filesystem::path(target).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".mkv" ? "matroska" : "mp4";
}

bool VideoRecorder::openLive(const std::string& target, int width, int height, int fps,
                             bool withAudio) {
    const char* formatName = liveFormatFor(target);
    if (formatName == nullptr) {
        error_ = "only udp://, srt://, rtmp:// and rtmps:// addresses can be sent to";
        return false;
    }
    if (fps <= 0) {
        error_ = "the frame rate must be positive";
        return false;
    }
    return openTimed(target, width, height, 1, 1000, withAudio, formatName, fps);
}

bool VideoRecorder::openTimed(const std::string& path, int width, int height, int num, int den,
                              bool withAudio, const char* formatName, int liveFps) {
    AVRational frame{};
    av_reduce(&frame.num, &frame.den, num, den, 1 << 30);
    live_ = liveFps > 0;
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.finalPath = path;
    // Offline, the file is made under a temporary name and moved into place when complete; a
    // live file is the recording itself, written where it will stay.
    s.tempPath = live_ ? std::string() : path + ".part";
    const std::string& writePath = live_ ? path : s.tempPath;
    s.width = width;
    s.height = height;
    s.live = live_;
    if (live_) {
        static std::once_flag network;
        std::call_once(network, [] { avformat_network_init(); });
        // Live pictures last one display frame of milliseconds.
        s.frameTicks = std::max<int64_t>(1, (1000 + liveFps / 2) / liveFps);
    }
    if (avformat_alloc_output_context2(&s.format, nullptr, formatName, writePath.c_str()) < 0) {
        error_ = std::string("cannot create a ") + formatName + " output";
        return false;
    }
    const AVCodec* videoCodec = avcodec_find_encoder_by_name("libx264");
    if (videoCodec == nullptr) videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (videoCodec == nullptr) {
        error_ = "no H.264 or MPEG-4 encoder";
        return false;
    }
    s.videoStream = avformat_new_stream(s.format, nullptr);
    s.video = avcodec_alloc_context3(videoCodec);
    s.video->width = width;
    s.video->height = height;
    // Exactly one picture per time-base step, however long a picture lasts.
    s.video->time_base = frame;
    s.video->framerate = live_ ? AVRational{liveFps, 1} : av_inv_q(frame);
    s.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // A key picture every two seconds; live, every second, so a receiver that joins late (or a
    // killed recording's last fragment) waits at most a second.
    s.video->gop_size = live_ ? liveFps : std::max(1, static_cast<int>(2.0 / av_q2d(frame) + 0.5));
    // No B-frames: with them the MP4 edit list hides the first picture from some readers.
    s.video->max_b_frames = 0;
    if (videoCodec->id == AV_CODEC_ID_H264) {
        av_opt_set(s.video->priv_data, "preset", live_ ? "ultrafast" : "veryfast", 0);
        av_opt_set(s.video->priv_data, "crf", "20", 0);
        // Live: no look-ahead, so each picture leaves the encoder as soon as it is encoded.
        if (live_) av_opt_set(s.video->priv_data, "tune", "zerolatency", 0);
    } else {
        s.video->bit_rate = 4000000;
    }
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(s.video, videoCodec, nullptr);
    if (rc < 0) {
        error_ = "cannot open the video encoder: " + ffmpegErrorText(rc);
        return false;
    }
    avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
    s.videoStream->time_base = s.video->time_base;

    if (withAudio) {
        const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (audioCodec == nullptr) {
            error_ = "no AAC encoder";
            return false;
        }
        s.audioStream = avformat_new_stream(s.format, nullptr);
        s.audio = avcodec_alloc_context3(audioCodec);
        s.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        s.audio->sample_rate = kSampleRate;
        s.audio->bit_rate = 160000;
        av_channel_layout_default(&s.audio->ch_layout, 2);
        s.audio->time_base = AVRational{1, kSampleRate};
        if (s.format->oformat->flags & AVFMT_GLOBALHEADER) {
            s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        rc = avcodec_open2(s.audio, audioCodec, nullptr);
        if (rc < 0) {
            error_ = "cannot open the audio encoder: " + ffmpegErrorText(rc);
            return false;
        }
        avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);
        s.audioStream->time_base = s.audio->time_base;
        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        if (swr_alloc_set_opts2(&s.resample, &s.audio->ch_layout, AV_SAMPLE_FMT_FLTP,
                                kSampleRate, &stereo, AV_SAMPLE_FMT_S16, kSampleRate, 0,
                                nullptr) < 0 ||
            swr_init(s.resample) < 0) {
            error_ = "cannot convert audio";
            return false;
        }
        s.audioFrame = av_frame_alloc();
        s.audioFrame->format = AV_SAMPLE_FMT_FLTP;
        s.audioFrame->nb_samples = s.audio->frame_size;
        s.audioFrame->sample_rate = kSampleRate;
        av_channel_layout_copy(&s.audioFrame->ch_layout, &s.audio->ch_layout);
        av_frame_get_buffer(s.audioFrame, 0);
    }

    s.videoFrame = av_frame_alloc();
    s.videoFrame->format = AV_PIX_FMT_YUV420P;
    s.videoFrame->width = width;
    s.videoFrame->height = height;
    av_frame_get_buffer(s.videoFrame, 0);
    s.packet = av_packet_alloc();
    s.scale = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR, nullptr, nullptr, nullptr);
    // A live target's writes can be cut short when the run ends (see endWritesWithin).
    AVIOInterruptCB interrupt{[](void* state) {
                                  return steadyMs() > static_cast<State*>(state)->abortWritesAt
                                             ? 1
                                             : 0;
                              },
                              &s};
    // UDP goes out in whole MPEG-TS packets, paced rather than in bursts: a key picture sent
    // at once would overflow a receiver's socket buffer and be lost. Options in the URL's own
    // query take precedence.
    AVDictionary* ioOptions = nullptr;
    if (live_ && writePath.rfind("udp://", 0) == 0) {
        av_dict_set(&ioOptions, "pkt_size", "1316", 0);
        av_dict_set(&ioOptions, "bitrate", "40000000", 0);
        av_dict_set(&ioOptions, "burst_bits", "200000", 0);
    }
    rc = avio_open2(&s.format->pb, writePath.c_str(), AVIO_FLAG_WRITE,
                    live_ ? &interrupt : nullptr, &ioOptions);
    av_dict_free(&ioOptions);
    if (rc < 0) {
        error_ = "cannot write " + (live_ ? publicSourceName(writePath) : writePath) + ": " +
                 ffmpegErrorText(rc);
        return false;
    }
    AVDictionary* muxing = nullptr;
    if (live_) {
        // Every packet goes out at once; an MP4 is cut into fragments that each stand alone.
        s.format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
        if (std::strcmp(formatName, "mp4") == 0) {
            av_dict_set(&muxing, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        }
    }
    rc = avformat_write_header(s.format, &muxing);
    av_dict_free(&muxing);
    if (rc < 0) {
        error_ = std::string("cannot write the ") + formatName + " header: " + ffmpegErrorText(rc);
        return false;
    }
    queue_ = std::make_unique<Queue>();
    try {
        queue_->thread = std::thread(&VideoRecorder::encodeQueued, this);
    } catch (const std::system_error& e) {
        queue_.reset();
        error_ = std::string("cannot start the encoding thread: ") + e.what();
        return false;
    }
    s.headerWritten = true;
    return true;
}

void VideoRecorder::encodeQueued() {
    Queue& q = *queue_;
    State& s = *state_;
    std::unique_lock<std::mutex> lock(q.mutex);
    for (;;) {
        q.changed.wait(lock, [&] { return !q.items.empty() || q.closing; });
        if (q.items.empty()) return;  // closing, and everything is encoded
        Queue::Item item = std::move(q.items.front());
        q.items.pop_front();
        q.busy = true;
        const bool failed = q.failed;
        lock.unlock();
        std::string error;
        bool ok = true;
        if (!failed) {
            ok = item.picture
                     ? s.encodePicture(item.pixels.data(), item.bottomUp, item.ms, error)
                     : s.encodeSamples(item.samples.data(),
                                       static_cast<int>(item.samples.size() / 2), error,
                                       item.skipBefore);
        }
        lock.lock();
        if (!ok && !q.failed) {
            q.failed = true;
            q.error = error;
        }
        q.busy = false;
        if (item.picture) {
            q.queuedPictures -= 1;
            q.spare.push_back(std::move(item.pixels));
        }
        q.changed.notify_all();
    }
}

bool VideoRecorder::stopEncoding() {
    if (!queue_) return true;
    {
        std::lock_guard<std::mutex> lock(queue_->mutex);
        queue_->closing = true;
    }
    queue_->changed.notify_all();
    if (queue_->thread.joinable()) queue_->thread.join();
    const bool ok = !queue_->failed;
    if (!ok) error_ = queue_->error;
    queue_.reset();
    return ok;
}

bool VideoRecorder::queueFrame(const uint8_t* rgba, bool bottomUp, int64_t ms) {
    if (!state_ || !state_->headerWritten || !queue_) return false;
    Queue& q = *queue_;
    const size_t bytes = static_cast<size_t>(state_->width) * state_->height * 4;
    std::unique_lock<std::mutex> lock(q.mutex);
    if (live_ && !liveWaits_) {
        // The picture must not wait for a slow encoder or network: it is dropped and counted.
        if (!q.failed && q.queuedPictures >= kQueuedPictures) {
            ++q.dropped;
            return true;
        }
    } else {
        q.changed.wait(lock, [&] { return q.queuedPictures < kQueuedPictures || q.failed; });
    }
    if (q.failed) {
        error_ = q.error;
        return false;
    }
    Queue::Item item;
    item.picture = true;
    item.bottomUp = bottomUp;
    item.ms = ms;
    if (!q.spare.empty()) {
        item.pixels = std::move(q.spare.back());
        q.spare.pop_back();
    }
    lock.unlock();
    item.pixels.resize(bytes);
    std::memcpy(item.pixels.data(), rgba, bytes);
    lock.lock();
    q.items.push_back(std::move(item));
    q.queuedPictures += 1;
    q.changed.notify_all();
    ++frames_;
    return true;
}

bool VideoRecorder::addFrameAt(const uint8_t* rgba, bool bottomUp, int64_t ms) {
    if (!live_) return false;
    return queueFrame(rgba, bottomUp, ms);
}

int64_t VideoRecorder::droppedFrames() const {
    if (!queue_) return 0;
    std::lock_guard<std::mutex> lock(queue_->mutex);
    return queue_->dropped;
}

void VideoRecorder::endWritesWithin(int ms) {
    if (state_ && live_) state_->abortWritesAt = steadyMs() + ms;
}

void VideoRecorder::waitForQueue() {
    if (!queue_) return;
    Queue& q = *queue_;
    std::unique_lock<std::mutex> lock(q.mutex);
    q.changed.wait(lock, [&] { return (q.items.empty() && !q.busy) || q.failed; });
}

bool VideoRecorder::addFrame(const uint8_t* rgba) {
    return queueFrame(rgba, false);
}

bool VideoRecorder::addFrameBottomUp(const uint8_t* rgba) {
    return queueFrame(rgba, true);
}

bool VideoRecorder::addAudio(const int16_t* samples, int count) {
    if (!state_ || !state_->headerWritten || state_->audio == nullptr || !queue_) return false;
    if (count <= 0) return true;
    Queue& q = *queue_;
    Queue::Item item;
    item.samples.assign(samples, samples + static_cast<size_t>(count) * 2);
    std::lock_guard<std::mutex> lock(q.mutex);
    if (q.failed) {
        error_ = q.error;
        return false;
    }
    if (live_ && !liveWaits_ && q.items.size() >= kQueuedLiveItems) {
        // Dropped; the next block that gets in starts after a gap of this length, so the sound
        // stays in step with the pictures.
        q.skippedSamples += count;
        return true;
    }
    item.skipBefore = q.skippedSamples;
    q.skippedSamples = 0;
    q.items.push_back(std::move(item));
    q.changed.notify_all();
    return true;
}

bool VideoRecorder::finish() {
    if (!state_ || !state_->headerWritten) return false;
    State& s = *state_;
    // Everything queued is encoded first; from here on only this thread uses the encoders.
    bool ok = stopEncoding();
    ok = ok && s.encode(s.video, s.videoStream, nullptr, error_);
    if (ok && s.audio != nullptr) {
        if (!s.pendingAudio.empty()) {
            // Pad the last partial block with silence so every sample is written.
            const size_t frameSamples = static_cast<size_t>(s.audio->frame_size) * 2;
            s.pendingAudio.resize(frameSamples, 0);
            std::vector<int16_t> last;
            last.swap(s.pendingAudio);
            ok = s.encodeSamples(last.data(), static_cast<int>(last.size() / 2), error_);
        }
        ok = ok && s.encode(s.audio, s.audioStream, nullptr, error_);
    }
    if (ok) {
        const int rc = av_write_trailer(s.format);
        if (rc < 0) {
            error_ = "cannot finish the " + std::string(s.format->oformat->name) + " output: " +
                     ffmpegErrorText(rc);
            ok = false;
        }
    }
    avio_closep(&s.format->pb);
    const std::string temp = s.tempPath, target = s.finalPath;
    s.headerWritten = false;
    // A live file stays where it is, playable up to what was written.
    if (live_) return ok;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp, target, ec);
        if (ec) {
            error_ = "cannot move the recording to " + target + ": " + ec.message();
            ok = false;
        }
    }
    if (!ok) std::filesystem::remove(temp, ec);
    state_->tempPath.clear();
    return ok;
}
