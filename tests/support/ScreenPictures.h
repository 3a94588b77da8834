// Known pictures on the test window's back buffer and the back buffer read back: painting every
// pixel, clearing, reading the whole screen, comparing two screens, and saving what a test drew
// to look at. Main thread, test window's context current.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tests/support/GlTestWindow.h"

// The test window's size.
constexpr int kW = 800;
constexpr int kH = 600;

// The colour of pixel (x, y).
using PixelColour = std::function<Rgba(int x, int y)>;

// A whole back buffer, RGBA, rows bottom-up (y from the bottom, as GL counts).
struct ScreenPixels {
    std::vector<unsigned char> rgba;
    Rgba at(int x, int y) const {
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};
ScreenPixels readScreen();
// The largest difference of any colour channel (alpha ignored) between two screens, and the mean
// one.
int maxColourDifference(const ScreenPixels& a, const ScreenPixels& b);
double meanColourDifference(const ScreenPixels& a, const ScreenPixels& b);

// Writes `colourFromBottom(x, y)` (y from the bottom) to every pixel of the back buffer with the
// depth buffer cleared. Leaves no program, texturing, blending, depth test or fog, depth writes
// on, the clear colour (0, 0, 0, 0), a pixel projection (y upwards) with identity modelview.
void fillScreen(const PixelColour& colourFromBottom);
void fillScreen(Rgba colour);
// Clears the back buffer to one colour and the depth buffer to `depth`, with depth writes on;
// the clear colour and depth go back to (0, 0, 0, 0) and 1.
void clearScreen(float r, float g, float b, float a = 1, double depth = 1.0);

// saveBackBuffer into the folder named by TORK_SNAPSHOT_DIR as <name>.png, when it is set.
void snapshot(const std::string& name);
