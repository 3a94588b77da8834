// Start-up of SDL, display detection, message boxes and diagnostics.
#include "platform/Platform.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {
namespace {
std::atomic<bool> verboseOn{false};
bool started = false;
// Written by the signal handler: lock-free, so setting it there is safe.
std::atomic<bool> interruptFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int) { interruptFlag.store(true, std::memory_order_relaxed); }
}  // namespace

void catchInterrupts() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

bool interrupted() { return interruptFlag.load(std::memory_order_relaxed); }

void clearInterrupt() { interruptFlag.store(false, std::memory_order_relaxed); }

void useOffscreen() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

namespace {

// The software GL renderer allocates and frees buffers of several hundred kilobytes for every
// large draw (uploaded vertex arrays, transformed vertices). With glibc's defaults such blocks are
// mapped afresh or handed back to the system at each free, and a frame of a few hundred thousand
// vertices spent more time in page faults than in drawing. Freed memory is kept for reuse instead.
void keepFreedMemory() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

}  // namespace

bool init() {
    if (started) return true;
    keepFreedMemory();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Without a display server to talk to, go straight to off-screen rendering rather than
    // letting each windowing backend fail in turn.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // A machine without a display is heard by nobody either: play to the silent driver
        // unless one was asked for.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        // No display to open: render off-screen instead (recording, tests, servers).
        const std::string first = SDL_GetError();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
            std::fprintf(stderr, "cannot start the video system: %s\n", first.c_str());
            return false;
        }
    }
    started = true;
    log("video driver: %s", SDL_GetCurrentVideoDriver());
    return true;
}

void shutdown() {
    if (!started) return;
    SDL_Quit();
    started = false;
}

bool hasDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

void showErrorBox(const std::string& caption, const std::string& text) {
    if (hasDisplay() &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) ==
            0) {
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void showCursor(bool show) {
    if (started) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void setVerbose(bool on) { verboseOn = on; }
bool verbose() { return verboseOn; }

void log(const char* format, ...) {
    if (!verboseOn) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

}  // namespace platform
