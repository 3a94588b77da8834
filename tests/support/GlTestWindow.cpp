// Offscreen render window and screen textures shared by the GL tests of one test program, and
// the colour helpers.
#include "tests/support/GlTestWindow.h"

#include <cstdlib>
#include <vector>

#include "gfx/ImageDecode.h"
#include "gfx/ScreenTextures.h"
#include "platform/Platform.h"

// The window is made on the first call only: the static's initializer runs once, and every call
// after that only makes the context current again and returns the same window.
RenderWindow& testWindow() {
    static RenderWindow* window = [] {
        // The third argument 0 keeps any driver already named in the environment, so a run can
        // choose another one.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Any failure while setting up aborts the whole test program, because no GL test can run
        // without this window.
        if (!platform::init()) std::abort();
        // The host is static so that the address passed to create and stored in renderWindow stays
        // valid for the whole program.
        static HostWindow host;
        host.create();
        auto* w = new RenderWindow();
        theRenderWindow = w;
        theGlHost = theRenderWindow;
        if (!w->create(&host, 800, 600, 0)) std::abort();
        host.renderWindow = w;
        w->makeCurrent();
        glViewport(0, 0, 800, 600);
        return w;
    }();
    // The context is made current on each call, so a test that switched contexts gets the drawing
    // context back.
    window->makeCurrent();
    return *window;
}

void useScreenTextures() {
    // The window comes first, so its context is current before the textures are made.
    testWindow();
    static ScreenTextures* textures = new ScreenTextures(800, 600);
    (void)textures;
}

// For example, 0x3366CC gives (51, 102, 204, 255).
Rgba fromHex(unsigned rrggbb) {
    return {static_cast<int>((rrggbb >> 16) & 0xFF), static_cast<int>((rrggbb >> 8) & 0xFF),
            static_cast<int>(rrggbb & 0xFF), 255};
}

// With the default tolerance of 10, a red of 110 matches a wanted 100, but a red of 111 does not.
bool near(Rgba got, Rgba want, int tolerance) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

std::string describe(Rgba c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

Rgba readPixel(int x, int y) {
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

// Only the first three of every four bytes are kept, so pixel i moves from rgba[4i..4i+2] to
// rgb[3i..3i+2], and the alpha is dropped.
bool saveBackBuffer(const std::string& path) {
    int w = 0, h = 0;
    std::string rgba;
    if (!testWindow().readBackBuffer(w, h, rgba)) return false;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = static_cast<unsigned char>(rgba[i * 4 + c]);
    }
    return writePng(path, w, h, 3, rgb.data());
}
