// A render window on SDL's offscreen driver for GL tests: created once per test program,
// windowed at 800 x 600, with both GL contexts; the drawing context is current on the main
// thread with the window's back buffer bound.
#pragma once
#include <string>

#include "app/window/RenderWindow.h"

// The test program's render window (also `theRenderWindow`); created on first use.
RenderWindow& testWindow();

// Reads one pixel of the back buffer (x from the left, y from the bottom) as 0..255 RGBA.
struct Rgba {
    int r, g, b, a;
};
Rgba readPixel(int x, int y);

// Writes the back buffer to a PNG file (for looking at what a test drew).
bool saveBackBuffer(const std::string& path);
