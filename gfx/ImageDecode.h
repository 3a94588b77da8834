// Pictures without GL: PNG (libpng) and JPEG (libjpeg) decoding into the pixel layouts the texture
// loaders take, the row flip, and PNG encoding and writing. Any thread; no shared state.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Largest side of a picture the decoders accept (the largest texture GL takes here); a file that
// claims more is refused before anything is allocated.
constexpr int kMaxImageSide = 16384;
// Largest picture the decoders accept, in pixels: 64 Mpixel (8192 x 8192, 256 MiB as RGBA). The
// show's pictures are at most 1024 x 1024 and any photograph a performer brings is well below
// this; a file whose header claims more is refused before its pixels are allocated, so a few
// hundred hostile bytes cannot make the program reserve gigabytes.
constexpr long long kMaxImagePixels = 64ll * 1024 * 1024;

// What a file's first bytes make it: the PNG signature, the JPEG start-of-image marker, or
// neither (also for a file that cannot be read). The name plays no part.
enum class PictureKind { kUnknown, kPng, kJpeg };
PictureKind pictureKindOf(const std::string& path);

// Every decoder below decides by the file's bytes: a PNG given to the JPEG decoder (a PNG named
// .jpg) is decoded as the PNG it is and handed out in the JPEG layout, and the other way round.

// While one lives, the decoders on this thread keep their refusal lines to themselves, and
// problem() tells the reason of the last refusal (empty when the file was missing or nothing
// was refused): for a caller that says it in its own words, once.
class QuietDecoding {
  public:
    QuietDecoding();
    ~QuietDecoding();
    QuietDecoding(const QuietDecoding&) = delete;
    QuietDecoding& operator=(const QuietDecoding&) = delete;
    std::string problem() const;

  private:
    bool wasQuiet;
};

// Decodes a JPEG file into 3 bytes a pixel in B, G, R order, rows bottom row first, tightly
// packed. A grey file gives three equal samples a pixel. True on success; `width` and `height`
// are set in every case (0 when the header was not read), `pixels` is empty after a failure. A
// missing, truncated or damaged file fails, a missing one silently, the others (and one larger
// than kMaxImagePixels) with one line on standard error naming the file and the reason.
bool decodeJpeg(const std::string& path, int& width, int& height,
                std::unique_ptr<unsigned char[]>& pixels);

// Decode a PNG file, top row first: the RGBA form gives 4 bytes a pixel R, G, B, A; the RGB form
// 3 bytes R, G, B. Every file becomes 8-bit RGB(A): 16-bit samples are stripped, small samples
// unpacked, palettes expanded, grey widened to RGB, a transparency chunk becomes alpha, colour
// samples take the gamma curve s -> 255 (s / 255)^(1 / 1.1), pixels without alpha get 255.
// The outputs are set only when the whole picture was decoded and are left untouched otherwise:
// callers preset `width` to -1 and treat -1 as failure. A file cut short, a damaged one and one
// larger than kMaxImagePixels are refused whole (a missing file silently, the others with one
// line on standard error naming the file); a half-decoded picture is never handed out. The
// pixels are decoded straight into the buffer handed out, in the form asked for.
void decodePngRgba(const std::string& path, int& width, int& height,
                   std::unique_ptr<unsigned char[]>& pixels);
void decodePngRgb(const std::string& path, int& width, int& height,
                  std::unique_ptr<unsigned char[]>& pixels);

// Swaps row i with row height - 1 - i for i below height / 2 (the middle row of an odd height
// stays).
void flipRows(int width, int height, int bytesPerPixel, unsigned char* pixels);

// A JPEG file as one 32-bit word a pixel, R + G * 256 + B * 65536 (bytes R, G, B, 0 in memory),
// bottom row first; empty if decoding failed. `width` and `height`, when given, receive the size
// so a caller that expects a fixed size can check it before reading.
std::unique_ptr<uint32_t[]> loadJpegWords(const std::string& path, int* width = nullptr,
                                          int* height = nullptr);

// Encodes 8-bit pixels, rows top row first, tightly packed, with `channels` 1 (grey), 3 (RGB) or
// 4 (RGBA) as a PNG in memory (no gamma or colour chunks). False, and `out` empty, on bad
// arguments or an encoder error.
bool encodePng(int width, int height, int channels, const unsigned char* pixels,
               std::vector<unsigned char>& out);
// encodePng written to `path` through writeFileAtomically (folders are made; a failed write keeps
// the previous file). False on any failure, with the reason on standard error.
bool writePng(const std::string& path, int width, int height, int channels,
              const unsigned char* pixels);
