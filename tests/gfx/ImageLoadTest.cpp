// Picture decoding and the texture loaders on tiny pictures written by the test itself: every
// PNG transformation (palette with transparency, 16-bit, grey, interlace, gamma, filler), row
// order and flips, JPEG colour and grey, and files that are missing, cut short or damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "gfx/ImageLoaders.h"
#include "tests/gfx/GfxTestSupport.h"

namespace {

// Every file lands in gtest's temporary folder with a gfx_ prefix, so a name used twice (such as
// cut_data.png) is overwritten by the later write.
std::string tempPath(const std::string& name) { return testing::TempDir() + "/gfx_" + name; }

// A PNG to write: header fields, optional PLTE and tRNS entries, and rows already packed at
// bitDepth as png_write_image takes them, e.g. four 2-bit palette indices to a byte.
struct PngFile {
    int width = 1, height = 1, bitDepth = 8, colorType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<png_byte> transparency;
    std::vector<std::vector<png_byte>> rows;  // packed as stored
};

// Holds only plain pointers and no locals with destructors, since a libpng error longjmps back to
// the setjmp here; on that path both structs are freed and false is returned.
bool writePngRows(FILE* file, const PngFile* layout, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_buffer_size(png, 512);  // many small data chunks: a cut loses only some
    png_set_IHDR(png, info, layout->width, layout->height, layout->bitDepth, layout->colorType,
                 layout->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // An empty vector writes no chunk, so only the palette layouts get PLTE and tRNS.
    if (!layout->palette.empty()) {
        png_set_PLTE(png, info, layout->palette.data(), static_cast<int>(layout->palette.size()));
    }
    if (!layout->transparency.empty()) {
        png_set_tRNS(png, info, layout->transparency.data(),
                     static_cast<int>(layout->transparency.size()), nullptr);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string writePng(const std::string& name, const PngFile& layout) {
    const std::string path = tempPath(name);
    std::vector<png_bytep> rows;
    for (const auto& row : layout.rows) rows.push_back(const_cast<png_bytep>(row.data()));
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    EXPECT_TRUE(writePngRows(file, &layout, rows.data()));
    std::fclose(file);
    return path;
}

// The gamma curve the decoder applies to colour samples (screen 2.2, file 0.5).
int gammaCurve(double sample, double full = 255) {
    // The exponent is 1 / (2.2 * 0.5) = 1 / 1.1. For sample 128 of 255: 255 * 0.502^0.909 ≈ 136.3,
    // so 136. The tests allow one level either way for the decoder's own rounding.
    return static_cast<int>(std::lround(255 * std::pow(sample / full, 1 / 1.1)));
}

// A W x H JPEG with samples from `sample(x, y, channel)` (y from the top).
std::string writeJpeg(const std::string& name, int w, int h, int components,
                      int (*sample)(int, int, int)) {
    const std::string path = tempPath(name);
    // libjpeg's standard error manager ends the process on a fatal error, so a failed write stops
    // the run instead of returning.
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_stdio_dest(&info, file);
    info.image_width = w;
    info.image_height = h;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    // Quality 98 keeps samples close enough for the tests' bounds, such as 160 within 4.
    jpeg_set_quality(&info, 98, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(w) * components);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows are written top first, so sample(x, 0, c) is the file's top row.
            for (int c = 0; c < components; ++c) row[x * components + c] = sample(x, y, c);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return path;
}

std::vector<char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a missing file gives an empty vector.
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

std::string writeBytes(const std::string& name, const std::vector<char>& bytes) {
    const std::string path = tempPath(name);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Pseudo-random bytes that do not compress, so a cut file loses rows.
std::vector<png_byte> noiseRow(int bytes, unsigned seed) {
    std::vector<png_byte> row(bytes);
    for (int i = 0; i < bytes; ++i) {
        // A linear congruential step; the byte comes from bits 16 to 23, which vary more than the
        // low ones. The same seed always gives the same row, so each picture can be written again
        // identically.
        seed = seed * 1103515245u + 12345u;
        row[i] = static_cast<png_byte>(seed >> 16);
    }
    return row;
}

// Bitwise CRC-32 with the reflected polynomial and inversion at both ends, the checksum each PNG
// chunk carries. 0u - (c & 1u) is all ones only when the low bit is set, so the polynomial is
// XORed in only then.
uint32_t crc32(const unsigned char* data, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A decoded picture, rows from the top, `bytes` per pixel. Width and height start at -1, and the
// tests read a width still at -1 as a refusal.
struct Decoded {
    int width = -1, height = -1;
    std::unique_ptr<unsigned char[]> pixels;
    const unsigned char* at(int x, int y, int bytes) const {
        return &pixels[(static_cast<size_t>(y) * width + x) * bytes];
    }
};

Decoded pngRgba(const std::string& path) {
    Decoded d;
    decodePngRgba(path, d.width, d.height, d.pixels);
    return d;
}

}  // namespace

// Pixel (1, 1) is grey 128, which the curve lifts to about 136. 0 and 255 are fixed points, so
// pixel (0, 0) keeps red 255. An RGB file has no alpha, so the filler makes all six pixels 255.
TEST(PngDecode, RgbGetsGammaAndOpaqueFillerTopRowFirst) {
    PngFile layout;
    layout.width = 2;
    layout.height = 3;
    layout.rows = {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 128, 128, 128}, {10, 20, 30, 0, 0, 0}};
    const Decoded d = pngRgba(writePng("rgb.png", layout));
    ASSERT_EQ(d.width, 2);
    ASSERT_EQ(d.height, 3);
    const unsigned char* grey = d.at(1, 1, 4);
    EXPECT_NEAR(grey[0], gammaCurve(128), 1);
    EXPECT_NEAR(grey[1], gammaCurve(128), 1);
    EXPECT_EQ(grey[3], 255);
    EXPECT_EQ(d.at(0, 0, 4)[0], 255);
    const unsigned char* dark = d.at(0, 2, 4);
    EXPECT_NEAR(dark[0], gammaCurve(10), 1);
    EXPECT_NEAR(dark[2], gammaCurve(30), 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d.pixels[i * 4 + 3], 255);

    int w = -1, h = -1;
    std::unique_ptr<unsigned char[]> rgb;
    // The RGB form indexes (y * width + x) * 3, so (1 * 2 + 1) * 3 is pixel (1, 1) and (0 * 2 + 1)
    // * 3 + 1 is the green of pixel (1, 0).
    decodePngRgb(tempPath("rgb.png"), w, h, rgb);
    ASSERT_EQ(w, 2);
    EXPECT_NEAR(rgb[(1 * 2 + 1) * 3], gammaCurve(128), 1);
    EXPECT_EQ(rgb[(0 * 2 + 1) * 3 + 1], 255);
}

TEST(PngDecode, EveryStoredFormBecomesEightBitRgba) {
    struct Case {
        const char* name;
        PngFile layout;
        int want[2][4];  // the first two pixels, colour before the gamma curve
        double full;     // the largest stored sample
    };
    PngFile palette;
    palette.width = 2;
    palette.bitDepth = 8;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{200, 0, 0}, {0, 0, 255}, {9, 9, 9}};
    // tRNS gives alpha only to the first two palette entries: index 0 (red) gets 0 and index 1
    // (blue) gets 128, while index 2 stays opaque.
    palette.transparency = {0, 128};
    palette.rows = {{1, 0}};
    PngFile smallPalette = palette;
    smallPalette.bitDepth = 2;
    smallPalette.rows = {{0x48}};  // 1, 0, 2, 0 (two bits each)
    // With a width of 3, the byte's first three indices are pixels and the fourth is row padding.
    smallPalette.width = 3;
    PngFile sixteen;
    sixteen.width = 2;
    sixteen.bitDepth = 16;
    // Three big-endian 16-bit samples per pixel: (0xABCD, 0, 0xFFFF) then (0x1234, 0x8000, 0).
    // They are compared on the curve over 65535.
    sixteen.rows = {{0xAB, 0xCD, 0x00, 0x00, 0xFF, 0xFF, 0x12, 0x34, 0x80, 0x00, 0x00, 0x00}};
    PngFile grey;
    grey.width = 2;
    grey.colorType = PNG_COLOR_TYPE_GRAY;
    grey.rows = {{0, 100}};
    PngFile greyTwoBit = grey;
    // Each step of 2-bit grey is 85, so 3 and 2 become 255 and 170.
    greyTwoBit.bitDepth = 2;
    greyTwoBit.rows = {{0xE0}};  // 3, 2
    PngFile greyAlpha = grey;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.rows = {{50, 7, 255, 200}};
    const Case cases[] = {
        {"palette.png", palette, {{0, 0, 255, 128}, {200, 0, 0, 0}}, 255},
        {"palette2.png", smallPalette, {{0, 0, 255, 128}, {200, 0, 0, 0}}, 255},
        {"sixteen.png", sixteen, {{0xABCD, 0, 0xFFFF, 255}, {0x1234, 0x8000, 0, 255}}, 65535},
        {"grey.png", grey, {{0, 0, 0, 255}, {100, 100, 100, 255}}, 255},
        {"grey2.png", greyTwoBit, {{255, 255, 255, 255}, {170, 170, 170, 255}}, 255},
        {"greyalpha.png", greyAlpha, {{50, 50, 50, 7}, {255, 255, 255, 200}}, 255},
    };
    for (const Case& c : cases) {
        const Decoded d = pngRgba(writePng(c.name, c.layout));
        ASSERT_EQ(d.width, c.layout.width) << c.name;
        for (int p = 0; p < 2; ++p) {
            for (int ch = 0; ch < 3; ++ch) {
                // Expectations are stored before the curve, which is applied here at the case's
                // full scale; alpha passes through the curve unchanged and is compared exactly.
                const int want = gammaCurve(c.want[p][ch], c.full);
                EXPECT_NEAR(d.at(p, 0, 4)[ch], want, 1) << c.name << " pixel " << p << " " << ch;
            }
            EXPECT_EQ(d.at(p, 0, 4)[3], c.want[p][3]) << c.name << " pixel " << p << " alpha";
        }
    }
}

TEST(PngDecode, InterlacedFileGivesTheSamePicture) {
    PngFile plain;
    plain.width = 13;
    plain.height = 11;
    plain.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    // Noise rows with alpha make every byte differ, so the interlaced file's passes must put each
    // pixel back exactly where the plain file has it.
    for (int y = 0; y < plain.height; ++y) plain.rows.push_back(noiseRow(13 * 4, 77 + y));
    PngFile interlaced = plain;
    interlaced.interlaced = true;
    const Decoded a = pngRgba(writePng("plain.png", plain));
    const Decoded b = pngRgba(writePng("interlaced.png", interlaced));
    ASSERT_EQ(b.width, 13);
    ASSERT_EQ(b.height, 11);
    for (int i = 0; i < 13 * 11 * 4; ++i) ASSERT_EQ(a.pixels[i], b.pixels[i]) << "byte " << i;
}

TEST(PngLoad, TexturesAreFlippedBottomUpKeepingTheMiddleRow) {
    testWindow();
    PngFile layout;
    layout.width = 1;
    layout.height = 3;
    layout.rows = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};  // top red, middle green, bottom blue
    const std::string path = writePng("flip.png", layout);
    // Texture rows run bottom first. With 4-byte rows, offset 0 is the file's bottom row (blue),
    // offset 4 the middle row (green) and offset 8 the top row (red).
    auto rgba = loadPngTexture(path, 3);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->format, static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(rgba->internalFormat, static_cast<GLenum>(GL_RGBA));
    EXPECT_TRUE(rgba->mipmapped);
    EXPECT_EQ(rgba->pixels[2], 255);      // row 0 is the bottom: blue
    EXPECT_EQ(rgba->pixels[4 + 1], 255);  // the middle row stays
    EXPECT_EQ(rgba->pixels[8 + 0], 255);  // the top: red
    EXPECT_EQ(rgba->pixels[3], 255);      // opaque
    // The RGB texture keeps the same row order with 3-byte rows, at offsets 0, 3 and 6.
    auto rgb = loadPngRgbTexture(path, 0);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->format, static_cast<GLenum>(GL_RGB));
    EXPECT_EQ(rgb->pixels[2], 255);
    EXPECT_EQ(rgb->pixels[3 + 1], 255);
    EXPECT_EQ(rgb->pixels[6 + 0], 255);
    EXPECT_FALSE(rgb->linear);
}

TEST(JpegDecode, ColourComesBackBgrBottomRowFirst) {
    testWindow();
    // 8 x 5: the top two rows red, the rest blue.
    const std::string path = writeJpeg("colour.jpg", 8, 5, 3, [](int, int y, int c) {
        return y < 2 ? (c == 0 ? 255 : 0) : (c == 2 ? 255 : 0);
    });
    int w = 0, h = 0;
    std::unique_ptr<unsigned char[]> bgr;
    ASSERT_TRUE(decodeJpeg(path, w, h, bgr));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 5);
    EXPECT_GT(bgr[0], 200);  // bottom row: blue, stored first as B
    EXPECT_LT(bgr[2], 60);
    // Offset 4 * 8 * 3 is the fifth stored row, the file's top row, which is red.
    const unsigned char* top = &bgr[4 * 8 * 3];
    EXPECT_LT(top[0], 60);
    EXPECT_GT(top[2], 200);  // red, stored last

