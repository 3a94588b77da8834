// Arrows at its default block: about a hundred display-list calls of the lit arrow mesh. Run from
// the runtime folder (or with --data) so the effect finds data/arrowzoom/nuoli.ob3.
#include "bench/Bench.h"
#include "effects/Arrows.h"

namespace {

EffectBench<Arrows> arrows;

}  // namespace

TORK_BENCH_CASE(
    "Arrows (default block)",
    [] {
        prepareScreens();
        arrows.describeFresh();
        arrows.showMs = 20000;
    },
    [] { arrows.frame(20); });
