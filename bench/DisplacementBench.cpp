// Displacement at its default block: the 64 x 64 height map read back and the 191 x 191
// landscape drawn from vertex arrays.
#include <memory>

#include "bench/Bench.h"
#include "effects/Displacement.h"
#include "engine/ParamBlock.h"
#include "gfx/ScreenTextures.h"

namespace {

std::unique_ptr<Displacement> effect;
std::unique_ptr<ParamBlock> block;
double timeMs = 0;

}  // namespace

TORK_BENCH_CASE(
    "Displacement (default block)",
    [] {
        if (theScreenTextures == nullptr) new ScreenTextures(800, 600);  // kept for the run
        effect = std::make_unique<Displacement>();
        block = std::make_unique<ParamBlock>();
        effect->describe(*block);
    },
    [] {
        timeMs += 20;
        block->evaluate(timeMs);
        effect->render(*block);
    });
