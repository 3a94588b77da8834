// Texture loaders: a PNG or JPEG file decoded, brought into the texture's pixel layout (R, G, B
// [, A], rows bottom-up) and made a Texture. Any thread with a GL context current (loader threads
// hold the render window's context lock).
#pragma once
#include <memory>
#include <string>

#include "gfx/ImageDecode.h"
#include "gfx/Texture.h"

// A decoded picture in a texture's pixel layout, not yet a texture: the part of loading that
// needs no GL context (any thread). Empty (`pixels` null) when the file is missing or does not
// decode.
struct DecodedPicture {
    std::unique_ptr<unsigned char[]> pixels;  // rows bottom-up, tightly packed
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;  // as Texture's constructor takes it
    bool empty() const { return pixels == nullptr; }
};
using DecodePicture = DecodedPicture (*)(const std::string& path);

// The decoding halves of the loaders below, in the same order.
DecodedPicture decodeJpegPicture(const std::string& path);
DecodedPicture decodeJpegLuminancePicture(const std::string& path);
DecodedPicture decodePngPicture(const std::string& path);
DecodedPicture decodePngRgbPicture(const std::string& path);
// The GL half: the texture of a decoded picture with the given filter level (GL context
// current); null for an empty picture.
std::unique_ptr<Texture> makePictureTexture(DecodedPicture&& picture, int filterLevel);

// Each returns the new texture with the given filter level, or null when the file is missing or
// cannot be decoded (nothing is reported).

// A JPEG as a 24-bit RGB texture.
std::unique_ptr<Texture> loadJpegTexture(const std::string& path, int filterLevel);
// A JPEG as a grey texture (one channel, from red).
std::unique_ptr<Texture> loadJpegLuminanceTexture(const std::string& path, int filterLevel);
// A PNG as a 32-bit RGBA texture.
std::unique_ptr<Texture> loadPngTexture(const std::string& path, int filterLevel);
// A PNG as a 24-bit RGB texture (alpha dropped).
std::unique_ptr<Texture> loadPngRgbTexture(const std::string& path, int filterLevel);
