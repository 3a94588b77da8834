// Painting, clearing, reading back and saving the test window's back buffer. Main thread.
#include "tests/support/ScreenPictures.h"

#include <algorithm>
#include <cstdlib>

ScreenPixels readScreen() {
    ScreenPixels s;
    // The buffer holds 800 x 600 x 4 = 1,920,000 bytes; alignment 1 keeps the rows packed with no
    // padding.
    s.rgba.resize(static_cast<size_t>(kW) * kH * 4);
    // glFinish waits for the drawing already queued, so the read sees the finished frame.
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, s.rgba.data());
    return s;
}

int maxColourDifference(const ScreenPixels& a, const ScreenPixels& b) {
    int worst = 0;
    // The loop runs over a's size and skips every fourth byte (the alpha), so b must be at least
    // as large as a.
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
    }
    return worst;
}

double meanColourDifference(const ScreenPixels& a, const ScreenPixels& b) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        sum += std::abs(a.rgba[i] - b.rgba[i]);
        ++n;
    }
    // Only an empty a gives n = 0; the result is then 0 instead of a division by zero.
    return n ? sum / n : 0;
}

void fillScreen(const PixelColour& colourFromBottom) {
    testWindow();
    // Rows go bottom row first, because glDrawPixels writes upwards from the raster position (0,
    // 0).
    std::vector<unsigned char> pixels(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Rgba c = colourFromBottom(x, y);
            unsigned char* p = &pixels[(static_cast<size_t>(y) * kW + x) * 4];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            p[3] = static_cast<unsigned char>(c.a);
        }
    }
    // With no shader, texturing, blending, depth test or fog, the colours reach the buffer
    // unchanged. The orthographic projection in pixel units puts raster position (0, 0) at the
    // bottom-left corner.
    gl.glUseProgramObjectARB(0);
    glViewport(0, 0, kW, kH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kW, 0, kH, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(0, 0);
    glDrawPixels(kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

void fillScreen(Rgba colour) {
    // The lambda captures colour by reference, which is fine because fillScreen calls it before it
    // returns.
    fillScreen([&](int, int) { return colour; });
}

void clearScreen(float r, float g, float b, float a, double depth) {
    glViewport(0, 0, kW, kH);
    glDepthMask(GL_TRUE);
    glClearColor(r, g, b, a);
    glClearDepth(depth);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear depth and colour go back to 1 and (0, 0, 0, 0), so later clears that do not set
    // them get these values.
    glClearDepth(1.0);
    glClearColor(0, 0, 0, 0);
}

void snapshot(const std::string& name) {
    // When the variable is unset nothing is written; a failed save is ignored.
    if (const char* dir = std::getenv("TORK_SNAPSHOT_DIR")) {
        saveBackBuffer(std::string(dir) + "/" + name + ".png");
    }
}
