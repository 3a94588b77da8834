// Offscreen render window shared by the GL tests of one test program.
#include "tests/support/GlTestWindow.h"

#include <png.h>

#include <cstdlib>

#include "platform/Platform.h"

RenderWindow& testWindow() {
    static RenderWindow* window = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (!platform::init()) std::abort();
        static HostWindow host;
        host.create();
        auto* w = new RenderWindow();
        theRenderWindow = w;
        if (!w->create(&host, 800, 600, 0)) std::abort();
        host.renderWindow = w;
        w->makeCurrent();
        glViewport(0, 0, 800, 600);
        return w;
    }();
    window->makeCurrent();
    return *window;
}

Rgba readPixel(int x, int y) {
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

bool saveBackBuffer(const std::string& path) {
    int w = 0, h = 0;
    std::string rgba;
    if (!testWindow().readBackBuffer(w, h, rgba)) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), w * 4, nullptr) != 0;
}
