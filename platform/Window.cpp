// SDL windows, the engine's per-window event queue and GL contexts.
#include "platform/Window.h"

#include <SDL.h>

#include <deque>

#include "platform/VirtualKeys.h"
#include "platform/KeyMap.h"

namespace platform {
namespace {

// Window stores its SDL_Window as an untyped pointer, and this casts it back.
SDL_Window* sdl(void* handle) { return static_cast<SDL_Window*>(handle); }

// A single queue holds the events of every window. takeEvent picks entries out of it by window id.
std::deque<Event> queue;

// Turns one SDL event into engine events. Keys pressed while Alt is held are system keys:
// they never reach the key tables; Alt+Enter is the full-screen accelerator.
void translate(const SDL_Event& e) {
    // `out` starts as Close with windowId 0. SDL_QUIT keeps windowId 0, so whichever window takes
    // events first receives it and removes it.
    Event out;
    switch (e.type) {
        case SDL_QUIT:
            out.type = Event::Type::Close;
            queue.push_back(out);
            break;
        case SDL_WINDOWEVENT:
            out.windowId = e.window.windowID;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                out.type = Event::Type::Close;
                queue.push_back(out);
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                out.type = Event::Type::Resize;
                out.width = e.window.data1;
                out.height = e.window.data2;
                queue.push_back(out);
            }
            break;
        case SDL_KEYDOWN: {
            out.windowId = e.key.windowID;
            out.vk = virtualKeyFromScancode(e.key.keysym.scancode);
            out.repeat = e.key.repeat != 0;
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            // The Alt key itself (VK_MENU) and F10 count as system keys even when no Alt modifier
            // is set.
            if (alt || out.vk == VK_MENU || out.vk == VK_F10) {
                // Auto-repeats are excluded, so holding Alt+Enter toggles full screen only once.
                // The command is queued ahead of the SysKeyDown for the same press.
                if (alt && out.vk == VK_RETURN && !out.repeat) {
                    Event command = out;
                    command.type = Event::Type::Command;
                    command.command = kCommandToggleFullscreen;
                    queue.push_back(command);
                }
                out.type = Event::Type::SysKeyDown;
            } else {
                out.type = Event::Type::KeyDown;
            }
            // A scancode with no virtual key (vk 0) is dropped, but a command queued above stays
            // queued.
            if (out.vk != 0) queue.push_back(out);
            break;
        }
        case SDL_KEYUP:
            out.type = Event::Type::KeyUp;
            out.windowId = e.key.windowID;
            out.vk = virtualKeyFromScancode(e.key.keysym.scancode);
            // Key-ups are never classed as system keys, even with Alt held.
            if (out.vk != 0) queue.push_back(out);
            break;
        default:
            break;
    }
}

}  // namespace

Window::~Window() { destroy(); }

bool Window::create(const char* title, int x, int y, int width, int height, unsigned flags) {
    // Creating again destroys the previous window first. On failure the object is left invalid,
    // with id 0.
    destroy();
    Uint32 sdlFlags = 0;
    if (flags & kWindowOpenGl) sdlFlags |= SDL_WINDOW_OPENGL;
    sdlFlags |= (flags & kWindowHidden) ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (flags & kWindowTopmost) sdlFlags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (flags & kWindowResizable) sdlFlags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* w = SDL_CreateWindow(title, x, y, width, height, sdlFlags);
    if (w == nullptr) return false;
    handle_ = w;
    // takeEvent matches this id against the windowId of queued events.
    id_ = SDL_GetWindowID(w);
    return true;
}

void Window::destroy() {
    if (handle_ != nullptr) SDL_DestroyWindow(sdl(handle_));
    handle_ = nullptr;
    id_ = 0;
}

void Window::show() {
    if (!handle_) return;
    SDL_ShowWindow(sdl(handle_));
    // Raising after showing also brings the window to the front.
    SDL_RaiseWindow(sdl(handle_));
}

void Window::setTopmost(bool on) {
    if (handle_) SDL_SetWindowAlwaysOnTop(sdl(handle_), on ? SDL_TRUE : SDL_FALSE);
}

void Window::setPosition(int x, int y) {
    if (handle_) SDL_SetWindowPosition(sdl(handle_), x, y);
}

void Window::position(int& x, int& y) const {
    // The outputs are zeroed first, so an invalid window reports 0, 0.
    x = y = 0;
    if (handle_) SDL_GetWindowPosition(sdl(handle_), &x, &y);
}

