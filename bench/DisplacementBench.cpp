// Displacement at its default block: the 64 x 64 height map read back and the 191 x 191
// landscape drawn from vertex arrays.
#include "bench/Bench.h"
#include "effects/Displacement.h"

namespace {

EffectBench<Displacement> displacement;

}  // namespace

TORK_BENCH_CASE(
    "Displacement (default block)",
    [] {
        prepareScreens();
        displacement.describeFresh();
    },
    [] { displacement.frame(20); });
