// Helpers of the rendering toolkit tests. Main thread.
#include "tests/gfx/GfxTestSupport.h"

#include <algorithm>
#include <cstdlib>

// The picture goes up through glDrawPixels at raster position (0, 0), so colour(x, 0) lands on the
// bottom row of the window, the same order readScreen gives back.
void fillScreen(const std::function<Rgba(int x, int y)>& colour) {
    testWindow();
    std::vector<unsigned char> pixels(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Rgba c = colour(x, y);
            unsigned char* p = &pixels[(static_cast<size_t>(y) * kW + x) * 4];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            p[3] = static_cast<unsigned char>(c.a);
        }
    }
    // Resets the matrices and the switches a pass may leave on, so every draw under test starts
    // alike: pixel coordinates, no texturing, blending, depth test or fog, depth writes on, colour
    // and depth cleared.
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

Screen readScreen() {
    Screen s;
    s.rgba.resize(static_cast<size_t>(kW) * kH * 4);
    // glFinish lets queued draws complete before the read, and a packing of 1 keeps rows tight.
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, s.rgba.data());
    return s;
}

int maxColourDifference(const Screen& a, const Screen& b) {
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        // Every fourth byte is alpha and is skipped.
        if (i % 4 == 3) continue;
        worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
    }
    return worst;
}

double meanColourDifference(const Screen& a, const Screen& b) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        sum += std::abs(a.rgba[i] - b.rgba[i]);
        ++n;
    }
    // Two empty screens give 0 instead of a division by zero.
    return n ? sum / n : 0;
}
