// Writes the show to an MP4 file: H.264 video (MPEG-4 part 2 where no H.264 encoder exists)
// from the back buffer's pictures and AAC audio from the music's samples, through FFmpeg's
// libraries; or, live, to a stream or a file written as it goes. One recorder per file or
// stream, used from one thread (the main thread); it converts and encodes on a thread of its
// own, behind a short queue, in exactly the order things were added.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class VideoRecorder {
public:
    VideoRecorder();
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // Opens `path` for a video of width x height at `fps` frames per second and, with
    // `withAudio`, a 44.1 kHz stereo audio stream. The file is written under a temporary name
    // and renamed by finish(), so a failed recording never replaces a good file. False with
    // `error()` set on failure.
    bool open(const std::string& path, int width, int height, int fps, bool withAudio);
    // The same for pictures that each last exactly frameMs milliseconds (the fixed step of the
    // show's clock, which need not divide a second): the video's time base is frameMs / 1000 s,
    // so its length matches the music added at frameMs of samples per picture.
    bool openFrameMs(const std::string& path, int width, int height, int frameMs,
                     bool withAudio);

    // Live output: `target` is a udp:// or srt:// URL (MPEG-TS), an rtmp:// or rtmps:// URL
    // (FLV), or a file: Matroska for .mkv, otherwise fragmented MP4. A file is written in place
    // and flushed fragment by fragment, so a run that is killed leaves a file that plays up to
    // its last second. Pictures come with their time (addFrameAt); `fps` is the rate they are
    // expected at. When the encoder or the network falls behind, pictures are dropped and
    // counted, never waited for. False with `error()` set on failure.
    bool openLive(const std::string& target, int width, int height, int fps, bool withAudio);
    // The container a live target is written in ("mpegts", "flv", "matroska", "mp4"); null for
    // a URL scheme that cannot be sent to.
    static const char* liveFormatFor(const std::string& target);
    // Live: adds a picture shown at `ms` (any origin; times must grow, a picture at or before
    // the previous one is skipped). Rows bottom row first with `bottomUp`. False once encoding
    // or writing has failed.
    bool addFrameAt(const uint8_t* rgba, bool bottomUp, int64_t ms);
    // Live: pictures dropped because the queue was full.
    int64_t droppedFrames() const;
    // Waits until everything queued so far has been encoded and written (tests, benchmarks).
    void waitForQueue();
    // Live: wait for room in the queue instead of dropping (runs on the fixed-step clock, whose
    // pictures are not due at any real time, and the last pictures of a run).
    void setWaitWhenFull(bool wait) { liveWaits_ = wait; }
    // Live: from now on, a write that has not gone out `ms` milliseconds from now fails instead
    // of holding up the end of the run (a network peer that stopped reading).
    void endWritesWithin(int ms);
    bool isLive() const { return live_; }

    // Adds one picture: RGBA rows, top row first, width x height. The pixels are copied; the
    // call waits only while the queue is full. False once encoding has failed (error() says
    // why).
    bool addFrame(const uint8_t* rgba);
    // The same with the rows bottom row first (as GL reads them back).
    bool addFrameBottomUp(const uint8_t* rgba);
    // Adds interleaved 16-bit stereo samples at 44.1 kHz.
    bool addAudio(const int16_t* samples, int frames);

    // Waits for the queue, flushes the encoders, writes the trailer and moves the file into
    // place.
    bool finish();

    const std::string& error() const { return error_; }
    // The pictures added so far.
    int framesWritten() const { return frames_; }

private:
    // Opens with every picture lasting num / den seconds (live: a time base of num / den s,
    // pictures at the times given, in the container `formatName`).
    bool openTimed(const std::string& path, int width, int height, int num, int den,
                   bool withAudio, const char* formatName = "mp4", int liveFps = 0);

    struct State;
    struct Queue;
    // Converts and encodes what the queue holds, in order (the encoding thread).
    void encodeQueued();
    bool queueFrame(const uint8_t* rgba, bool bottomUp, int64_t ms = -1);
    // Ends the encoding thread once the queue is empty; true when nothing failed.
    bool stopEncoding();

    std::unique_ptr<State> state_;
    std::unique_ptr<Queue> queue_;
    std::string error_;
    int frames_ = 0;
    bool live_ = false;
    bool liveWaits_ = false;
};
