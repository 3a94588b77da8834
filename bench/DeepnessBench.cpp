// Deepness at its default block (the scene switches off: the two cannons in the box material),
// and with boxes, shells, burn rings and light tubes all switched on (tubes batched, and one by
// one for comparison). Loads data/deepness/ from the runtime folder through its loader job.
#include "bench/Bench.h"
#include "effects/Deepness.h"
#include "engine/ModSourceTable.h"

namespace {

EffectBench<Deepness> deepness;

void setUp(bool everything, bool batched = true) {
    prepareShow();
    deepness.describeFresh().batchTubes = batched;
    if (everything) {
        ParamBlock& block = *deepness.block;
        for (int slot = 14; slot <= 18; ++slot) block.slots[slot].pool1 = 1;
        block.slots[13].ctr = kSourceTime;  // the scene clock runs
    }
    deepness.showMs = 20000;
}

// The heaviest row of the show (12 to 20.5 s): box rings and burn rings seen from the side, the
// stage stepping.
void setUpGroove(bool boxes) {
    prepareShow();
    deepness.describeFresh();
    ParamBlock& block = *deepness.block;
    block.slots[10].ctr = kSourceTime;
    block.slots[11].count = 3;
    block.slots[13].ctr = kSourceTime;
    block.slots[13].slider2 = 1.2;
    block.slots[14].pool1 = boxes ? 1 : 0;
    block.slots[17].pool1 = 1;
    block.slots[17].ctr = kSourceTime;
    deepness.showMs = 16000;
}

void drawFrame() {
    deepness.frame(20);
}

}  // namespace

TORK_BENCH_CASE(
    "Deepness (default block)", [] { setUp(false); }, drawFrame);
TORK_BENCH_CASE(
    "Deepness (all elements on)", [] { setUp(true); }, drawFrame);
TORK_BENCH_CASE(
    "Deepness (all on, tube by tube)", [] { setUp(true, false); }, drawFrame);
TORK_BENCH_CASE(
    "Deepness (boxes and burn rings)", [] { setUpGroove(true); }, drawFrame);
TORK_BENCH_CASE(
    "Deepness (burn rings, no boxes)", [] { setUpGroove(false); }, drawFrame);