    auto texture = loadJpegTexture(path, 2);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->internalFormat, static_cast<GLenum>(GL_RGB));
    EXPECT_GT(texture->pixels[2], 200);  // RGB now: blue third
    EXPECT_GT(texture->pixels[4 * 8 * 3], 200);

    int ww = 0, wh = 0;
    auto words = loadJpegWords(path, &ww, &wh);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(ww, 8);
    EXPECT_EQ(wh, 5);
    // Each word packs R in the low byte, G next and B third, all taken from the BGR bytes. The
    // fourth byte in memory must read zero.
    EXPECT_EQ(words[0], static_cast<uint32_t>(bgr[2] | bgr[1] << 8 | bgr[0] << 16));
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&words[0])[3], 0);
}

TEST(JpegDecode, GreyFileGivesEqualSamples) {
    testWindow();
    // Grey rises by 16 per column, so pixel (10, 3), stored at (3 * 16 + 10) * 3, should read 160
    // within 4 for compression.
    const std::string path = writeJpeg("grey.jpg", 16, 9, 1, [](int x, int, int) { return x * 16; });
    int w = 0, h = 0;
    std::unique_ptr<unsigned char[]> bgr;
    ASSERT_TRUE(decodeJpeg(path, w, h, bgr));
    for (int i = 0; i < w * h; ++i) {
        ASSERT_EQ(bgr[i * 3], bgr[i * 3 + 1]);
        ASSERT_EQ(bgr[i * 3], bgr[i * 3 + 2]);
    }
    EXPECT_NEAR(bgr[(3 * 16 + 10) * 3], 160, 4);
    auto texture = loadJpegLuminanceTexture(path, 3);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->internalFormat, static_cast<GLenum>(GL_LUMINANCE));
}

