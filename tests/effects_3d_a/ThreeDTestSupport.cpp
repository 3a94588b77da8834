// Helpers of the Deepness and Arrows tests (see ThreeDTestSupport.h).
#include "tests/effects_3d_a/ThreeDTestSupport.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

ScratchWorkDir::ScratchWorkDir() {
    std::string pattern = (fs::temp_directory_path() / "tork3dXXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    previous = fs::current_path().string();
    fs::current_path(dir);
}

ScratchWorkDir::~ScratchWorkDir() {
    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

void ScratchWorkDir::copy(const std::string& source, const std::string& relative) const {
    const fs::path target = fs::path(dir) / relative;
    fs::create_directories(target.parent_path());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
}

void ScratchWorkDir::writeJpeg(const std::string& relative, int w, int h,
                               const std::function<unsigned(int x, int y)>& colour) const {
    const fs::path target = fs::path(dir) / relative;
    fs::create_directories(target.parent_path());
    FILE* file = std::fopen(target.string().c_str(), "wb");
    if (!file) std::abort();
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
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned c = colour(x, y);
            row[x * 3] = static_cast<unsigned char>(c >> 16);
            row[x * 3 + 1] = static_cast<unsigned char>(c >> 8);
            row[x * 3 + 2] = static_cast<unsigned char>(c);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

ParamBlock describedBlock(const std::function<void(ParamBlock&)>& describe, double timeMs) {
    ParamBlock block;
    describe(block);
    block.evaluate(timeMs);
    return block;
}

std::vector<unsigned char> readBackBufferPixels() {
    std::vector<unsigned char> rgba(800 * 600 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

bool saveFrame(const std::string& path) {
    std::vector<unsigned char> rgba = readBackBufferPixels();
    std::vector<unsigned char> rgb(800 * 600 * 3);
    for (size_t p = 0; p < 800 * 600; ++p) {
        for (int c = 0; c < 3; ++c) rgb[p * 3 + c] = rgba[p * 4 + c];
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 800;
    image.height = 600;
    image.format = PNG_FORMAT_RGB;
    // A negative stride: the rows are bottom-up.
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), -800 * 3, nullptr) != 0;
}

int litPixels(const std::vector<unsigned char>& rgba) {
    int lit = 0;
    for (size_t p = 0; p + 3 < rgba.size(); p += 4) {
        if (rgba[p] > 8 || rgba[p + 1] > 8 || rgba[p + 2] > 8) lit += 1;
    }
    return lit;
}

void fillBackBuffer(float r, float g, float b, float a, double depth) {
    glViewport(0, 0, 800, 600);
    glDepthMask(GL_TRUE);
    glClearColor(r, g, b, a);
    glClearDepth(depth);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    glClearColor(0, 0, 0, 0);
}
