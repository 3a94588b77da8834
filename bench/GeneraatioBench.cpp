// Generaatio at its default block, grown beforehand to a full window of live segments with the
// camera following the tip.
#include <cstdlib>
#include <memory>

#include "bench/Bench.h"
#include "effects/Generaatio.h"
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

std::unique_ptr<Generaatio> effect;
std::unique_ptr<ParamBlock> block;
double showTime = 0;

void setUp() {
    prepareShow();
    std::srand(1);  // the same structure in every run
    effect = std::make_unique<Generaatio>();
    block = std::make_unique<ParamBlock>();
    effect->describe(*block);
    // Grow and follow the tip as the default block would over 6000 frames of 10 ms (a term of
    // 100 and an integral of 10 a frame), without drawing.
    for (int frame = 0; frame < 6000; ++frame) {
        effect->camera.update(frame * 10.0, effect->growth.tipEnd(), effect->growth.random);
        effect->growth.finishWalk(effect->growth.walk(100));
    }
    showTime = 60000;
    block->evaluate(showTime - 10);
}

void drawFrame() {
    showTime += 10;
    block->evaluate(showTime);
    effect->render(*block);
}

}  // namespace

TORK_BENCH_CASE("Generaatio", setUp, drawFrame);
