// HostWindow and RenderWindow: the engine's two windows, the render window's two shared GL
// contexts (drawing and loading), its key tables and error reporting. The render window is the
// GL host (gl/GlHost.h) that the drawing floors reach for errors and the loader context.
// Main thread, except acquireContext/releaseContext, which loader threads call.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gl/GlHost.h"
#include "gl/GlTable.h"
#include "engine/InputState.h"
#include "engine/KeyTables.h"
#include "platform/Window.h"

class RenderWindow;

// The small window that owns the render window; both feed the render window's handler.
class HostWindow {
public:
    HostWindow() = default;
    virtual ~HostWindow() = default;

    // Creates "halvomir", 400 x 40 at (820, 0), topmost, and shows it. False on failure.
    bool create();
    // Hands every pending event of this window to the render window's handler.
    void pumpMessages();

    platform::Window hwnd;
    RenderWindow* renderWindow = nullptr;
};

class RenderWindow : public KeyTables, public GlHost {
public:
    RenderWindow() = default;
    ~RenderWindow() override;

    // Creates the window "T.O.R.K" (width x height), its GL contexts and extensions; with
    // `flip` 1 it switches to full screen at once, falling back to windowed.
    bool create(HostWindow* host, int width, int height, int flip);

    // The message handler of both windows.
    void handleMessage(const platform::Event& event);
    void pumpMessages();

    // Makes the drawing context current on this thread with the window's back buffer bound.
    void makeCurrent() override;
    // Shows the finished back buffer in the window (scaled to fit, keeping its shape).
    void present();
    void resize(int w, int h);

    // The loader context, current on the calling thread's hidden window while the lock is held.
    void acquireContext() override;
    void releaseContext() override;

    // Shows `text` in a box titled "Error" (standard error with no display); sets
    // quitRequested, which ends the frame loops. Windowing belongs to the main thread: called
    // on another thread (a loader job), the text waits until the main thread pumps messages or
    // calls showPendingErrors(), which shows it and sets quitRequested then.
    void reportError(const std::string& text) override;
    // Main thread: shows the errors other threads reported since the last call.
    void showPendingErrors();

    bool toggleDisplayMode(int flip);

    // Reads the back buffer (the picture the window shows) as RGBA rows, top row first.
    bool readBackBuffer(int& w, int& h, std::string& rgba);

    // Ends the frame loops. Set on the main thread (errors from other threads are queued and
    // shown there), atomic so that any thread may read or set it.
    std::atomic<int> quitRequested{0};
    bool errorReported = false;  // an error was shown: the program exits with status 1
    platform::Window hwnd;
    int hasGlsl = 0;
    int width = 1;
    int height = 1;
    bool active = false;
    platform::GlContext renderContext;
    platform::GlContext loaderContext;
    platform::Window loaderWindow;  // hidden 1 x 1 window the loader context is current on
    std::mutex contextMutex;
    int requestedHeight = 0;
    int requestedWidth = 0;
    int savedX = 0;
    int savedY = 0;
    int windowed = 1;
    // Tablet and remote state read by modulation sources 22-35; nothing writes it.
    TabletState tablet;

    // The back buffer the engine draws into: requestedWidth x requestedHeight, RGBA with depth
    // and stencil. Screen copies and read-backs come from it; present() scales it onto the window.
    GLuint frameBuffer = 0;
    GLuint colorBuffer = 0;
    GLuint depthBuffer = 0;

private:
    // The thread that created the window (the main thread) and the errors other threads left.
    std::thread::id mainThread = std::this_thread::get_id();
    std::mutex pendingMutex;
    std::vector<std::string> pendingErrors;

    void setupGl(int w, int h);
    bool createBackBuffer();
    void loadExtensions();
};

// The one render window; every part reaches the key tables, GL helpers and error reporting
// through it. Set by the entry point before the windows are created.
extern RenderWindow* theRenderWindow;

// The 8 x 13 raster font: display lists base + c draw character c (32..126). Each call
// reserves a new set of lists and moves the base to it.
void buildRasterFont();
extern GLuint rasterFontBase;
extern bool rasterFontBuilt;
// Bitmap rows of the glyphs for codes 32..126, 13 bytes each, bottom row first.
extern const unsigned char kRasterGlyphs[95][13];
