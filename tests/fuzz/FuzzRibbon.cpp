// Fuzz target: the RIBBON drawing reader (".dat" text files).
#include <cstdint>
#include <string>

#include "effects/RibbonLogic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RibbonFileData drawing;
    std::string error;
    parseRibbonFile(reinterpret_cast<const char*>(data), size, drawing, error);
    return 0;
}
