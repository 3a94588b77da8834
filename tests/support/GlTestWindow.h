// A render window on SDL's offscreen driver for GL tests: created once per test program,
// windowed at 800 x 600, with both GL contexts and, on request, the screen textures; the drawing
// context is current on the main thread. Also the colour type the GL tests compare.
#pragma once
#include <string>

#include "app/window/RenderWindow.h"

// The test program's render window (also `theRenderWindow`); created on first use.
RenderWindow& testWindow();
// The test window with the screen textures of its screen in place (`theScreenTextures`, made on
// first use and kept for the program).
void useScreenTextures();

// One pixel as 0..255 RGBA.
struct Rgba {
    int r, g, b, a;
};
// 0xRRGGBB as an opaque colour.
Rgba fromHex(unsigned rrggbb);
// True when every colour channel of `got` lies within `tolerance` of `want` (alpha ignored).
bool near(Rgba got, Rgba want, int tolerance = 10);
// "(r, g, b)" for messages.
std::string describe(Rgba c);

// Reads one pixel of the back buffer (x from the left, y from the bottom).
Rgba readPixel(int x, int y);

// Writes the back buffer to a PNG file as the window shows it (opaque, top row first), for
// looking at what a test drew.
bool saveBackBuffer(const std::string& path);
