// PostLayer at its default block (nothing drawn, nothing cleared), with the veil, and with the
// 7 x 6 tile grid.
#include "bench/Bench.h"
#include "effects/PostLayer.h"

namespace {

// Lives until the process ends, like the show's own objects.
EffectBench<PostLayer>& post = *new EffectBench<PostLayer>();

// A fresh block of PostLayer, evaluated once; `setUp` switches on what the case draws.
void prepare(void (*setUp)(ParamBlock&)) {
    prepareScreens();
    post.describeFresh();
    post.block->evaluate(1000);
    if (setUp) setUp(*post.block);
}

// The block as it is: every frame draws the same.
void frame() {
    post.effect->render(*post.block);
}

}  // namespace

TORK_BENCH_CASE(
    "PostLayer", [] { prepare(nullptr); }, frame);
TORK_BENCH_CASE(
    "PostLayer veil",
    [] {
        prepare([](ParamBlock& b) {
            b.slots[11].pool1 = 1;
            b.slots[11].slider1 = 0.3;
        });
    },
    frame);
TORK_BENCH_CASE(
    "PostLayer 7x6 grid", [] { prepare([](ParamBlock& b) { b.slots[19].pool1 = 1; }); }, frame);
