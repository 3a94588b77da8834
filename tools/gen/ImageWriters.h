// PNG (libpng) and JPEG (libjpeg) encoders for the data generator. Pixels are 8-bit, rows top
// row first, tightly packed. Pure functions, safe to call from several threads at once.
#pragma once

#include <string>
#include <vector>

// channels: 1 (grey), 3 (RGB) or 4 (RGBA). False (and `out` empty) on bad arguments or an
// encoder error.
bool encodePng(int width, int height, int channels, const unsigned char* pixels,
               std::vector<unsigned char>& out);
// channels: 1 (grey) or 3 (RGB); quality 1..100.
bool encodeJpeg(int width, int height, int channels, const unsigned char* pixels, int quality,
                std::vector<unsigned char>& out);

// Encode and write through writeFileAtomically.
bool writePng(const std::string& path, int width, int height, int channels,
              const unsigned char* pixels);
bool writeJpeg(const std::string& path, int width, int height, int channels,
               const unsigned char* pixels, int quality);
