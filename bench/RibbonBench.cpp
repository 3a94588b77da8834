// RIBBON at its default block (the first drawing whole) and revealing the drawings of set 2 over
// time. Loads data/ribbonset*/ from the runtime folder through its loader job.
#include "bench/Bench.h"
#include "effects/Ribbon.h"

namespace {

EffectBench<Ribbon> ribbon;

void setUp(bool revealing) {
    prepareShow();
    ribbon.describeFresh();
    if (revealing) {
        ribbon.block->slots[10].pool1 = 1;
        ribbon.block->slots[10].slider2 = 5;
        ribbon.block->slots[11].choice = 1;
    }
}

void drawFrame() {
    ribbon.frame(20);
}

}  // namespace

TORK_BENCH_CASE(
    "RIBBON", [] { setUp(false); }, drawFrame);
TORK_BENCH_CASE(
    "RIBBON (revealing set 2)", [] { setUp(true); }, drawFrame);
