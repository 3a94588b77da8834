// Texture loaders: a PNG or JPEG file decoded, brought into the texture's pixel layout (R, G, B
// [, A], rows bottom-up) and made a Texture. Any thread with a GL context current (loader threads
// hold the render window's context lock).
#pragma once
#include <memory>
#include <string>

#include "gfx/ImageDecode.h"
#include "gfx/Texture.h"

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