TEST(ImageLoad, MissingCutOrDamagedFilesGiveNoTexture) {
    testWindow();
    PngFile layout;
    layout.width = 32;
    layout.height = 64;
    for (int y = 0; y < layout.height; ++y) layout.rows.push_back(noiseRow(32 * 3, y));
    const std::string whole = writePng("whole.png", layout);
    const std::vector<char> png = readBytes(whole);
    const std::string jpeg = writeJpeg("whole.jpg", 64, 64, 3, [](int x, int y, int c) {
        return (x * 37 + y * 11 + c * 71) % 256;
    });
    const std::vector<char> jpg = readBytes(jpeg);
    auto cut = [](const std::vector<char>& bytes, size_t n) {
        return std::vector<char>(bytes.begin(), bytes.begin() + static_cast<long>(n));
    };
    std::vector<char> garbage(300);
    // 300 bytes of i * 31 + 7, wrapped to a char; the first byte is 7, so the data begins like
    // neither format.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 31 + 7);

    const std::string missing = tempPath("no/such/file");
    // 20 bytes keep the 8-byte signature and the IHDR length and type, but only 4 of its 13 data
    // bytes.
    const std::string pngHeaderCut = writeBytes("cut_header.png", cut(png, 20));
    const std::string pngGarbage = writeBytes("garbage.png", garbage);
    for (const std::string& path : {missing, pngHeaderCut, pngGarbage}) {
        EXPECT_EQ(loadPngTexture(path, 3), nullptr) << path;
        EXPECT_EQ(loadPngRgbTexture(path, 3), nullptr) << path;
        EXPECT_EQ(pngRgba(path).width, -1) << path;
    }
    const std::string jpegCut = writeBytes("cut.jpg", cut(jpg, jpg.size() / 2));
    const std::string jpegGarbage = writeBytes("garbage.jpg", garbage);
    // The garbage PNG file is also tried as a JPEG, so the content decides the refusal, not the
    // name.
    for (const std::string& path : {missing, jpegCut, jpegGarbage, pngGarbage}) {
        EXPECT_EQ(loadJpegTexture(path, 3), nullptr) << path;
        EXPECT_EQ(loadJpegLuminanceTexture(path, 3), nullptr) << path;
        EXPECT_EQ(loadJpegWords(path), nullptr) << path;
        int w = 0, h = 0;
        std::unique_ptr<unsigned char[]> pixels;
        EXPECT_FALSE(decodeJpeg(path, w, h, pixels)) << path;
        // A refused JPEG must also leave the pixel pointer empty, not only return false.
        EXPECT_EQ(pixels, nullptr);
    }
}

