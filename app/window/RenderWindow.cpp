// Window creation, full-screen switching, message handling, the two shared GL contexts, the
// back buffer and extension loading of the render window (main thread).
#include "app/window/RenderWindow.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "gl/GlslHelpers.h"
#include "platform/Platform.h"

// ---- HostWindow -------------------------------------------------------------------------

bool HostWindow::create() {
    // False only when the window itself cannot be made.
    if (!hwnd.create("halvomir", 820, 0, 400, 40, platform::kWindowTopmost)) return false;
    hwnd.show();
    return true;
}

void HostWindow::pumpMessages() {
    platform::pumpEvents();
    platform::Event event;
    // Only events for this window's id are taken, so the render window's events stay queued for
    // its own pump. Each taken event goes to the render window's handler; without a render window
    // they are taken and dropped.
    while (hwnd.valid() && platform::takeEvent(hwnd.id(), event)) {
        if (renderWindow != nullptr) renderWindow->handleMessage(event);
    }
}

// ---- RenderWindow: creation ---------------------------------------------------------------

RenderWindow::~RenderWindow() {
    // Cleared first, so Resize and full-screen commands that arrive during teardown are ignored by
    // handleMessage.
    active = false;
    platform::showCursor(true);
    if (renderContext.valid()) {
        // The framebuffer objects live in the render context, so it is made current before they
        // are deleted; binding 0 first takes the back buffer off the current target.
        renderContext.makeCurrent(hwnd);
        if (frameBuffer != 0) {
            gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
            gl.glDeleteFramebuffers(1, &frameBuffer);
            gl.glDeleteRenderbuffers(1, &colorBuffer);
            gl.glDeleteRenderbuffers(1, &depthBuffer);
        }
    }
    // Nothing stays current on this thread while the render context is destroyed.
    platform::GlContext::release();
    renderContext.destroy();
    // No loader may hold the loader context while it goes.
    std::lock_guard<std::mutex> lock(contextMutex);
    loaderContext.destroy();
    // windowed is 0 only in full screen; the window leaves it after both contexts are gone.
    if (windowed == 0) hwnd.setFullscreen(false, 0);
}

bool RenderWindow::create(HostWindow* host, int w, int h, int flip) {
    active = false;
    // reportError compares against this id to tell the main thread from loader threads, so create
    // must run on the main thread.
    mainThread = std::this_thread::get_id();
    // requestedWidth/requestedHeight stay fixed as the back buffer's size, while width/height
    // follow later resizes.
    requestedWidth = width = w;
    requestedHeight = height = h;
    platform::setGlAttributes();
    if (!hwnd.create("T.O.R.K", 0, 0, width, height,
                     platform::kWindowOpenGl | platform::kWindowTopmost)) {
        return false;
    }
    // Remembers where the window now is in savedX/savedY, the place windowed mode returns to.
    hwnd.position(savedX, savedY);
    setupGl(width, height);
    // windowed starts at 1. With flip 0 the first call keeps windowed mode and succeeds; with flip
    // 1 it tries full screen (windowed 0), and on failure the second call flips windowed back to
    // 1.
    if (!toggleDisplayMode(flip) && !toggleDisplayMode(1)) return false;
    loadExtensions();
    // Swap interval 1 ties each present to the display's refresh.
    if (gl.wglSwapIntervalEXT != nullptr) gl.wglSwapIntervalEXT(1);
    buildRasterFont();
    // Only from here on do Resize and full-screen commands reach resize and toggleDisplayMode.
    active = true;
    return true;
}

