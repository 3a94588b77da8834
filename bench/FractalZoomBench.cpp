// FractalZoom at its default block (set 0, zooming with the show clock), and while image sets
// load one after another on the loader thread (each frame asks for the next set as soon as the
// previous one is in): its worst frame shows whether loading stalls the drawing. Loads
// data/fractal/ from the runtime folder.
#include <chrono>
#include <thread>

#include "bench/Bench.h"
#include "effects/FractalZoom.h"

namespace {

EffectBench<FractalZoom> zoom;

void setUp() {
    prepareShow();
    zoom.describeFresh();
    zoom.block->slots[14].choice = 0;
    // The first frames ask for set 0; wait until it is shown.
    while (zoom.effect->currentSet() != 1 || zoom.effect->loading()) {
        zoom.frame(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void drawFrame() {
    zoom.frame(20);
}

void drawFrameWhileLoading() {
    if (!zoom.effect->loading()) zoom.block->slots[14].choice += 1;  // the next set, at once
    zoom.frame(20);
}

}  // namespace

TORK_BENCH_CASE("FractalZoom", setUp, drawFrame);
TORK_BENCH_CASE("FractalZoom (sets loading)", setUp, drawFrameWhileLoading);
