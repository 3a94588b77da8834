// Helpers of the GlFont, UBeffect and extrusion-scene tests (see Cat1bTestSupport.h).
#include "tests/effects_cat1b/Cat1bTestSupport.h"

int litPixels(const std::vector<unsigned char>& rgba) {
    int lit = 0;
    for (size_t p = 0; p + 3 < rgba.size(); p += 4) {
        if (rgba[p] > 8 || rgba[p + 1] > 8 || rgba[p + 2] > 8) lit += 1;
    }
    return lit;
}

std::string runtimeData() {
    return std::string(TORK_RUNTIME_DIR) + "/data";
}