TEST(ImageLoad, JpegWithStrayBytesBeforeAMarkerStillDecodes) {
    // Two stray bytes before the scan marker: libjpeg warns and decodes the picture whole. Only
    // errors and a file cut short refuse a JPEG.
    testWindow();
    const std::string path = writeJpeg("clean.jpg", 32, 16, 3, [](int x, int y, int c) {
        return (x * 7 + y * 13 + c * 50) % 256;
    });
    std::vector<char> bytes = readBytes(path);
    size_t scan = 0;
    // The search starts at byte 2, past the start-of-image marker, and stops at the first 0xFF
    // 0xDA, the start-of-scan marker.
    for (size_t i = 2; i + 1 < bytes.size() && scan == 0; ++i) {
        if (static_cast<unsigned char>(bytes[i]) == 0xFF &&
            static_cast<unsigned char>(bytes[i + 1]) == 0xDA)
            scan = i;
    }
    ASSERT_NE(scan, 0u);
    bytes.insert(bytes.begin() + static_cast<long>(scan), {'\x12', '\x34'});
    const std::string stray = writeBytes("stray.jpg", bytes);

    int w = 0, h = 0, sw = 0, sh = 0;
    std::unique_ptr<unsigned char[]> clean, warned;
    ASSERT_TRUE(decodeJpeg(path, w, h, clean));
    ASSERT_TRUE(decodeJpeg(stray, sw, sh, warned));
    ASSERT_EQ(sw, 32);
    ASSERT_EQ(sh, 16);
    // The warned decode must match the clean file byte for byte.
    EXPECT_TRUE(std::equal(clean.get(), clean.get() + 32 * 16 * 3, warned.get()));
    EXPECT_NE(loadJpegTexture(stray, 2), nullptr);
    EXPECT_NE(loadJpegWords(stray), nullptr);
}

