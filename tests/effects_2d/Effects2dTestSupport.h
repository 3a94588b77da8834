// Helpers of the 2D effect tests: a scratch data folder as the working directory, small JPEG
// and PNG pictures written into it, the screen textures, and a known picture on the 800 x 600
// back buffer. Main thread, test window's context current.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/GlTestWindow.h"

// A fresh temporary folder that is the working directory while the object lives; the previous
// working directory comes back and the folder is removed afterwards.
class ScratchDataDir {
  public:
    ScratchDataDir();
    ~ScratchDataDir();
    ScratchDataDir(const ScratchDataDir&) = delete;
    ScratchDataDir& operator=(const ScratchDataDir&) = delete;

    std::filesystem::path root;

  private:
    std::filesystem::path previous;
};

// The colour of pixel (x, y) of a picture, y from the top.
using PixelColour = std::function<Rgba(int x, int y)>;

// Writes a baseline RGB JPEG (quality 95, no chroma subsampling); folders are created.
void writeJpeg(const std::string& path, int w, int h, const PixelColour& colour);
// Writes an RGB PNG; folders are created.
void writePng(const std::string& path, int w, int h, const PixelColour& colour);
// Writes bytes that no decoder accepts under the given name.
void writeGarbage(const std::string& path);

// The test window with the screen textures of an 800 x 600 screen in place.
void useScreenTextures();
// Fills the back buffer (y from the bottom) and leaves a neutral state.
void paintScreen(const PixelColour& colourFromBottom);
void paintScreen(Rgba colour);

// True when every colour channel of `got` lies within `tolerance` of `want`.
bool near(Rgba got, Rgba want, int tolerance = 10);
// "(r, g, b)" for messages.
std::string describe(Rgba c);
