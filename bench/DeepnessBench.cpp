// Deepness at its default block (the scene switches off: the two cannons in the box material),
// and with boxes, shells, burn rings and light tubes all switched on. Loads data/deepness/ from
// the runtime folder through its loader job.
#include <memory>

#include "bench/Bench.h"
#include "effects/Deepness.h"
#include "engine/EngineContext.h"
#include "engine/ModSourceTable.h"
#include "engine/ParamBlock.h"
#include "gfx/LoaderJob.h"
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

std::unique_ptr<Deepness> effect;
std::unique_ptr<ParamBlock> block;
double showTime = 0;

void setUp(bool everything) {
    prepareShow();
    if (effect == nullptr) {
        effect = std::make_unique<Deepness>();
        loaderJobsReady = true;
        waitForLoaderJobs();
        finishLoaderJobs();
    }
    block = std::make_unique<ParamBlock>();
    effect->describe(*block);
    if (everything) {
        for (int slot = 14; slot <= 18; ++slot) block->slots[slot].pool1 = 1;
        block->slots[13].ctr = kSourceTime;  // the scene clock runs
    }
    showTime = 20000;
}

void drawFrame() {
    showTime += 20;
    block->evaluate(showTime);
    effect->render(*block);
}

}  // namespace

TORK_BENCH_CASE(
    "Deepness (default block)", [] { setUp(false); }, drawFrame);
TORK_BENCH_CASE(
    "Deepness (all elements on)", [] { setUp(true); }, drawFrame);
