// Helpers of the 2D effect tests. Main thread.
#include "tests/effects_2d/Effects2dTestSupport.h"

// libjpeg's header needs FILE and size_t declared before it.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

#include <fstream>
#include <random>
#include <vector>

#include "gfx/ScreenTextures.h"

namespace fs = std::filesystem;

// Two random draws in the folder name keep concurrent test processes apart. The previous working
// directory is saved only after the folder exists, and then the working directory is switched to
// the folder.
ScratchDataDir::ScratchDataDir() {
    std::random_device seed;
    root = fs::temp_directory_path() /
           ("tork_effects_2d_" + std::to_string(seed()) + "_" + std::to_string(seed()));
    fs::create_directories(root);
    previous = fs::current_path();
    fs::current_path(root);
}

// The old working directory is restored before the folder is removed. The error_code form of
// remove_all keeps the destructor from throwing.
ScratchDataDir::~ScratchDataDir() {
    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

namespace {

// The colours are packed into tight RGB rows, top row first (y from the top). Alpha is dropped.
std::vector<unsigned char> rgbRows(int w, int h, const PixelColour& colour) {
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgba c = colour(x, y);
            unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
        }
    }
    return rgb;
}

// A bare file name has an empty parent path and needs no folder to be created.
void makeParent(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent);
}

}  // namespace

// The process aborts if the file cannot be opened. libjpeg's standard error manager exits the
// process on a compression error.
void writeJpeg(const std::string& path, int w, int h, const PixelColour& colour) {
    makeParent(path);
    std::vector<unsigned char> rgb = rgbRows(w, h, colour);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    // This runs after jpeg_set_defaults, which sets subsampled chroma. Setting factor 1 on every
    // component turns the subsampling off.
    for (int i = 0; i < info.num_components; ++i) {
        info.comp_info[i].h_samp_factor = 1;  // full-resolution colour: sharp colour edges
        info.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    // Each call writes one row, and next_scanline advances until every row has been written.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[static_cast<size_t>(info.next_scanline) * w * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

void writePng(const std::string& path, int w, int h, const PixelColour& colour) {
    makeParent(path);
    std::vector<unsigned char> rgb = rgbRows(w, h, colour);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    // The positive stride of w × 3 writes the rows top first. A failed write aborts the test
    // process.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), w * 3, nullptr)) {
        std::abort();
    }
}

void writeGarbage(const std::string& path) {
    makeParent(path);
    // The temporary stream writes the text and closes at the end of this statement.
    std::ofstream(path, std::ios::binary) << "not a picture at all";
}

void useScreenTextures() {
    testWindow();
    // The textures are created once per process and never deleted, so they stay in place for every
    // later test. testWindow() runs first so that a context exists.
    static ScreenTextures* textures = new ScreenTextures(800, 600);
    (void)textures;
}

void paintScreen(const PixelColour& colourFromBottom) {
    testWindow();
    constexpr int w = 800, h = 600;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgba c = colourFromBottom(x, y);
            unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            p[3] = static_cast<unsigned char>(c.a);
        }
    }
    // The projection maps one unit to one pixel, with (0, 0) at the bottom-left corner where the
    // raster position is set.
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Texturing, blending and depth testing are off so that glDrawPixels writes the colours
    // unchanged. The depth mask is on so the clear also resets depth.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The pixel rows are tightly packed, with no padding between rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(0, 0);
    // The buffer's first row is y = 0, which glDrawPixels places at the bottom, matching
    // colourFromBottom.
    glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

void paintScreen(Rgba colour) {
    // The lambda captures colour by reference, which is fine because it is used only during this
    // call.
    paintScreen([&](int, int) { return colour; });
}

// Alpha is not compared.
bool near(Rgba got, Rgba want, int tolerance) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

std::string describe(Rgba c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}