void RenderWindow::setupGl(int w, int h) {
    // On the main thread reportError shows its box and sets quitRequested but returns, so setup
    // carries on after a failure and the frame loops end afterwards.
    if (!renderContext.create(hwnd, false)) reportError("no rendering context");
    // The loader context lives on a hidden window of its own: a context may be current on only
    // one thread per drawable, and the render window's belongs to the main thread.
    if (!loaderWindow.create("T.O.R.K loader", 0, 0, 1, 1,
                             platform::kWindowOpenGl | platform::kWindowHidden) ||
        !loaderContext.create(loaderWindow, true)) {
        reportError("no rendering context 2");
    }
    // The back buffer's objects are created in the render context, so it must be current first.
    if (!renderContext.makeCurrent(hwnd)) reportError("cannot activate glrc");
    if (!createBackBuffer()) reportError("no suitable pixelformat");
    hwnd.show();

    // Starting state of the render context: texturing on, depth test LESS against a cleared depth
    // of 1, dark grey clear colour, identity matrices.
    glEnable(GL_TEXTURE_2D);
    glClearColor(0.2f, 0.2f, 0.2f, 0.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    resize(w, h);
}

bool RenderWindow::createBackBuffer() {
// The list macro expands to one fetch per framebuffer function, filling the gl table from the
// driver's addresses.
#define TORK_GL_FETCH(type, name) gl.name = reinterpret_cast<type>(platform::glProcAddress(#name));
    TORK_GL_FRAMEBUFFER_FUNCTIONS(TORK_GL_FETCH)
#undef TORK_GL_FETCH
    if (!gl.glGenFramebuffers || !gl.glBlitFramebuffer || !gl.glRenderbufferStorage) return false;
    gl.glGenRenderbuffers(1, &colorBuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    // Both buffers take the requested size, not the window's, so the picture's resolution does not
    // change when the window does.
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, requestedWidth, requestedHeight);
    gl.glGenRenderbuffers(1, &depthBuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, requestedWidth,
                             requestedHeight);
    gl.glGenFramebuffers(1, &frameBuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                 colorBuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                 depthBuffer);
    // On success the back buffer stays bound as the framebuffer.
    return gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// ---- Full screen -------------------------------------------------------------------------

bool RenderWindow::toggleDisplayMode(int flip) {
    if (windowed == 1) hwnd.position(savedX, savedY);
    // flip 0 keeps the mode and applies it again; flip 1 swaps windowed between 1 and 0.
    if (flip != 0) windowed = 1 - windowed;
    if (windowed == 1) {
        hwnd.setFullscreen(false, 0);
        hwnd.setTopmost(false);
        // The window comes back at its remembered place. Here a window's size is its drawable
        // area (the frame lies outside it), so the window takes the requested size and shows
        // the back buffer one to one.
        width = requestedWidth;
        height = requestedHeight;
        // Sizes under 1 are raised to 1 for the window.
        hwnd.setSize(width < 1 ? 1 : width, height < 1 ? 1 : height);
        hwnd.setPosition(savedX, savedY);
        hwnd.show();
        platform::showCursor(true);
        resize(width, height);
        return true;
    }
    // Desktop full screen on a display of its own: the back buffer keeps the requested size
    // and is scaled onto the whole display when presenting.
    if (!hwnd.setFullscreen(true, platform::fullscreenDisplay())) return false;
    hwnd.setTopmost(true);
    hwnd.show();
    platform::showCursor(false);
    // The viewport covers the whole back buffer, not the display; present scales it.
    width = requestedWidth;
    height = requestedHeight;
    resize(width, height);
    return true;
}

// ---- Messages ----------------------------------------------------------------------------

void RenderWindow::handleMessage(const platform::Event& event) {
    using Type = platform::Event::Type;
    switch (event.type) {
        case Type::Close:
            // A close from either window ends the frame loops.
            quitRequested = 1;
            break;
        case Type::Resize:
            // Ignored while active is false: during create, teardown and a full-screen switch.
            if (active) resize(event.width, event.height);
            break;
        case Type::KeyDown:
            // Tables are indexed by the low byte of vk. Only KeyDown sets keyPressed and KeyUp
            // clears only keyDown, so a press is still seen after the key is released.
            keyDown[event.vk & 0xFF] = 1;
            keyPressed[event.vk & 0xFF] = 1;
            break;
        case Type::KeyUp:
            keyDown[event.vk & 0xFF] = 0;
            break;
        case Type::SysKeyDown:
            break;
        case Type::Command:
            if (event.command == platform::kCommandToggleFullscreen && active) {
                // active is false during the switch, as during create; if both toggles fail the
                // frame loops end.
                active = false;
                if (!toggleDisplayMode(1) && !toggleDisplayMode(1)) quitRequested = 1;
                active = true;
            }
            break;
    }
}

void RenderWindow::pumpMessages() {
    // Errors queued by loader threads are shown here, on the main thread, before this frame's
    // events.
    showPendingErrors();
    platform::pumpEvents();
    platform::Event event;
    while (hwnd.valid() && platform::takeEvent(hwnd.id(), event)) handleMessage(event);
}

// ---- Drawing context ---------------------------------------------------------------------

void RenderWindow::makeCurrent() {
    renderContext.makeCurrent(hwnd);
    // Each bind of the drawing context also binds the back buffer, so frames are drawn into it
    // rather than into the window.
    if (frameBuffer != 0) gl.glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
}

void RenderWindow::present() {
    if (!hwnd.valid() || !renderContext.valid()) return;
    // Waits for the frame's drawing to finish before it is copied.
    glFinish();
    glFlush();
    if (frameBuffer != 0) {
        int dw = 0, dh = 0;
        hwnd.drawableSize(dw, dh);
        // Fit the back buffer into the window keeping its shape; the margins stay black.
        int w = dw, h = dw * requestedHeight / requestedWidth;
        if (h > dh) {
            h = dh;
            w = dh * requestedWidth / requestedHeight;
        }
        const int x = (dw - w) / 2, y = (dh - h) / 2;
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The scissor test would clip the clear and the blit, so it is off for them and restored
        // afterwards.
        GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        gl.glBlitFramebuffer(0, 0, requestedWidth, requestedHeight, x, y, x + w, y + h,
                             GL_COLOR_BUFFER_BIT, GL_LINEAR);
        if (scissor) glEnable(GL_SCISSOR_TEST);
        platform::swapWindow(hwnd);
        // Rebinds the back buffer for reading and drawing, ready for the next frame.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    } else {
        platform::swapWindow(hwnd);
    }
}

// Clamped to at least 1; only the viewport and width/height change, never the back buffer.
void RenderWindow::resize(int w, int h) {
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    glViewport(0, 0, w, h);
    width = w;
    height = h;
}

// Reads the bound read framebuffer (the back buffer after makeCurrent) at the requested size;
// false for a size of 0.
bool RenderWindow::readBackBuffer(int& w, int& h, std::string& rgba) {
    w = requestedWidth;
    h = requestedHeight;
    if (w <= 0 || h <= 0) return false;
    std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    rgba.resize(rows.size());
    const size_t stride = static_cast<size_t>(w) * 4;
    // GL returns the bottom row first, so rows are copied in reverse: with h = 3, output row 0 is
    // GL row 2.
    for (int y = 0; y < h; ++y) {
        std::memcpy(&rgba[static_cast<size_t>(y) * stride], &rows[(h - 1 - y) * stride], stride);
    }
    return true;
}

void RenderWindow::acquireContext() {
    // The lock is held from here until releaseContext, so one loader thread at a time uses the
    // loader context; both calls must come from the same thread, since a std::mutex is unlocked by
    // its owner.
    contextMutex.lock();
    loaderContext.makeCurrent(loaderWindow);
}

void RenderWindow::releaseContext() {
    // The context is released before the lock so that the next holder can make it current.
    platform::GlContext::release();
    contextMutex.unlock();
}

void RenderWindow::reportError(const std::string& text) {
    // Off the main thread the text is only queued; showPendingErrors calls this again on the main
    // thread, which takes the path below.
    if (std::this_thread::get_id() != mainThread) {
        std::lock_guard<std::mutex> lock(pendingMutex);
        pendingErrors.push_back(text);
        return;
    }
    // The cursor is hidden in full screen; it is shown so the box can be answered.
    platform::showCursor(true);
    platform::showErrorBox("Error", text);
    errorReported = true;
    quitRequested = 1;
}

void RenderWindow::showPendingErrors() {
    std::vector<std::string> texts;
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        // Swapping takes the whole list and empties it under the lock, so reportError runs without
        // holding pendingMutex.
        texts.swap(pendingErrors);
    }
    for (const std::string& text : texts) reportError(text);
}

// ---- Extensions --------------------------------------------------------------------------

// Core profiles list extensions one by one; the compatibility context still offers the
// whole string, but fall back to the indexed query if it is missing.
static std::string extensionString() {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (all != nullptr) return all;
    auto getStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(platform::glProcAddress("glGetStringi"));
    std::string joined;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    // Without glGetStringi the result is empty, and no extension is found.
    for (GLint i = 0; getStringi != nullptr && i < count; ++i) {
        if (!joined.empty()) joined += ' ';
        joined += reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, i));
    }
    return joined;
}

void RenderWindow::loadExtensions() {
    const std::string extensions = extensionString();
    // Both shader extensions must be listed; without them an error is reported, but loading still
    // continues.
    hasGlsl = isExtensionSupported(extensions.c_str(), "GL_ARB_fragment_shader") &&
              isExtensionSupported(extensions.c_str(), "GL_ARB_vertex_shader");
    if (!hasGlsl) reportError("no glsl supported");
#define TORK_GL_FETCH(type, name) gl.name = reinterpret_cast<type>(platform::glProcAddress(#name));
    TORK_GL_FUNCTIONS(TORK_GL_FETCH)
#undef TORK_GL_FETCH
    gl.wglSwapIntervalEXT = &platform::setSwapInterval;
    platform::log("GL: %s | %s", glGetString(GL_RENDERER), glGetString(GL_VERSION));
}
