// Windows, their events and GL contexts, over SDL. A Window and a GlContext each own one
// system object; moved-from or destroyed owners release nothing twice. Main thread, except
// GlContext::makeCurrent/release, which loader threads use on their own hidden window.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

enum WindowFlags : unsigned {
    kWindowOpenGl = 1,     // the window can carry a GL context
    kWindowHidden = 2,     // created hidden (the loader context's 1 x 1 window)
    kWindowTopmost = 4,    // kept above other windows
    kWindowResizable = 8,  // has a frame the user can resize
};

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool create(const char* title, int x, int y, int width, int height, unsigned flags);
    void destroy();
    bool valid() const { return handle_ != nullptr; }
    uint32_t id() const { return id_; }
    void* handle() const { return handle_; }

    void show();
    void setTopmost(bool on);
    void setPosition(int x, int y);
    void position(int& x, int& y) const;
    void setSize(int width, int height);
    void size(int& width, int& height) const;
    // Size of the GL drawable in pixels (differs from size() on high-density displays).
    void drawableSize(int& width, int& height) const;

    // The refresh rate of the display the window is on, in Hz; 0 when the system does not say
    // (off-screen, or a display that reports none).
    int refreshRate() const;

    // Desktop full screen on `display` (see fullscreenDisplay), or back to windowed.
    bool setFullscreen(bool on, int display);
    bool fullscreen() const;
    // The display the window's centre is on; -1 when the system does not say.
    int display() const;
    // Sizes of the frame the window manager puts around the window (title bar on top); all 0
    // when there is none or the system does not say.
    void frameSize(int& top, int& left, int& bottom, int& right) const;

  private:
    void* handle_ = nullptr;
    uint32_t id_ = 0;
};

// A rectangle of the desktop in pixels.
struct DisplayArea {
    int x = 0, y = 0, w = 0, h = 0;
};
// The part of each display windows may use (without panels and docks), in desktop coordinates,
// by display index; empty when the system says nothing.
std::vector<DisplayArea> displayAreas();

// The display a full-screen window goes to: a second display lying to the right of the
// primary one when there is one, else the primary display (0).
int fullscreenDisplay();

// One window-system event, reduced to what the windows of the engine handle.
struct Event {
    enum class Type {
        Close,       // the user asked to close the window (or the application to quit)
        Resize,      // the window's client area changed to width x height
        KeyDown,     // a key went down (repeat true for auto-repeat); `vk` is a virtual-key code
        KeyUp,       // a key went up
        SysKeyDown,  // a key went down with Alt held (or F10); never reaches the key tables
        Command,     // an accelerator fired: `command` is its id (Alt+Enter gives 1000)
    };
    Type type = Type::Close;
    uint32_t windowId = 0;  // 0: addressed to no particular window
    int width = 0;
    int height = 0;
    int vk = 0;
    bool repeat = false;
    int command = 0;
};

constexpr int kCommandToggleFullscreen = 1000;

// Moves the system's pending events into the engine's queue.
void pumpEvents();
// Takes the next queued event for window `windowId` or for no particular window. Events of
// other windows stay queued for their own pump.
bool takeEvent(uint32_t windowId, Event& event);
// Queues an event as if the system had sent it (tests, synthetic input).
void postEvent(const Event& event);

// GL pixel format and context attributes; call before creating the first GL window.
void setGlAttributes();

class GlContext {
public:
    GlContext() = default;
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Creates a compatibility-profile context for `window` and makes it current on it. With
    // `shareWithCurrent`, textures and display lists are shared with the current context.
    bool create(Window& window, bool shareWithCurrent);
    void destroy();
    bool valid() const { return handle_ != nullptr; }
    bool makeCurrent(Window& window);
    // Leaves no context current on the calling thread.
    static void release();

private:
    void* handle_ = nullptr;
};

// Address of a GL entry point of the current context's driver, null if missing.
void* glProcAddress(const char* name);
// Swap interval for the current context; false where the platform does not honour it.
bool setSwapInterval(int interval);
void swapWindow(Window& window);

}  // namespace platform
