// VideoBubbles at its default block (ten bubbles in a ring) and with the full 10000 drifting
// bubbles, the heaviest setting, drawn in one batch and, for comparison, one bubble at a time.
#include "bench/Bench.h"
#include "bench/LiveInputsBench.h"
#include "effects/VideoBubbles.h"

namespace {

EffectBench<VideoBubbles>& bubbles = *new EffectBench<VideoBubbles>();

void setUpDefaults() {
    prepareLiveVideo();
    prepareShow();
    bubbles.describeFresh();
    bubbles.effect->basicDrawing = false;
    bubbles.showMs = 0;
}

void setUpFull(bool basic) {
    setUpDefaults();
    bubbles.effect->basicDrawing = basic;
    bubbles.block->slots[10].choice = 1;
    bubbles.block->slots[11].slider1 = 0.2;
    bubbles.block->slots[13].slider1 = 1000;
}

}  // namespace

TORK_BENCH_CASE("VideoBubbles: default block", setUpDefaults, [] { bubbles.frame(20); });
TORK_BENCH_CASE(
    "VideoBubbles: 10000 drifting", [] { setUpFull(false); }, [] { bubbles.frame(20); });
TORK_BENCH_CASE(
    "VideoBubbles: 10000 drifting, basic", [] { setUpFull(true); }, [] { bubbles.frame(20); });
