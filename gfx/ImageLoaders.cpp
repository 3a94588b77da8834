// The texture loaders over the PNG and JPEG decoders. Any thread with a GL context current.
#include "gfx/ImageLoaders.h"

#include <utility>

namespace {

// BGR to RGB in place.
void swapRedBlue(int width, int height, unsigned char* pixels) {
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) std::swap(pixels[i * 3], pixels[i * 3 + 2]);
}

std::unique_ptr<Texture> loadJpeg(const std::string& path, int filterLevel, int bitsPerPixel) {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char[]> pixels;
    if (!decodeJpeg(path, width, height, pixels)) return nullptr;
    swapRedBlue(width, height, pixels.get());
    return std::make_unique<Texture>(std::move(pixels), width, height, bitsPerPixel, filterLevel);
}

template <typename Decoder>
std::unique_ptr<Texture> loadPng(const std::string& path, int filterLevel, Decoder decode,
                                 int bytesPerPixel) {
    int width = -1, height = -1;
    std::unique_ptr<unsigned char[]> pixels;
    decode(path, width, height, pixels);
    if (width < 0 || !pixels) return nullptr;
    flipRows(width, height, bytesPerPixel, pixels.get());
    return std::make_unique<Texture>(std::move(pixels), width, height, bytesPerPixel * 8,
                                     filterLevel);
}

}  // namespace

std::unique_ptr<Texture> loadJpegTexture(const std::string& path, int filterLevel) {
    return loadJpeg(path, filterLevel, 24);
}

std::unique_ptr<Texture> loadJpegLuminanceTexture(const std::string& path, int filterLevel) {
    return loadJpeg(path, filterLevel, 8);
}

std::unique_ptr<Texture> loadPngTexture(const std::string& path, int filterLevel) {
    return loadPng(path, filterLevel, decodePngRgba, 4);
}

std::unique_ptr<Texture> loadPngRgbTexture(const std::string& path, int filterLevel) {
    return loadPng(path, filterLevel, decodePngRgb, 3);
}
