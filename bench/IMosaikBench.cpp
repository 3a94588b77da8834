// IMosaik at its default block (the photo mosaic with its 512 x 256 read-back), and the tile
// mosaic of slot 10's choice 1. Reads data/imagemosaik from the runtime folder.
#include "bench/Bench.h"
#include "effects/IMosaik.h"

namespace {

EffectBench<IMosaik> mosaik;

void setUp(int choice) {
    prepareShow();
    mosaik.describeFresh();
    mosaik.block->slots[10].choice = choice;
}

void drawFrame() {
    mosaik.frame(10);
}

}  // namespace

TORK_BENCH_CASE(
    "IMosaik", [] { setUp(0); }, drawFrame);
TORK_BENCH_CASE(
    "IMosaik (tiles)", [] { setUp(1); }, drawFrame);
