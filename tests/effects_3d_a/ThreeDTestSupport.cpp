// Helpers of the Deepness and Arrows tests (see ThreeDTestSupport.h).
#include "tests/effects_3d_a/ThreeDTestSupport.h"

// The block is evaluated once after describing, so slot values read back in a test are the ones in
// effect at show time timeMs.
ParamBlock describedBlock(const std::function<void(ParamBlock&)>& describe, double timeMs) {
    ParamBlock block;
    describe(block);
    block.evaluate(timeMs);
    return block;
}

int litPixels(const std::vector<unsigned char>& rgba) {
    int lit = 0;
    // Stopping at p + 3 skips a trailing partial pixel. A channel must exceed 8 to count, so
    // near-black noise is not lit.
    for (size_t p = 0; p + 3 < rgba.size(); p += 4) {
        if (rgba[p] > 8 || rgba[p + 1] > 8 || rgba[p + 2] > 8) lit += 1;
    }
    return lit;
}
