// Particles at its default block (the figure sampled into about a thousand sprites each frame),
// and at a dense cloud. Run from the runtime folder (or with --data) so the effect finds
// data/robotti.lwd and data/particles/.
#include "bench/Bench.h"
#include "effects/Particles.h"

namespace {

EffectBench<Particles> particles;

}  // namespace

TORK_BENCH_CASE(
    "Particles (default block)",
    [] {
        prepareShow();
        particles.describeFresh();
        particles.showMs = 20000;
    },
    [] { particles.frame(20); });

TORK_BENCH_CASE(
    "Particles (density x4, small sprites)",
    [] {
        prepareShow();
        particles.describeFresh();
        particles.block->slots[19].slider1 = 4;
        particles.block->slots[18].slider1 = 0.3;
        particles.showMs = 20000;
    },
    [] { particles.frame(20); });
