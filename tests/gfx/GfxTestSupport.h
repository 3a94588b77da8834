// Shared helpers of the rendering toolkit tests: putting a known picture on the 800 x 600 back
// buffer and reading it back whole. Main thread, test window's context current.
#pragma once
#include <functional>
#include <vector>

#include "tests/support/GlTestWindow.h"

constexpr int kW = 800;
constexpr int kH = 600;

// A whole back buffer, RGBA, rows bottom-up (y from the bottom, as GL counts).
struct Screen {
    std::vector<unsigned char> rgba;
    Rgba at(int x, int y) const {
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// Writes `colour(x, y)` (y from the bottom) to every pixel of the back buffer, with the state
// the copy needs and nothing else changed that a pass relies on.
void fillScreen(const std::function<Rgba(int x, int y)>& colour);
Screen readScreen();
// The largest difference of any colour channel (alpha ignored) between two screens, and the mean
// one.
int maxColourDifference(const Screen& a, const Screen& b);
double meanColourDifference(const Screen& a, const Screen& b);
