// Shared helpers of the Deepness and Arrows tests: a scratch data folder that becomes the working
// directory (the effects read fixed relative paths), small JPEG pictures, fresh blocks, and
// reading the whole back buffer. Main thread, test window's context current.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/ParamBlock.h"
#include "tests/support/GlTestWindow.h"

// A new empty folder under the system's temporary folder, made the working directory; the
// previous working directory comes back when the object ends.
class ScratchWorkDir {
  public:
    ScratchWorkDir();
    ~ScratchWorkDir();
    ScratchWorkDir(const ScratchWorkDir&) = delete;
    ScratchWorkDir& operator=(const ScratchWorkDir&) = delete;

    const std::string& path() const { return dir; }
    // `name` in the working directory the test started in (where frames are saved to look at).
    std::string outputPath(const std::string& name) const { return previous + "/" + name; }
    // Copies `source` to `relative` inside the folder, making its folders.
    void copy(const std::string& source, const std::string& relative) const;
    // Writes a w x h RGB JPEG whose pixel (x, y), y from the top, is colour(x, y) = 0xRRGGBB.
    void writeJpeg(const std::string& relative, int w, int h,
                   const std::function<unsigned(int x, int y)>& colour) const;

  private:
    std::string dir;
    std::string previous;
};

// A block described by `describe` and evaluated once at show time `timeMs`.
ParamBlock describedBlock(const std::function<void(ParamBlock&)>& describe, double timeMs);

// The back buffer, RGBA, rows bottom-up.
std::vector<unsigned char> readBackBufferPixels();
// Writes the back buffer's colour, without its alpha, to a PNG file (to look at a frame).
bool saveFrame(const std::string& path);
// Pixels whose colour (alpha ignored) is not black.
int litPixels(const std::vector<unsigned char>& rgba);
// Fills the back buffer with one colour and the depth buffer with `depth`.
void fillBackBuffer(float r, float g, float b, float a, double depth);
