// Scratch working folders and test pictures (see TestFiles.h). Test thread.
#include "tests/support/TestFiles.h"

// libjpeg's header needs FILE and size_t declared before it.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "gfx/ImageDecode.h"

namespace fs = std::filesystem;

ScratchWorkDir::ScratchWorkDir() {
    // mkdtemp replaces the XXXXXX inside the string's own buffer, so pattern holds the new
    // folder's name afterwards. A failure aborts the test program.
    std::string pattern = (fs::temp_directory_path() / "torkXXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    // The old working directory is saved before the switch, so the destructor can go back to it.
    previous = fs::current_path().string();
    fs::current_path(dir);
}

ScratchWorkDir::~ScratchWorkDir() {
    // The object leaves the folder before removing it; remove_all reports errors through the
    // error_code, so the destructor never throws.
    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

void ScratchWorkDir::copy(const std::string& source, const std::string& relative) const {
    const fs::path target = fs::path(dir) / relative;
    // create_directories and copy_file throw on failure; an existing target is overwritten.
    fs::create_directories(target.parent_path());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
}

namespace {

// Rows top first, `channels` (3 or 4) bytes a pixel.
std::vector<unsigned char> pixelRows(int w, int h, int channels, const PixelColour& colour) {
    // For example, with w = 2, h = 1 and 3 channels there are 6 bytes, and pixel (1, 0) starts at
    // byte 3. The alpha byte is written only with 4 channels.
    std::vector<unsigned char> bytes(static_cast<size_t>(w) * h * channels);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgba c = colour(x, y);
            unsigned char* p = &bytes[(static_cast<size_t>(y) * w + x) * channels];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            if (channels == 4) p[3] = static_cast<unsigned char>(c.a);
        }
    }
    return bytes;
}

void makeParent(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    // A bare file name has an empty parent, so no folder is made.
    if (!parent.empty()) fs::create_directories(parent);
}

}  // namespace

void writeJpeg(const std::string& path, int w, int h, const PixelColour& colour, bool fullColour) {
    makeParent(path);
    std::vector<unsigned char> rgb = pixelRows(w, h, 3, colour);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // libjpeg's default error handler ends the program on a fatal error.
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults must follow in_color_space, since libjpeg picks the component setup from
    // it. It also resets the sampling factors, so the loop below has to come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    // A factor of 1 on every component leaves each pixel with its own chroma samples.
    if (fullColour) {
        for (int i = 0; i < info.num_components; ++i) {
            info.comp_info[i].h_samp_factor = 1;
            info.comp_info[i].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows are stored top first, in libjpeg's scanline order; for example, with w = 10,
        // scanline 2 starts at byte 60.
        JSAMPROW row = &rgb[static_cast<size_t>(info.next_scanline) * w * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

void writePng(const std::string& path, int w, int h, const PixelColour& colour, bool alpha) {
    const int channels = alpha ? 4 : 3;
    // This calls the byte-array writePng overload, and a failed write aborts the program.
    if (!writePng(path, w, h, channels, pixelRows(w, h, channels, colour).data())) std::abort();
}

void writeGarbage(const std::string& path) {
    makeParent(path);
    // The temporary stream writes the text and closes at the end of the statement.
    std::ofstream(path, std::ios::binary) << "not a picture at all";
}
