// Brain at its default block (the band travelling with the show clock) and with the stack
// turning. Loads data/aivo/ from the runtime folder through its loader job.
#include "bench/Bench.h"
#include "effects/Brain.h"
#include "engine/ModSourceTable.h"

namespace {

EffectBench<Brain> brain;

void setUp(bool turning) {
    prepareShow();
    brain.describeFresh();
    if (turning) {
        brain.block->slots[11].ctr = kSourceTime;
        brain.block->slots[12].ctr = kSourceTime;
        brain.block->slots[12].slider2 = 0.3;
    }
}

void drawFrame() {
    brain.frame(20);
}

}  // namespace

TORK_BENCH_CASE(
    "Brain", [] { setUp(false); }, drawFrame);
TORK_BENCH_CASE(
    "Brain (turning)", [] { setUp(true); }, drawFrame);
