// Grid3D at its default block: the shell of translucent lattice stars. Run from the runtime
// folder (or with --data) so the effect finds its picture.
#include <memory>

#include "bench/Bench.h"
#include "effects/Grid3D.h"
#include "engine/ParamBlock.h"
#include "gfx/ScreenTextures.h"

namespace {

std::unique_ptr<Grid3D> effect;
std::unique_ptr<ParamBlock> block;
double timeMs = 0;

}  // namespace

TORK_BENCH_CASE(
    "Grid3D (default block)",
    [] {
        if (theScreenTextures == nullptr) new ScreenTextures(800, 600);  // kept for the run
        effect = std::make_unique<Grid3D>();
        block = std::make_unique<ParamBlock>();
        effect->describe(*block);
    },
    [] {
        timeMs += 20;
        block->evaluate(timeMs);
        effect->render(*block);
    });
