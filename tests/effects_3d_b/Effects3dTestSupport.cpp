// Shared set-up of the 3D effect tests. Main thread.
#include "tests/effects_3d_b/Effects3dTestSupport.h"

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "gfx/ScreenTextures.h"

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

}  // namespace

bool writePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), w * 4, nullptr) != 0;
}

void setUpEffectsWorld() {
    static bool done = false;
    testWindow();
    if (done) return;
    done = true;
    new ScreenTextures(kW, kH);  // lives as long as the test program

    // A folder of its own per test process, removed when the process ends.
    static struct Folder {
        fs::path path = fs::temp_directory_path() /
                        ("tork-effects-3d-b-" + std::to_string(std::random_device{}()));
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } folder;
    const fs::path& dir = folder.path;
    fs::create_directories(dir / "data/grid3d");
    fs::create_directories(dir / "data/suoli");
    fs::create_directories(dir / "shaders");
    writePng((dir / "data/grid3d/grid1.png").string(), 16, 16, spot(16));
    // Colour textures: a warm grey and a cool grey; normal maps: flat.
    writePng((dir / "data/suoli/suolib2.png").string(), 4, 4, solid(4, 4, 200, 120, 100, 255));
    writePng((dir / "data/suoli/tex1.png").string(), 4, 4, solid(4, 4, 100, 120, 200, 255));
    for (const char* name : {"suolin2", "normal1", "normal2", "normal3", "normal4"})
        writePng((dir / "data/suoli" / (std::string(name) + ".png")).string(), 4, 4,
                 solid(4, 4, 128, 128, 255, 255));
    for (const char* name : {"suoli.vs", "suoli.fs"})
        fs::copy_file(fs::path(TORK_SOURCE_DIR) / "content/shaders" / name, dir / "shaders" / name,
                      fs::copy_options::overwrite_existing);
    fs::current_path(dir);
}

Frame readFrame() {
    Frame f;
    f.rgba.resize(static_cast<size_t>(kW) * kH * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
    return f;
}

std::vector<float> readDepth() {
    std::vector<float> depth(static_cast<size_t>(kW) * kH);
    glReadPixels(0, 0, kW, kH, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}

void clearScreen(float r, float g, float b) {
    glViewport(0, 0, kW, kH);
    glDepthMask(GL_TRUE);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
}

void snapshot(const std::string& name) {
    const char* dir = std::getenv("TORK_SNAPSHOT_DIR");
    if (dir == nullptr) return;
    // Opaque and top row first, as the window shows it.
    const Frame f = readFrame();
    std::vector<unsigned char> rgba(f.rgba.size());
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const size_t from = (static_cast<size_t>(kH - 1 - y) * kW + x) * 4;
            const size_t to = (static_cast<size_t>(y) * kW + x) * 4;
            for (int c = 0; c < 3; ++c) rgba[to + c] = f.rgba[from + c];
            rgba[to + 3] = 255;
        }
    }
    writePng(std::string(dir) + "/" + name + ".png", kW, kH, rgba);
}

void fillScreen(const std::function<Rgba(int x, int y)>& colour) {
    std::vector<unsigned char> rgba(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Rgba c = colour(x, y);
            unsigned char* p = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            p[3] = static_cast<unsigned char>(c.a);
        }
    }
    clearScreen(0, 0, 0);
    gl.glUseProgramObjectARB(0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kW, 0, kH, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRasterPos2i(0, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glEnable(GL_DEPTH_TEST);
}
