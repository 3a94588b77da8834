// Grid3D at its default block: the shell of translucent lattice stars. Run from the runtime
// folder (or with --data) so the effect finds its picture.
#include "bench/Bench.h"
#include "effects/Grid3D.h"

namespace {

EffectBench<Grid3D> grid3D;

}  // namespace

TORK_BENCH_CASE(
    "Grid3D (default block)",
    [] {
        prepareScreens();
        grid3D.describeFresh();
    },
    [] { grid3D.frame(20); });
