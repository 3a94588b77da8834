// PNG and JPEG encoding into memory, then one atomic file write (see ImageWriters.h).
// libpng and libjpeg report errors through longjmp; each encoder keeps its setjmp frame free of
// C++ objects with destructors.
#include "tools/gen/ImageWriters.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "tools/gen/FileWrite.h"

namespace {

struct PngSink {
    std::vector<unsigned char>* out;
};

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + length);
}

void pngFlush(png_structp) {}

void pngError(png_structp png, png_const_charp message) {
    std::fprintf(stderr, "png: %s\n", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// The libpng part: fills `out`, returns false after an encoder error.
bool encodePngRows(int width, int height, int colourType, png_bytep* rows, PngSink* sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, pngWrite, pngFlush);
    png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void jpegError(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, message);
    std::fprintf(stderr, "jpeg: %s\n", message);
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// The libjpeg part: returns a malloc'ed buffer (freed by the caller) or null.
unsigned char* encodeJpegRows(int width, int height, int channels, const unsigned char* pixels,
                              int quality, unsigned long* size) {
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    unsigned char* buffer = nullptr;
    *size = 0;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegError;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return nullptr;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = channels;
    cinfo.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(pixels + size_t(cinfo.next_scanline) * width * channels);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return buffer;
}

}  // namespace

bool encodePng(int width, int height, int channels, const unsigned char* pixels,
               std::vector<unsigned char>& out) {
    out.clear();
    if (width <= 0 || height <= 0 || !pixels) return false;
    int colourType;
    switch (channels) {
        case 1:
            colourType = PNG_COLOR_TYPE_GRAY;
            break;
        case 3:
            colourType = PNG_COLOR_TYPE_RGB;
            break;
        case 4:
            colourType = PNG_COLOR_TYPE_RGB_ALPHA;
            break;
        default:
            return false;
    }
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(pixels + size_t(y) * width * channels);
    PngSink sink{&out};
    if (!encodePngRows(width, height, colourType, rows.data(), &sink)) {
        out.clear();
        return false;
    }
    return true;
}

bool encodeJpeg(int width, int height, int channels, const unsigned char* pixels, int quality,
                std::vector<unsigned char>& out) {
    out.clear();
    if (width <= 0 || height <= 0 || !pixels || (channels != 1 && channels != 3)) return false;
    if (quality < 1 || quality > 100) return false;
    unsigned long size = 0;
    unsigned char* buffer = encodeJpegRows(width, height, channels, pixels, quality, &size);
    if (!buffer) return false;
    out.assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}

bool writePng(const std::string& path, int width, int height, int channels,
              const unsigned char* pixels) {
    std::vector<unsigned char> bytes;
    if (!encodePng(width, height, channels, pixels, bytes)) {
        std::fprintf(stderr, "%s: PNG encoding failed\n", path.c_str());
        return false;
    }
    return writeFileAtomically(path, bytes);
}

bool writeJpeg(const std::string& path, int width, int height, int channels,
               const unsigned char* pixels, int quality) {
    std::vector<unsigned char> bytes;
    if (!encodeJpeg(width, height, channels, pixels, quality, bytes)) {
        std::fprintf(stderr, "%s: JPEG encoding failed\n", path.c_str());
        return false;
    }
    return writeFileAtomically(path, bytes);
}
