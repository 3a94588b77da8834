// PNG and JPEG decoding and PNG encoding. libpng and libjpeg report errors by longjmp, so the
// functions that call setjmp hold only plain data (no C++ object lives across a jump) and keep
// their state in a struct reached through a pointer. Any thread.
#include "gfx/ImageDecode.h"

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "io/FileWrite.h"

namespace {

// ---- PNG ------------------------------------------------------------------------------------

struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    int channels = 4;  // 4: R, G, B, A; 3: R, G, B
    int width = -1;    // set once the header is read
    int height = -1;
    unsigned char* pixels = nullptr;  // width x height x channels, top row first (new[])
    bool complete = false;            // every row was read and the end of the file reached
    char problem[200] = {};           // why decoding stopped, for the user
};

// libpng's errors end decoding: the message is kept for the one line the caller prints.
void onPngError(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngRead*>(png_get_error_ptr(png));
    std::snprintf(r->problem, sizeof r->problem, "%s", message ? message : "damaged picture");
    png_longjmp(png, 1);
}

// Reads the whole picture into r->pixels, each pass straight into the image rows so that libpng
// merges the passes of an interlaced file. Returns early on any libpng error (a file cut short
// is one) with r->complete false.
void readPng(PngRead* r) {
    if (setjmp(png_jmpbuf(r->png))) return;
    png_init_io(r->png, r->file);
    png_set_sig_bytes(r->png, 0);
    png_set_user_limits(r->png, kMaxImageSide, kMaxImageSide);
    png_read_info(r->png, r->info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(r->png, r->info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
    r->width = static_cast<int>(w);
    r->height = static_cast<int>(h);
    if (static_cast<long long>(w) * h > kMaxImagePixels) {
        std::snprintf(r->problem, sizeof r->problem,
                      "%u x %u pixels, more than the %lld a picture may have", w, h,
                      kMaxImagePixels);
        return;
    }

    png_set_strip_16(r->png);
    png_set_packing(r->png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r->png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r->png);
    if (png_get_valid(r->png, r->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r->png);
    // Grey files are widened to RGB so every row has three or four bytes a pixel.
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(r->png);
    }
    png_set_gamma(r->png, 2.2, 0.5);
    // The RGBA form fills pixels without alpha with 255; the RGB form drops alpha, so libpng
    // writes each row in its final layout and no second copy of the picture is made.
    if (r->channels == 4) {
        png_set_filler(r->png, 0xff, PNG_FILLER_AFTER);
    } else {
        png_set_strip_alpha(r->png);
    }
    const int passes = png_set_interlace_handling(r->png);
    png_read_update_info(r->png, r->info);
    const size_t stride = static_cast<size_t>(w) * r->channels;
    if (png_get_rowbytes(r->png, r->info) != stride) png_error(r->png, "unexpected row layout");

    const size_t size = stride * h;
    r->pixels = new (std::nothrow) unsigned char[size];
    if (r->pixels == nullptr) png_error(r->png, "not enough memory for the picture");
    // Each pass of an interlaced file writes only its own pixels.
    if (passes > 1) std::memset(r->pixels, 0, size);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 j = 0; j < h; ++j) png_read_row(r->png, r->pixels + j * stride, nullptr);
    }
    png_read_end(r->png, nullptr);
    r->complete = true;
}

// Decodes into r.pixels in the form r.channels asks for. True when the whole picture was read;
// on every failure but a missing file one line names the file and the reason.
bool decodePng(const std::string& path, PngRead& r) {
    r.file = std::fopen(path.c_str(), "rb");
    if (r.file == nullptr) return false;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, onPngError, nullptr);
    if (r.png != nullptr) r.info = png_create_info_struct(r.png);
    if (r.png != nullptr && r.info != nullptr) readPng(&r);
    png_destroy_read_struct(r.png ? &r.png : nullptr, r.info ? &r.info : nullptr, nullptr);
    std::fclose(r.file);
    if (r.complete) return true;
    delete[] r.pixels;
    r.pixels = nullptr;
    std::fprintf(stderr, "%s: refused: %s\n", path.c_str(),
                 r.problem[0] != '\0' ? r.problem : "cannot decode the PNG file");
    return false;
}

// Hands a decoded picture to the caller's outputs.
void takePng(PngRead& r, int& width, int& height, std::unique_ptr<unsigned char[]>& pixels) {
    pixels.reset(r.pixels);
    r.pixels = nullptr;
    width = r.width;
    height = r.height;
}

// ---- JPEG -----------------------------------------------------------------------------------

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Errors end decoding; so does the warning by which libjpeg reports a file cut short (it would
// fill the rest with grey). Other warnings (stray bytes before a marker and the like) leave a
// picture that decodes fine and are passed over. Nothing is printed.
[[noreturn]] void onJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void onJpegMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) onJpegError(info);
}

void onJpegOutput(j_common_ptr) {}

struct JpegRead {
    jpeg_decompress_struct info;
    JpegErrors errors;
    bool created = false;
    FILE* file = nullptr;
    int width = 0;
    int height = 0;
    unsigned char* bgr = nullptr;  // width x height x 3, bottom row first (new[])
    unsigned char* row = nullptr;  // one decoded scanline (malloc)
    bool ok = false;
    bool tooLarge = false;  // the header claims more than kMaxImagePixels
};

