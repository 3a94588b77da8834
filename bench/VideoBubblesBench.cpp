// VideoBubbles at its default block (ten bubbles in a ring) and with the full 10000 drifting
// bubbles: at a size where filling the bubbles dominates, and small, where the per-bubble drawing
// dominates, drawn in one batch and, for comparison, one bubble at a time.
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

void setUpFull(double size, bool basic) {
    setUpDefaults();
    bubbles.effect->basicDrawing = basic;
    bubbles.block->slots[10].choice = 1;
    bubbles.block->slots[11].slider1 = size;
    bubbles.block->slots[13].slider1 = 1000;
}

void frame() {
    bubbles.frame(20);
}

}  // namespace

TORK_BENCH_CASE("VideoBubbles: default block", setUpDefaults, frame);
TORK_BENCH_CASE("VideoBubbles: 10000 drifting", [] { setUpFull(0.2, false); }, frame);
TORK_BENCH_CASE("VideoBubbles: 10000 small", [] { setUpFull(0.03, false); }, frame);
TORK_BENCH_CASE("VideoBubbles: 10000 small, basic", [] { setUpFull(0.03, true); }, frame);
