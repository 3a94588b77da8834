// JPEG (libjpeg) encoder for the data generator, next to the PNG one of gfx/ImageDecode.h. Pixels
// are 8-bit, rows top row first, tightly packed. Pure functions, safe to call from several threads.
#pragma once

#include <string>
#include <vector>

#include "gfx/ImageDecode.h"  // encodePng, writePng

// channels: 1 (grey) or 3 (RGB); quality 1..100. False (and `out` empty) on bad arguments or an
// encoder error.
bool encodeJpeg(int width, int height, int channels, const unsigned char* pixels, int quality,
                std::vector<unsigned char>& out);

// Encode and write through writeFileAtomically.
bool writeJpeg(const std::string& path, int width, int height, int channels,
               const unsigned char* pixels, int quality);
