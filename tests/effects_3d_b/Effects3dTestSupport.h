// Shared set-up of the 3D effect tests: the offscreen window with its screen textures, and a
// working folder holding tiny stand-ins for the effects' pictures and the Suoli shaders. Main
// thread, test window's context current.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tests/support/GlTestWindow.h"

constexpr int kW = 800;
constexpr int kH = 600;

// Creates (once per test program) the screen textures and a temporary working folder with
// data/grid3d/grid1.png, data/suoli/*.png and shaders/suoli.* (from the sources), and makes it
// the working directory.
void setUpEffectsWorld();

// Writes an RGBA PNG of w x h pixels, rows top first.
bool writePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba);

// The whole back buffer, rows bottom-up.
struct Frame {
    std::vector<unsigned char> rgba;
    Rgba at(int x, int y) const {
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};
Frame readFrame();
// The depth buffer, rows bottom-up, 0..1.
std::vector<float> readDepth();
// Saves the back buffer, opaque, as <name>.png into the folder named by TORK_SNAPSHOT_DIR, if set
// (for looking at what a test drew).
void snapshot(const std::string& name);
// Writes `colour(x, y)` (y from the bottom) to every pixel of the back buffer; depth cleared.
void fillScreen(const std::function<Rgba(int x, int y)>& colour);
// Fills the back buffer with one colour (depth cleared too).
void clearScreen(float r, float g, float b);
