// IMosaik at its default block (the photo mosaic with its 512 x 256 read-back), and the tile
// mosaic of slot 10's choice 1. Reads data/imagemosaik from the runtime folder.
#include <memory>

#include "bench/Bench.h"
#include "effects/IMosaik.h"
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

std::unique_ptr<IMosaik> effect;
std::unique_ptr<ParamBlock> block;
double showTime = 0;

void setUp(int choice) {
    prepareShow();
    if (effect == nullptr) effect = std::make_unique<IMosaik>();
    block = std::make_unique<ParamBlock>();
    effect->describe(*block);
    block->slots[10].choice = choice;
}

void drawFrame() {
    showTime += 10;
    block->evaluate(showTime);
    effect->render(*block);
}

}  // namespace

TORK_BENCH_CASE(
    "IMosaik", [] { setUp(0); }, drawFrame);
TORK_BENCH_CASE(
    "IMosaik (tiles)", [] { setUp(1); }, drawFrame);