TEST(ImageLoad, PngCutInItsDataIsRefusedWhole) {
    // A picture cut short is refused in both forms with one line naming the file; half a
    // picture is never handed out as a texture.
    testWindow();
    PngFile layout;
    layout.width = 32;
    layout.height = 64;
    // Noise keeps the data from compressing, so a cut really loses rows. Seeds from 1000 keep
    // these rows apart from the other tests' rows.
    for (int y = 0; y < layout.height; ++y) layout.rows.push_back(noiseRow(32 * 3, 1000 + y));
    const std::vector<char> png = readBytes(writePng("full.png", layout));
    ASSERT_EQ(pngRgba(tempPath("full.png")).width, 32);
    // Cut in the middle of the data, and cut just before the end chunk.
    for (size_t keep : {png.size() / 2, png.size() - 12}) {
        // size - 12 drops exactly the end chunk (length, type and CRC, with no data), so every
        // data byte is present yet the file must still be refused.
        SCOPED_TRACE(keep);
        const std::string path =
            writeBytes("cut_data.png", std::vector<char>(png.begin(), png.begin() + keep));
        // Both decodes run under one capture, so the refusal line checked below may come from
        // either of them.
        testing::internal::CaptureStderr();
        const Decoded part = pngRgba(path);
        int w = -1, h = -1;
        std::unique_ptr<unsigned char[]> rgb;
        decodePngRgb(path, w, h, rgb);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(part.width, -1);
        EXPECT_EQ(part.pixels, nullptr);
        EXPECT_EQ(w, -1);
        EXPECT_EQ(rgb, nullptr);
        EXPECT_NE(said.find(path + ": refused: "), std::string::npos) << said;
        EXPECT_EQ(loadPngTexture(path, 3), nullptr);
    }
}

