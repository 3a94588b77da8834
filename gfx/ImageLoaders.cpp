// The texture loaders over the PNG and JPEG decoders: decoding on any thread, the texture with
// a GL context current.
#include "gfx/ImageLoaders.h"

#include <utility>

namespace {

// BGR to RGB in place.
void swapRedBlue(int width, int height, unsigned char* pixels) {
    // The count is widened to size_t before multiplying, so width * height cannot overflow int.
    // Swapping bytes 0 and 2 of each 3-byte pixel turns B, G, R into R, G, B.
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) std::swap(pixels[i * 3], pixels[i * 3 + 2]);
}

// decodeJpeg already hands out rows bottom row first, so only the byte order changes here. The
// buffer stays 3 bytes a pixel whichever bitsPerPixel is passed on to Texture.
DecodedPicture decodeJpegAs(const std::string& path, int bitsPerPixel) {
    DecodedPicture picture;
    int width = 0, height = 0;
    std::unique_ptr<unsigned char[]> pixels;
    if (!decodeJpeg(path, width, height, pixels)) return picture;
    swapRedBlue(width, height, pixels.get());
    picture.pixels = std::move(pixels);
    picture.width = width;
    picture.height = height;
    picture.bitsPerPixel = bitsPerPixel;
    return picture;
}

template <typename Decoder>
DecodedPicture decodePngAs(const std::string& path, Decoder decode, int bytesPerPixel) {
    DecodedPicture picture;
    // Preset to -1 because the PNG decoders leave their outputs untouched on failure. A width
    // still negative afterwards marks the refusal, and the returned picture stays empty.
    int width = -1, height = -1;
    std::unique_ptr<unsigned char[]> pixels;
    decode(path, width, height, pixels);
    if (width < 0 || !pixels) return picture;
    // The PNG decoders give the top row first, and flipping makes the rows bottom-up as Texture
    // takes them. bitsPerPixel follows from the byte count: 4 bytes give 32, 3 give 24.
    flipRows(width, height, bytesPerPixel, pixels.get());
    picture.pixels = std::move(pixels);
    picture.width = width;
    picture.height = height;
    picture.bitsPerPixel = bytesPerPixel * 8;
    return picture;
}

}  // namespace

DecodedPicture decodeJpegPicture(const std::string& path) {
    return decodeJpegAs(path, 24);
}

DecodedPicture decodeJpegLuminancePicture(const std::string& path) {
    return decodeJpegAs(path, 8);
}

DecodedPicture decodePngPicture(const std::string& path) {
    return decodePngAs(path, decodePngRgba, 4);
}

DecodedPicture decodePngRgbPicture(const std::string& path) {
    return decodePngAs(path, decodePngRgb, 3);
}

// The pixels move into the Texture, which leaves the caller's picture empty afterwards.
std::unique_ptr<Texture> makePictureTexture(DecodedPicture&& picture, int filterLevel) {
    if (picture.empty()) return nullptr;
    return std::make_unique<Texture>(std::move(picture.pixels), picture.width, picture.height,
                                     picture.bitsPerPixel, filterLevel);
}

std::unique_ptr<Texture> loadJpegTexture(const std::string& path, int filterLevel) {
    return makePictureTexture(decodeJpegPicture(path), filterLevel);
}

std::unique_ptr<Texture> loadJpegLuminanceTexture(const std::string& path, int filterLevel) {
    return makePictureTexture(decodeJpegLuminancePicture(path), filterLevel);
}

std::unique_ptr<Texture> loadPngTexture(const std::string& path, int filterLevel) {
    return makePictureTexture(decodePngPicture(path), filterLevel);
}

std::unique_ptr<Texture> loadPngRgbTexture(const std::string& path, int filterLevel) {
    return makePictureTexture(decodePngRgbPicture(path), filterLevel);
}
