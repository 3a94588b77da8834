// LiveVideoSource: a camera (a V4L2 device, through libavdevice) or a network stream (any URL
// FFmpeg reads: udp://, srt://, rtsp://, http://...) as the live video. A reader thread connects,
// reads and decodes frames as they arrive and keeps only the newest, so nothing waits in a queue
// longer than one frame; a streaming thread hands each new frame to the frame procedure. A source
// that stalls or ends is tried again every few seconds, with one line when it goes and one when it
// comes back. Controlled from the main thread.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "input/VideoSource.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

class LiveVideoSource {
  public:
    using FrameProc = std::function<void(const uint8_t* pixels, int width, int height)>;

    // `source`: a device path (`device` set) or a URL, as the user gave it. `stallMs`: silence
    // after which the source counts as gone; `retryMs`: the wait between tries.
    LiveVideoSource(std::string source, bool device, int stallMs, int retryMs);
    ~LiveVideoSource();
    LiveVideoSource(const LiveVideoSource&) = delete;
    LiveVideoSource& operator=(const LiveVideoSource&) = delete;

    // A device is opened now, once: false with error() set when there is no such camera. A
    // stream is only checked for a name here; run() connects to it in the background.
    bool open();
    const std::string& error() const { return errorText; }

    // Starts the reader and streaming threads; `proc` gets each new frame (BGRA, bottom-up, at
    // most 512 x 512) on the streaming thread.
    bool run(FrameProc proc);
    // While paused, frames are read and dropped (the source stays live) but not handed out.
    void pause();
    void resume();
    void requestStop();
    // requestStop(), then waits for both threads; the owner first releases a frame procedure
    // that waits.
    void stop();
    int64_t deliveredFrames();
    // A frame has arrived since the last (re)connection.
    bool receiving() const { return connected.load(); }

  private:
    struct Picture {
        std::vector<uint8_t> pixels;
        int width = 0;
        int height = 0;
    };

    bool connect(std::string& error);
    void disconnect();
    // Reads and decodes until the source fails; the reason it stopped. The first frame clears
    // `down`, with a line saying the source is back.
    std::string readFrames(bool& down);
    bool publish(AVFrame* frame);
    void readerLoop();
    void streamLoop();
    // Sleeps `ms` unless a stop comes first; false on a stop.
    bool waitBeforeRetry(int ms);
    void touch();
    static int interruptCallback(void* opaque);

    const std::string source;
    const std::string shownName;  // the source without passwords or keys, for messages
    const bool device;
    const int stallMs;
    const int retryMs;
    std::string errorText;

    // Reader thread (open() before it starts).
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int streamIndex = -1;
    VideoFrameScaler scaler;
    Picture spare;

    std::atomic<bool> stopFlag{false};
    std::atomic<int64_t> lastActivityMs{0};  // steady clock, ms: the last byte or attempt
    std::atomic<bool> connected{false};

    FrameProc frameProc;
    std::thread reader;
    std::thread streamer;
    std::mutex mutex;  // the fields below
    std::condition_variable changed;
    Picture latest;      // the newest frame, written by the reader
    Picture delivering;  // the frame the procedure has
    uint64_t latestNumber = 0;
    uint64_t deliveredNumber = 0;
    int64_t delivered = 0;
    bool paused = false;
    bool stopping = false;
};
