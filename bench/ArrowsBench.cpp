// Arrows at its default block: about a hundred display-list calls of the lit arrow mesh. Run from
// the runtime folder (or with --data) so the effect finds data/arrowzoom/nuoli.ob3.
#include <memory>

#include "bench/Bench.h"
#include "effects/Arrows.h"
#include "engine/ParamBlock.h"
#include "gfx/ScreenTextures.h"

namespace {

std::unique_ptr<Arrows> effect;
std::unique_ptr<ParamBlock> block;
double showTime = 0;

}  // namespace

TORK_BENCH_CASE(
    "Arrows (default block)",
    [] {
        if (theScreenTextures == nullptr) new ScreenTextures(800, 600);  // kept for the run
        if (effect == nullptr) effect = std::make_unique<Arrows>();
        block = std::make_unique<ParamBlock>();
        effect->describe(*block);
        showTime = 20000;
    },
    [] {
        showTime += 20;
        block->evaluate(showTime);
        effect->render(*block);
    });
