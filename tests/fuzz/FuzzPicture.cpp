// Fuzz target: PNG and JPEG decoding through the engine's own wrappers (both PNG forms, the JPEG
// pixels and the JPEG words), from a scratch file since the decoders read paths.
#include <cstdint>
#include <memory>

#include "gfx/ImageDecode.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = writeScratchFile(data, size, ".img");
    std::unique_ptr<unsigned char[]> pixels;
    int width = -1, height = -1;
    decodePngRgba(path, width, height, pixels);
    width = height = -1;
    pixels.reset();
    decodePngRgb(path, width, height, pixels);
    pixels.reset();
    decodeJpeg(path, width, height, pixels);
    int w = 0, h = 0;
    loadJpegWords(path, &w, &h);
    return 0;
}
