// Shared set-up of the 3D effect tests. Main thread.
#include "tests/effects_3d_b/Effects3dTestSupport.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "gfx/ImageDecode.h"

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> solid(int w, int h, unsigned char r, unsigned char g, unsigned char b,
                                 unsigned char a) {
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = a;
    }
    return rgba;
}

// A soft round spot: white, opaque in the middle and transparent at the rim.
std::vector<unsigned char> spot(int size) {
    std::vector<unsigned char> rgba = solid(size, size, 255, 255, 255, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
            const double r = std::min(1.0, std::sqrt(dx * dx + dy * dy));
            rgba[(y * size + x) * 4 + 3] = static_cast<unsigned char>(255 * (1 - r));
        }
    }
    return rgba;
}

// An RGBA PNG of w x h pixels, rows top first.
void writeRgbaPng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba) {
    writePng(path, w, h, 4, rgba.data());
}

}  // namespace

void setUpEffectsWorld() {
    static bool done = false;
    useScreenTextures();
    if (done) return;
    done = true;

    // A folder of its own per test process, the working directory until the process ends.
    static ScratchWorkDir folder;
    const fs::path dir = folder.path();
    fs::create_directories(dir / "shaders");
    writeRgbaPng("data/grid3d/grid1.png", 16, 16, spot(16));
    // Colour textures: a warm grey and a cool grey; normal maps: flat.
    writeRgbaPng("data/suoli/suolib2.png", 4, 4, solid(4, 4, 200, 120, 100, 255));
    writeRgbaPng("data/suoli/tex1.png", 4, 4, solid(4, 4, 100, 120, 200, 255));
    for (const char* name : {"suolin2", "normal1", "normal2", "normal3", "normal4"})
        writeRgbaPng("data/suoli/" + std::string(name) + ".png", 4, 4,
                     solid(4, 4, 128, 128, 255, 255));
    for (const char* name : {"suoli.vs", "suoli.fs"})
        fs::copy_file(fs::path(TORK_SOURCE_DIR) / "content/shaders" / name, dir / "shaders" / name,
                      fs::copy_options::overwrite_existing);
}

std::vector<float> readDepth() {
    std::vector<float> depth(static_cast<size_t>(kW) * kH);
    glReadPixels(0, 0, kW, kH, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}