TEST(ImageLoad, PngClaimingAHugeSizeIsRefused) {
    // A 1 x 1 picture whose header is changed to claim a huge size, with its one row of data:
    // refused from the header, before the pixels are allocated. 16384 is within the per-side
    // limit but far beyond the pixel count a picture may have.
    PngFile layout;
    layout.rows = {{1, 2, 3}};
    const std::vector<char> small = readBytes(writePng("one.png", layout));
    for (uint32_t side : {200000u, 16384u}) {
        SCOPED_TRACE(side);
        std::vector<char> bytes = small;
        // IHDR data starts at byte 16: width, height (big-endian), then its CRC at byte 29.
        auto* u = reinterpret_cast<unsigned char*>(bytes.data());
        for (int field : {16, 20}) {
            for (int i = 0; i < 4; ++i) {
                u[field + i] = static_cast<unsigned char>(side >> (24 - 8 * i));
            }
        }
        // The CRC covers the chunk type and its 13 data bytes, 17 bytes from byte 12. Without
        // rewriting it, libpng would reject the chunk as damaged and the size check would never be
        // reached.
        const uint32_t crc = crc32(u + 12, 17);
        for (int i = 0; i < 4; ++i) u[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
        // The file stays tiny, so the refusal must come from the claimed header size and not from
        // the data.
        EXPECT_LT(bytes.size(), 140u);
        const std::string path = writeBytes("huge.png", bytes);
        testing::internal::CaptureStderr();
        const Decoded d = pngRgba(path);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(d.width, -1);
        EXPECT_EQ(d.pixels, nullptr);
        EXPECT_NE(said.find(path + ": refused: "), std::string::npos) << said;
        // 16384 x 16384 is 268435456 pixels, and the message must name the claimed size.
        if (side == 16384u) {
            EXPECT_NE(said.find("16384 x 16384 pixels"), std::string::npos) << said;
        }
    }
}

TEST(PngDecode, RgbFormIsTheRgbaFormWithoutAlpha) {
    // The RGB form is decoded in its own layout: every stored form must give the RGBA form's
    // colours exactly, alpha dropped, interlaced or not.
    PngFile palette;
    palette.width = 3;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {{200, 0, 0}, {0, 0, 255}, {9, 99, 199}};
    palette.transparency = {0, 128};
    palette.rows = {{1, 0, 2}};
    PngFile rgba;
    rgba.width = 13;
    rgba.height = 11;
    rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < rgba.height; ++y) rgba.rows.push_back(noiseRow(13 * 4, 5 + y));
    PngFile interlaced = rgba;
    interlaced.interlaced = true;
    PngFile greyAlpha;
    greyAlpha.width = 2;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.rows = {{50, 7, 255, 200}};
    PngFile sixteen;
    sixteen.width = 2;
    sixteen.bitDepth = 16;
    sixteen.rows = {{0xAB, 0xCD, 0x00, 0x00, 0xFF, 0xFF, 0x12, 0x34, 0x80, 0x00, 0x00, 0x00}};
    const std::pair<const char*, const PngFile*> cases[] = {{"form_palette.png", &palette},
                                                            {"form_rgba.png", &rgba},
                                                            {"form_interlaced.png", &interlaced},
                                                            {"form_greyalpha.png", &greyAlpha},
                                                            {"form_sixteen.png", &sixteen}};
    for (const auto& [name, layout] : cases) {
        SCOPED_TRACE(name);
        const std::string path = writePng(name, *layout);
        const Decoded four = pngRgba(path);
        int w = -1, h = -1;
        std::unique_ptr<unsigned char[]> three;
        decodePngRgb(path, w, h, three);
        ASSERT_EQ(w, four.width);
        ASSERT_EQ(h, four.height);
        ASSERT_NE(three, nullptr);
        for (int i = 0; i < w * h; ++i) {
            // Exact equality, not within 1: pixel i must match at stride 3 and at stride 4, so
            // both forms apply the same transformations.
            for (int c = 0; c < 3; ++c) ASSERT_EQ(three[i * 3 + c], four.pixels[i * 4 + c]) << i;
        }
    }
}

TEST(ImageDecode, FlipRowsSwapsAroundTheMiddle) {
    struct Case {
        int height;
        std::vector<unsigned char> before, after;
    };
    const Case cases[] = {{3, {1, 1, 2, 2, 3, 3}, {3, 3, 2, 2, 1, 1}},
                          {4, {1, 1, 2, 2, 3, 3, 4, 4}, {4, 4, 3, 3, 2, 2, 1, 1}},
                          {1, {5, 6}, {5, 6}}};
    // Case is taken by value, so the copy's before is flipped and the table stays untouched. Rows
    // are two bytes: height 3 swaps the outer rows and keeps the middle one, height 4 swaps both
    // pairs, and height 1 is unchanged.
    for (Case c : cases) {
        flipRows(1, c.height, 2, c.before.data());
        EXPECT_EQ(c.before, c.after) << "height " << c.height;
    }
}
