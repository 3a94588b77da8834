// Files for tests: a scratch folder that is the working directory while a test runs (the engine
// reads fixed relative paths such as "data/..."), and small pictures and damaged files written
// into it. Test thread.
#pragma once
#include <string>

#include "tests/support/ScreenPictures.h"

// A new empty folder under the system's temporary folder, made the working directory; the
// previous working directory comes back and the folder is removed when the object ends.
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

  private:
    std::string dir;
    std::string previous;
};

// The picture writers below take `colour(x, y)` with y from the top, make the folders leading to
// `path` and stop the test program when the file cannot be written.

// A baseline RGB JPEG at quality 95. With `fullColour` every pixel keeps its own colour samples
// (no chroma subsampling: sharp colour edges); without it the encoder's default halves them.
void writeJpeg(const std::string& path, int w, int h, const PixelColour& colour,
               bool fullColour = true);
// An RGB PNG, or an RGBA one with `alpha`.
void writePng(const std::string& path, int w, int h, const PixelColour& colour, bool alpha = false);
// Bytes that no picture decoder accepts.
void writeGarbage(const std::string& path);
