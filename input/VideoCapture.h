// VideoCapture: the live video. Runs a VideoSource (the streaming thread) and keeps its latest
// frame in the 512 x 256 live video texture that effects draw from. Owned by the App; start,
// stop, update and the key handling run on the main thread, the frame procedure on the
// streaming thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/KeyTables.h"
#include "gfx/Texture.h"
#include "input/VideoSource.h"
#include "platform/SyncEvent.h"

class VideoCapture {
  public:
    // The show's source.
    static constexpr const char* kShowConfiguration =
        "inputDevice=AVI_FILE,fileName=data\\video\\video1.avi,renderSec,"
        "pixelFormat=PIXELFORMAT_RGB32";

    // Main thread with the render context current: creates the textures (when there is a
    // render window; without one, as in headless tools, there are none and nothing is uploaded)
    // and registers this object as the current VideoCapture. Leaves the render context current.
    VideoCapture();
    virtual ~VideoCapture();
    VideoCapture(const VideoCapture&) = delete;
    VideoCapture& operator=(const VideoCapture&) = delete;

    // Opens `source` (or, when it is empty, `configuration`) and starts streaming; false (the
    // texture stays black) when the source cannot be opened, said in one line for a source the
    // user named. A running source is stopped first.
    bool start();
    // Once per frame, unless paused: the keys, then, if a frame is waiting (at most 5 ms), its
    // upload into `texture`, after which the streaming thread may go on.
    void update();
    // Releases a frame procedure that waits and stops the streaming thread.
    void stop();
    void pause();
    void resume();
    // Shows the video from `ms` on (the show's later start). Before start() it sets where
    // start() begins.
    void seek(int64_t ms);

    // The steps of update(), apart so that each can be driven on its own.
    // The numeric-keypad adjustments and the Pause counter, from the key latches.
    void handleKeys(KeyTables& keys);
    // Waits for a frame: at most 5 ms; on the fixed-step clock until the streaming thread has
    // delivered what is due at the current tick (and not at all when nothing is due), so
    // recorded runs are reproducible.
    bool waitForFrame();
    // GL: the waiting frame into `frameTexture`, drawn stretched over a 512 x 256 viewport
    // straight into `texture` (a framebuffer of its own), the back buffer left alone. Without
    // framebuffer objects it is drawn over the lower-left 512 x 256 pixels of the back buffer
    // and copied from there (`drewIntoBackBuffer` set; the frame's own drawing covers them
    // afterwards). Ends with resetState(), the viewport left at 512 x 256.
    void uploadFrame();
    // The framebuffer drawing into `texture`; 0 until the first frame, or when there is none.
    unsigned int uploadTarget = 0;
    bool uploadTargetTried = false;
    // The last update() drew into the back buffer (the fallback of uploadFrame).
    bool drewIntoBackBuffer = false;
    // Hands the frame back to the streaming thread.
    void finishFrame();

    // The live video texture, 512 x 256, clamping: the latest frame stretched over it. Black
    // until the first frame arrives.
    std::unique_ptr<Texture> texture;
    // 512 x 512, clamping: each frame lands in its lower-left frameWidth x frameHeight texels.
    std::unique_ptr<Texture> frameTexture;

    // Frame size delivered by the source (at most 512 x 512) and its rate; 0 until started.
    int frameWidth = 0;
    int frameHeight = 0;
    double frameRate = 0.0;
    std::unique_ptr<VideoSource> graph;  // null when not started
    bool paused = false;
    std::string configuration = kShowConfiguration;
    // The user's source (--video): a video file, a camera device or a stream URL.
    std::string source;
    // Live sources: silence after which a source counts as gone, and the wait between tries.
    int liveStallMs = 3000;
    int liveRetryMs = 3000;

    // Between the streaming thread and the main thread: the frame handed over (valid while
    // `frameReady` is set) and the two events of the hand-over.
    const uint8_t* pendingFrame = nullptr;
    int pendingWidth = 0;  // its size: a live source's frames may change size
    int pendingHeight = 0;
    std::unique_ptr<platform::SyncEvent> frameReady;  // manual reset: a frame waits for upload
    std::unique_ptr<platform::SyncEvent> frameDone;   // auto reset: the main thread is done

    // Adjustment values kept by the keys (nothing reads them): -/+ and / and *, and Pause.
    int64_t framesTaken = 0;  // frames finished since start()

    int adjustLevel = 40;     // 0..172
    int adjustContrast = 30;  // 0..144
    int pausePresses = 0;

  private:
    // Streaming thread: one frame, held until the main thread has finished with it.
    void frameProcedure(const uint8_t* pixels, int width, int height);

    int64_t startAtMs = -1;  // a seek given before start()
};

// The VideoCapture created last; effects reach the live video through it.
extern VideoCapture* theVideoCapture;
