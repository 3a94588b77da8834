// DistLayer at its default block: one screen copy and sixteen bands.
#include <memory>

#include "bench/Bench.h"
#include "effects/DistLayer.h"
#include "engine/EngineContext.h"
#include "engine/ModSourceTable.h"
#include "engine/ParamBlock.h"
#include "gfx/ScreenTextures.h"

namespace {

// The screen textures and a source table in which "time" reads 1, as in the show.
void prepareShow() {
    if (theScreenTextures == nullptr) new ScreenTextures(800, 600);
    static ModSourceTable sources;
    static EngineContext context;
    if (theEngine == nullptr) {
        sources.values[kSourceTime] = 1;
        context.sources = &sources;
        theEngine = &context;
    }
}

std::unique_ptr<DistLayer> effect;
std::unique_ptr<ParamBlock> block;
double showTime = 0;

}  // namespace

TORK_BENCH_CASE(
    "DistLayer",
    [] {
        prepareShow();
        effect = std::make_unique<DistLayer>();
        block = std::make_unique<ParamBlock>();
        effect->describe(*block);
    },
    [] {
        showTime += 10;
        block->evaluate(showTime);
        effect->render(*block);
    });
