// RunStats: the --stats FILE lines of a long run. Once a minute of show time it writes the
// process's resident memory and open files and the GL objects alive (textures, buffers,
// programs, shaders, display lists, framebuffers, renderbuffers), and counts GL errors every
// frame, so a soak run can tell a leak from a level. Main thread, with the render context
// current.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// GL objects alive in the current context and those it shares names with.
struct GlObjectCounts {
    int textures = 0;
    int buffers = 0;
    int programs = 0;
    int shaders = 0;
    int lists = 0;
    int framebuffers = 0;
    int renderbuffers = 0;
};

// Counts the live GL objects by probing their names (glIs*) from 1 up to past the highest in
// use: the name a fresh allocation gets, and on until a long run of names is unused. Needs a
// current context; the probe objects it allocates are deleted again.
GlObjectCounts countGlObjects();

class RunStats {
  public:
    ~RunStats();
    // Creates `path` and writes the header line; false (with `error` set) when it cannot.
    bool open(const std::string& path, std::string& error);
    // Once per frame after presenting, at show time `showMs`: counts GL errors and writes a line
    // for minute 0 and each minute of show time passed since the last line.
    void frame(int32_t showMs);
    // Writes a last line for the show time of the last frame (unless that line is written).
    void finish();
    int glErrors() const { return glErrors_; }

  private:
    void writeLine(int32_t showMs);

    std::FILE* file_ = nullptr;
    int32_t nextLineMs_ = 0;
    int32_t lastLineMs_ = -1;
    int32_t lastFrameMs_ = -1;
    int glErrors_ = 0;
};
