// Suoli at its default block: the normal-mapped ring tube through its GLSL program. Run from the
// runtime folder (or with --data) so the effect finds its pictures and shaders.
#include "bench/Bench.h"
#include "effects/Suoli.h"

namespace {

EffectBench<Suoli> suoli;

}  // namespace

TORK_BENCH_CASE(
    "Suoli (default block)",
    [] {
        prepareScreens();
        suoli.describeFresh();
    },
    [] { suoli.frame(20); });
