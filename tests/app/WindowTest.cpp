// The render window: key tables fed by window events, the extension rule, the two shared GL
// contexts on the offscreen driver, and the loop ending on Escape or a closed window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/App.h"
#include "gl/GlslHelpers.h"
#include "tests/support/GlTestWindow.h"

namespace {

platform::Event key(platform::Event::Type type, int vk, bool repeat = false) {
    platform::Event e;
    e.type = type;
    e.vk = vk;
    e.repeat = repeat;
    return e;
}

}  // namespace

TEST(KeyTables, DownLatchesUntilTheConsumerClearsIt) {
    RenderWindow w;
    using T = platform::Event::Type;
    w.handleMessage(key(T::KeyDown, 'Q'));
    EXPECT_EQ(w.keyDown['Q'], 1);
    EXPECT_TRUE(w.takePressed('Q'));
    EXPECT_FALSE(w.takePressed('Q'));
    // Auto-repeat re-latches while the key is held.
    w.handleMessage(key(T::KeyDown, 'Q', true));
    EXPECT_EQ(w.keyPressed['Q'], 1);
    // Key up clears the held state only; the latch waits for its consumer.
    w.handleMessage(key(T::KeyUp, 'Q'));
    EXPECT_EQ(w.keyDown['Q'], 0);
    EXPECT_EQ(w.keyPressed['Q'], 1);
    // System keys (with Alt) never reach the tables.
    w.handleMessage(key(T::SysKeyDown, 'W'));
    EXPECT_EQ(w.keyDown['W'], 0);
    EXPECT_EQ(w.keyPressed['W'], 0);
}

TEST(KeyTables, AltKeysBecomeSystemKeysAndAltEnterTheToggleCommand) {
    RenderWindow& w = testWindow();
    auto push = [&](SDL_Scancode sc, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = w.hwnd.id();
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    };
    platform::pumpEvents();
    platform::Event drained;
    while (platform::takeEvent(w.hwnd.id(), drained)) {
    }
    push(SDL_SCANCODE_A, KMOD_LALT);
    push(SDL_SCANCODE_RETURN, KMOD_LALT);
    push(SDL_SCANCODE_NONUSBACKSLASH, KMOD_NONE);
    push(SDL_SCANCODE_LSHIFT, KMOD_NONE);
    push(SDL_SCANCODE_RCTRL, KMOD_NONE);
    platform::pumpEvents();
    std::vector<platform::Event> events;
    platform::Event e;
    while (platform::takeEvent(w.hwnd.id(), e)) events.push_back(e);
    using T = platform::Event::Type;
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].type, T::SysKeyDown);
    EXPECT_EQ(events[1].type, T::Command);
    EXPECT_EQ(events[1].command, platform::kCommandToggleFullscreen);
    EXPECT_EQ(events[2].type, T::SysKeyDown);
    EXPECT_EQ(events[3].type, T::KeyDown);
    EXPECT_EQ(events[3].vk, VK_OEM_102);
    EXPECT_EQ(events[4].vk, VK_SHIFT);
    EXPECT_EQ(events[5].vk, VK_CONTROL);
}

TEST(Extensions, NamesMatchAsWholeWordsOnly) {
    const char* list = "GL_ARB_shader_objects GL_ARB_vertex_shader_x GL_ARB_vertex_shader GL_EXT_a";
    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"GL_ARB_vertex_shader", true},   // found after a longer name that starts the same
        {"GL_ARB_shader_objects", true},  // at the start
        {"GL_EXT_a", true},               // at the end
        {"GL_ARB_shader", false},         // only a prefix of words
        {"vertex_shader", false},         // only inside a word
        {"", false},
        {"GL_ARB_shader_objects GL_EXT_a", false},  // names with a space are refused
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isExtensionSupported(list, c.name), c.found) << c.name;
    }
}

TEST(RenderWindow, ComesUpWithGlslAndDrawsAQuad) {
    RenderWindow& w = testWindow();
    EXPECT_TRUE(w.active);
    EXPECT_EQ(w.hasGlsl, 1);
    EXPECT_EQ(w.quitRequested, 0);
    ASSERT_NE(gl.glActiveTextureARB, nullptr);
    ASSERT_NE(gl.glCreateShaderObjectARB, nullptr);

    glViewport(0, 0, 800, 600);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 800, 600, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);  // the left half, y growing downwards
    glVertex2f(0, 0);
    glVertex2f(400, 0);
    glVertex2f(400, 600);
    glVertex2f(0, 600);
    glEnd();
    const Rgba inside = readPixel(100, 300);
    const Rgba outside = readPixel(700, 300);
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.g, 0);
    EXPECT_EQ(outside.r, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(RenderWindow, AWindowedWindowShowsTheBackBufferOneToOne) {
    // The window's drawable area is the requested 800 x 600, so present() copies the picture
    // unscaled, without bars.
    RenderWindow& w = testWindow();
    EXPECT_EQ(w.windowed, 1);
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 600);
    int dw = 0, dh = 0;
    w.hwnd.drawableSize(dw, dh);
    EXPECT_EQ(dw, 800);
    EXPECT_EQ(dh, 600);
}