void readJpeg(JpegRead* r) {
    r->info.err = jpeg_std_error(&r->errors.manager);
    r->errors.manager.error_exit = onJpegError;
    r->errors.manager.emit_message = onJpegMessage;
    r->errors.manager.output_message = onJpegOutput;
    if (setjmp(r->errors.jump)) return;
    jpeg_create_decompress(&r->info);
    r->created = true;
    jpeg_stdio_src(&r->info, r->file);
    jpeg_read_header(&r->info, TRUE);
    const int w = static_cast<int>(r->info.image_width);
    const int h = static_cast<int>(r->info.image_height);
    r->width = w;
    r->height = h;
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return;
    if (static_cast<long long>(w) * h > kMaxImagePixels) {
        r->tooLarge = true;
        return;
    }
    const int components = r->info.num_components;
    if (components == 1) {
        r->info.out_color_space = JCS_GRAYSCALE;
    } else if (components == 3) {
        r->info.out_color_space = JCS_RGB;
    } else {
        r->info.out_color_space = r->info.jpeg_color_space;  // no conversion
    }
    jpeg_start_decompress(&r->info);
    const int out = r->info.output_components;
    if (static_cast<int>(r->info.output_width) != w || static_cast<int>(r->info.output_height) != h ||
        out < 1) {
        return;
    }
    r->bgr = new (std::nothrow) unsigned char[static_cast<size_t>(w) * h * 3];
    r->row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(w) * out));
    if (r->bgr == nullptr || r->row == nullptr) return;
    while (r->info.output_scanline < r->info.output_height) {
        JSAMPROW rows[1] = {r->row};
        if (jpeg_read_scanlines(&r->info, rows, 1) != 1) return;
        const int line = static_cast<int>(r->info.output_scanline) - 1;
        unsigned char* dst = r->bgr + static_cast<size_t>(h - 1 - line) * w * 3;
        for (int x = 0; x < w; ++x) {
            const unsigned char* src = r->row + static_cast<size_t>(x) * out;
            if (out == 1) {
                dst[x * 3] = dst[x * 3 + 1] = dst[x * 3 + 2] = src[0];
            } else if (out == 3 && components == 3) {
                dst[x * 3] = src[2];
                dst[x * 3 + 1] = src[1];
                dst[x * 3 + 2] = src[0];
            } else {  // unconverted samples, taken as they come
                for (int c = 0; c < 3; ++c) dst[x * 3 + c] = src[c < out ? c : out - 1];
            }
        }
    }
    jpeg_finish_decompress(&r->info);
    r->ok = true;
}

// ---- PNG encoding ---------------------------------------------------------------------------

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

}  // namespace

bool decodeJpeg(const std::string& path, int& width, int& height,
                std::unique_ptr<unsigned char[]>& pixels) {
    pixels.reset();
    width = 0;
    height = 0;
    JpegRead r;
    r.file = std::fopen(path.c_str(), "rb");
    if (r.file == nullptr) return false;
    readJpeg(&r);
    if (r.created) jpeg_destroy_decompress(&r.info);
    std::fclose(r.file);
    std::free(r.row);
    width = r.width;
    height = r.height;
    if (r.tooLarge) {
        std::fprintf(stderr, "%s: refused: %d x %d pixels, more than the %lld a picture may have\n",
                     path.c_str(), r.width, r.height, kMaxImagePixels);
    }
    if (!r.ok) {
        delete[] r.bgr;
        return false;
    }
    pixels.reset(r.bgr);  // decoded in place: the buffer itself is handed out
    return true;
}

void decodePngRgba(const std::string& path, int& width, int& height,
                   std::unique_ptr<unsigned char[]>& pixels) {
    PngRead r;
    r.channels = 4;
    if (decodePng(path, r)) takePng(r, width, height, pixels);
}

void decodePngRgb(const std::string& path, int& width, int& height,
                  std::unique_ptr<unsigned char[]>& pixels) {
    PngRead r;
    r.channels = 3;
    if (decodePng(path, r)) takePng(r, width, height, pixels);
}

void flipRows(int width, int height, int bytesPerPixel, unsigned char* pixels) {
    if (pixels == nullptr || width <= 0 || height <= 0 || bytesPerPixel <= 0) return;
    const size_t stride = static_cast<size_t>(width) * bytesPerPixel;
    for (int i = 0; i < height / 2; ++i) {
        unsigned char* a = pixels + static_cast<size_t>(i) * stride;
        unsigned char* b = pixels + static_cast<size_t>(height - 1 - i) * stride;
        std::swap_ranges(a, a + stride, b);
    }
}

std::unique_ptr<uint32_t[]> loadJpegWords(const std::string& path, int* width, int* height) {
    int w = 0, h = 0;
    std::unique_ptr<unsigned char[]> bgr;
    const bool ok = decodeJpeg(path, w, h, bgr);
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    if (!ok) return nullptr;
    const size_t count = static_cast<size_t>(w) * h;
    auto words = std::make_unique<uint32_t[]>(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t b = bgr[i * 3], g = bgr[i * 3 + 1], r = bgr[i * 3 + 2];
        words[i] = r | (g << 8) | (b << 16);
    }
    return words;
}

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

bool writePng(const std::string& path, int width, int height, int channels,
              const unsigned char* pixels) {
    std::vector<unsigned char> bytes;
    const bool encoded = encodePng(width, height, channels, pixels, bytes);
    return writeEncoded(path, encoded, bytes, "PNG encoding failed");
}