void Window::setSize(int width, int height) {
    if (handle_) SDL_SetWindowSize(sdl(handle_), width, height);
}

void Window::size(int& width, int& height) const {
    width = height = 0;
    if (handle_) SDL_GetWindowSize(sdl(handle_), &width, &height);
}

int Window::refreshRate() const {
    if (!handle_) return 0;
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(sdl(handle_), &mode) != 0) return 0;
    // A rate of 0 or below, and a failed query, both give 0.
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

void Window::drawableSize(int& width, int& height) const {
    width = height = 0;
    if (handle_) SDL_GL_GetDrawableSize(sdl(handle_), &width, &height);
}

bool Window::setFullscreen(bool on, int display) {
    if (!handle_) return false;
    if (on) {
        SDL_Rect bounds;
        // Moving onto the target display's origin first decides which display the desktop full
        // screen covers. If that display's bounds cannot be read, the window goes full screen
        // wherever it is.
        if (SDL_GetDisplayBounds(display, &bounds) == 0) {
            SDL_SetWindowPosition(sdl(handle_), bounds.x, bounds.y);
        }
        return SDL_SetWindowFullscreen(sdl(handle_), SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    }
    return SDL_SetWindowFullscreen(sdl(handle_), 0) == 0;
}

bool Window::fullscreen() const {
    return handle_ != nullptr &&
           (SDL_GetWindowFlags(sdl(handle_)) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

int Window::display() const {
    return handle_ != nullptr ? SDL_GetWindowDisplayIndex(sdl(handle_)) : -1;
}

void Window::frameSize(int& top, int& left, int& bottom, int& right) const {
    top = left = bottom = right = 0;
    if (handle_ == nullptr ||
        SDL_GetWindowBordersSize(sdl(handle_), &top, &left, &bottom, &right) != 0) {
        // Reset after a failure, so the all-zero result holds whatever the call left in the
        // outputs.
        top = left = bottom = right = 0;
    }
}

std::vector<DisplayArea> displayAreas() {
    std::vector<DisplayArea> areas;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect r;
        // Falls back to the full bounds when the usable bounds are unavailable. A display for
        // which neither can be read ends the list, so later displays are omitted and each vector
        // index still equals its display index.
        if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) break;
        areas.push_back({r.x, r.y, r.w, r.h});
    }
    return areas;
}

int fullscreenDisplay() {
    SDL_Rect primary;
    if (SDL_GetDisplayBounds(0, &primary) != 0) return 0;
    const int count = SDL_GetNumVideoDisplays();
    // Starts at 1 to skip the primary display. A display counts only when its left edge is at or
    // past the primary's right edge. For example, a primary at x 0, w 1920 and a second display at
    // x 1920 gives 1. The first match wins.
    for (int i = 1; i < count; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0 && r.x >= primary.x + primary.w) return i;
    }
    return 0;
}

void pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) translate(e);
}

bool takeEvent(uint32_t windowId, Event& event) {
    // A front-to-back scan keeps each window's events in order and leaves other windows' entries
    // in place. The function returns right after erase, so the invalidated iterator is never used
    // again.
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->windowId == windowId || it->windowId == 0) {
            event = *it;
            queue.erase(it);
            return true;
        }
    }
    return false;
}

// Queued at the back, after any events already pumped.
void postEvent(const Event& event) { queue.push_back(event); }

void setGlAttributes() {
    // SDL reads these attributes when a GL window and its context are created, so setting them
    // later has no effect on existing ones.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

GlContext::~GlContext() { destroy(); }

bool GlContext::create(Window& window, bool shareWithCurrent) {
    destroy();
    // The share attribute applies only to this creation and is reset to 0 right after. A later
    // create without sharing is therefore unaffected.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, shareWithCurrent ? 1 : 0);
    handle_ = SDL_GL_CreateContext(sdl(window.handle()));
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    return handle_ != nullptr;
}

void GlContext::destroy() {
    if (handle_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(handle_));
    handle_ = nullptr;
}

bool GlContext::makeCurrent(Window& window) {
    return handle_ != nullptr &&
           SDL_GL_MakeCurrent(sdl(window.handle()), static_cast<SDL_GLContext>(handle_)) == 0;
}

// Unbinds whatever context SDL reports current on this thread, together with its window.
void GlContext::release() { SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr); }

void* glProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

bool setSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

void swapWindow(Window& window) {
    // Does nothing for an invalid window.
    if (window.valid()) SDL_GL_SwapWindow(sdl(window.handle()));
}

}  // namespace platform