TEST(RenderWindow, AnErrorFromAnotherThreadIsShownByTheMainThread) {
    // Windowing is the main thread's: a loader thread's report waits until the main thread
    // pumps messages, which shows it and ends the show then.
    RenderWindow& w = testWindow();
    ASSERT_EQ(w.quitRequested, 0);
    testing::internal::CaptureStderr();
    std::thread loader([&] { w.reportError("cannot load 3dobject data/x.ob3"); });
    loader.join();
    const std::string onTheLoaderThread = testing::internal::GetCapturedStderr();
    EXPECT_EQ(onTheLoaderThread, "");
    EXPECT_EQ(w.quitRequested, 0);
    EXPECT_FALSE(w.errorReported);
    testing::internal::CaptureStderr();
    w.pumpMessages();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("cannot load 3dobject data/x.ob3"), std::string::npos) << shown;
    EXPECT_EQ(w.quitRequested, 1);
    EXPECT_TRUE(w.errorReported);
    w.pumpMessages();  // shown once only
    w.quitRequested = 0;
    w.errorReported = false;
}

TEST(RenderWindow, TextureMadeOnALoaderThreadIsDrawnByTheMainContext) {
    RenderWindow& w = testWindow();
    GLuint texture = 0;
    std::thread loader([&] {
        w.acquireContext();
        const unsigned char green[4 * 4 * 4] = {
#define G 0, 255, 0, 255,
            G G G G G G G G G G G G G G G G
#undef G
        };
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
        glFinish();
        w.releaseContext();
    });
    loader.join();
    ASSERT_NE(texture, 0u);
    w.makeCurrent();
    glViewport(0, 0, 800, 600);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-1, -1);
    glTexCoord2f(1, 0); glVertex2f(1, -1);
    glTexCoord2f(1, 1); glVertex2f(1, 1);
    glTexCoord2f(0, 1); glVertex2f(-1, 1);
    glEnd();
    const Rgba p = readPixel(400, 300);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.r, 0);
    glDeleteTextures(1, &texture);
    glDisable(GL_TEXTURE_2D);
}

TEST(RasterFont, GlyphsDrawAtTheRasterPositionWithTheirAdvance) {
    RenderWindow& w = testWindow();
    ASSERT_TRUE(rasterFontBuilt);
    (void)w;
    glViewport(0, 0, 800, 600);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 800, 0, 600, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 1, 1);
    glRasterPos2i(100, 100);
    const char text[] = "AA";
    glListBase(rasterFontBase);
    glCallLists(2, GL_UNSIGNED_BYTE, text);
    // 'A' has its top row 0x18 (two middle pixels) 12 rows up from the origin, which sits two
    // rows below the raster position; the second glyph is 9 pixels further right.
    for (int glyph = 0; glyph < 2; ++glyph) {
        const int x0 = 100 + glyph * 9;
        EXPECT_EQ(readPixel(x0 + 3, 100 - 2 + 12).r, 255);
        EXPECT_EQ(readPixel(x0 + 2, 100 - 2 + 12).r, 0);
        EXPECT_EQ(readPixel(x0 + 0, 100 - 2 + 6).r, 255);  // the bar row 0xFF
        EXPECT_EQ(readPixel(x0 + 7, 100 - 2 + 6).r, 255);
    }
}

TEST(ShowLoop, EscapeEndsTheLoopAndStaysLatched) {
    RenderWindow& w = testWindow();
    std::filesystem::current_path(TORK_RUNTIME_DIR);
    App app;
    HostWindow host;
    app.init(&host, &w, nullptr);
    w.keyPressed[VK_ESCAPE] = 1;
    app.showLoop();
    EXPECT_EQ(app.frameCount, 0);
    EXPECT_EQ(w.keyPressed[VK_ESCAPE], 1);
    w.keyPressed[VK_ESCAPE] = 0;
    app.shutdown();
}

TEST(ShowLoop, ClosingTheWindowEndsTheLoop) {
    RenderWindow& w = testWindow();
    std::filesystem::current_path(TORK_RUNTIME_DIR);
    App app;
    HostWindow host;
    app.init(&host, &w, nullptr);
    app.options.maxFrames = 1000;
    platform::Event close;
    close.type = platform::Event::Type::Close;
    close.windowId = w.hwnd.id();
    platform::postEvent(close);
    app.showLoop();
    EXPECT_EQ(app.frameCount, 1);
    EXPECT_EQ(w.quitRequested, 1);
    w.quitRequested = 0;
    app.shutdown();
}
