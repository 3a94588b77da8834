// VideoSource: the decoding side of the live video. Opens the file named by a source
// configuration string, decodes it on a streaming thread of its own and hands each frame, in
// playback order and at the file's frame rate on the engine clock, to a frame procedure as BGRA
// pixels of at most 512 x 512; a camera or a network stream is handed to a LiveVideoSource,
// which delivers frames as they arrive. Controlled from the main thread; the frame procedure
// runs on the streaming thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LiveVideoSource;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// The keys of a source configuration string such as
// "inputDevice=AVI_FILE,fileName=data\video\video1.avi,renderSec,pixelFormat=PIXELFORMAT_RGB32".
// Entries are separated by commas; an entry without '=' is a flag.
struct VideoConfig {
    static constexpr const char* kFile = "AVI_FILE";
    static constexpr const char* kCamera = "CAPTURE_DEVICE";
    static constexpr const char* kStream = "NETWORK_STREAM";

    std::string inputDevice;  // kFile: a video file; kCamera: a V4L2 device; kStream: a URL
    std::string fileName;     // the file (backslashes turned into '/'), device or URL
    bool renderSec = false;   // accepted; the file is always decoded on the streaming thread
    std::string pixelFormat;  // "PIXELFORMAT_RGB32" (or empty): 32-bit BGRA
    // Live sources: silence after which the source counts as gone, and the wait between tries.
    int stallMs = 3000;
    int retryMs = 3000;

    static VideoConfig parse(const std::string& text);
    // The source a user names (--video): a name with "://" is a stream, a path under /dev/ a
    // camera, anything else a video file. Taken as given (no separators turned).
    static VideoConfig forSource(const std::string& source);
    // True when the source kind and pixel format are ones this source delivers.
    bool supported() const;
    bool live() const { return inputDevice == kCamera || inputDevice == kStream; }
};

// FFmpeg's text for one of its error codes.
std::string ffmpegErrorText(int code);

// A source's name fit for messages: a URL keeps its scheme, host and port, and loses its user,
// password, path and query (stream keys and passphrases live there). Anything else is returned
// as it is.
std::string publicSourceName(const std::string& source);

// Turns decoded frames into bottom-up BGRA pixels of a chosen size. Owns the scaler; used by one
// thread at a time.
class VideoFrameScaler {
  public:
    static constexpr int kMaxSide = 512;

    VideoFrameScaler() = default;
    ~VideoFrameScaler();
    VideoFrameScaler(const VideoFrameScaler&) = delete;
    VideoFrameScaler& operator=(const VideoFrameScaler&) = delete;

    // The size a width x height source is delivered at: its own when it fits 512 x 512,
    // otherwise scaled down to fit, keeping its shape. False for a size no source has.
    static bool fit(int width, int height, int& outWidth, int& outHeight);
    // Writes `frame` scaled to outWidth x outHeight into `out` (outWidth x outHeight x 4
    // bytes), the last row of the buffer the top of the picture. False when it cannot be
    // converted.
    bool convert(const AVFrame* frame, int outWidth, int outHeight, uint8_t* out);

  private:
    SwsContext* scaler = nullptr;
    bool fullRange = false;  // the range the scaler was last told the source has
};

class VideoSource {
  public:
    // Receives one frame: width x height BGRA pixels, rows bottom-up (the first row is the
    // bottom of the picture), tightly packed. The buffer stays valid until the procedure returns.
    using FrameProc = std::function<void(const uint8_t* pixels, int width, int height)>;
    static constexpr int kMaxSide = 512;

    VideoSource();
    ~VideoSource();
    VideoSource(const VideoSource&) = delete;
    VideoSource& operator=(const VideoSource&) = delete;

    // Opens the file and decodes its first frame. False for an unsupported configuration or a
    // missing, damaged or frameless file, with error() saying why. A camera is opened, a stream
    // only named: its frames come when it sends them (width and height stay 0).
    bool open(const VideoConfig& config);
    const std::string& error() const { return errorText; }
    // Output frame size (the source scaled down to fit 512 x 512, keeping its shape) and rate.
    int width() const { return outWidth; }
    int height() const { return outHeight; }
    double frameRate() const { return rate; }

    // Starts the streaming thread, which calls `proc` for every frame when it is due. A frame
    // whose successor is already due when it is decoded (the owner fell behind) is skipped.
    bool run(FrameProc proc);
    void pause();
    void resume();
    // Asks the streaming thread to end; it ends after the frame procedure (if running) returns.
    void requestStop();
    // requestStop(), then waits for the thread to end. The owner first releases a frame
    // procedure that waits on it.
    void stop();
    // Makes `ms` into the video the frame due now (the video loops, so any ms is valid).
    // Before run() it sets where run() starts.
    void seek(int64_t ms);

    // For deterministic runs on the fixed-step clock: waits (at most `maxWaitMs` of real time)
    // until the streaming thread has done everything due at tick `now`, given that the owner
    // has finished with `framesTaken` frames: it is inside the frame procedure with a frame not
    // yet taken, waits for a later tick, is paused, or has ended.
    void waitUntilSettled(uint32_t now, int64_t framesTaken, uint32_t maxWaitMs);
    // Frames handed to the frame procedure since run().
    int64_t deliveredFrames();

  private:
    enum class State { Idle, Decoding, Waiting, Delivering, Paused, Ended };
    enum class Decoded { Frame, End, Error };

    Decoded decodeNext();
    // Positions the file at `fileMs` (from its first frame); the next decode starts there.
    bool seekFile(int64_t fileMs);
    // Back to the start of the file for the next pass of the loop.
    bool rewind();
    // Makes the frame shown at video time `ms` the current one.
    bool seekVideo(int64_t ms);
    void streamLoop();
    // Sleeps until tick `due`; false when a stop or seek cut the wait short.
    bool waitForDue(uint32_t due);
    void setState(State s, uint32_t due = 0);
    void close();

    // FFmpeg objects, used by open() and then only by the streaming thread.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    VideoFrameScaler scaler;
    int streamIndex = -1;
    double timeBase = 0.0;  // seconds per timestamp unit
    bool draining = false;

    int outWidth = 0;
    int outHeight = 0;
    double rate = 0.0;
    std::vector<uint8_t> pixels;  // the current frame, bottom-up BGRA
    int64_t frameMs = 0;          // file time of the current frame, from the first frame
    int64_t firstPts = INT64_MIN;
    int64_t lastFileMs = -1;
    int64_t fileLengthMs = 0;       // known after the first pass through the file
    int64_t loopOffsetMs = 0;       // video time where the current pass through the file began
    int64_t estimatedLengthMs = 0;  // what the container says, until a pass has been made
    double frameDurationMs = 40.0;
    int framesThisPass = 0;
    int badPackets = 0;

    std::unique_ptr<LiveVideoSource> live;  // a camera or stream in place of the file
    std::string errorText;

    FrameProc frameProc;
    std::thread streamer;
    std::mutex mutex;  // the fields below
    std::condition_variable changed;
    State state = State::Idle;
    uint32_t dueTick = 0;
    int64_t delivered = 0;
    uint32_t originTick = 0;  // tick at which video time 0 is (or was) due
    uint32_t pausedAt = 0;
    bool paused = false;
    bool stopRequested = false;
    bool seekPending = false;
    int64_t seekMs = 0;
    uint32_t seekTick = 0;
};
