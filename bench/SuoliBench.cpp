// Suoli at its default block: the normal-mapped ring tube through its GLSL program. Run from the
// runtime folder (or with --data) so the effect finds its pictures and shaders.
#include <memory>

#include "bench/Bench.h"
#include "effects/Suoli.h"
#include "engine/ParamBlock.h"
#include "gfx/ScreenTextures.h"

namespace {

std::unique_ptr<Suoli> effect;
std::unique_ptr<ParamBlock> block;
double timeMs = 0;

}  // namespace

TORK_BENCH_CASE(
    "Suoli (default block)",
    [] {
        if (theScreenTextures == nullptr) new ScreenTextures(800, 600);  // kept for the run
        effect = std::make_unique<Suoli>();
        block = std::make_unique<ParamBlock>();
        effect->describe(*block);
    },
    [] {
        timeMs += 20;
        block->evaluate(timeMs);
        effect->render(*block);
    });
