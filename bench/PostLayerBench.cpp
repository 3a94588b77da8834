// PostLayer at its default block (nothing drawn, nothing cleared), with the veil, and with the
// 7 x 6 tile grid.
#include "app/window/RenderWindow.h"
#include "bench/Bench.h"
#include "effects/PostLayer.h"
#include "engine/ParamBlock.h"
#include "gfx/ScreenTextures.h"

namespace {

struct PostBench {
    PostLayer post;
    ParamBlock block;
};

PostBench* bench = nullptr;  // lives until the process ends, like the show's own objects

// A fresh block of PostLayer, evaluated once; `setUp` switches on what the case draws.
void prepare(void (*setUp)(ParamBlock&)) {
    if (theScreenTextures == nullptr) new ScreenTextures(800, 600);
    if (bench == nullptr) bench = new PostBench();
    bench->block = ParamBlock();
    bench->post.describe(bench->block);
    bench->block.evaluate(1000);
    if (setUp) setUp(bench->block);
}

void frame() {
    bench->post.render(bench->block);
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
