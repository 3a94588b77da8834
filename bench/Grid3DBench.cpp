// Grid3D at its default block: the shell of translucent lattice stars, drawn from one vertex
// array and, for comparison, star by star from the display list. Run from the runtime folder (or
// with --data) so the effect finds its picture.
#include "bench/Bench.h"
#include "effects/Grid3D.h"

namespace {

EffectBench<Grid3D> grid3D;

void setUp(bool batched) {
    prepareScreens();
    grid3D.describeFresh().batchStars = batched;
}

}  // namespace

TORK_BENCH_CASE(
    "Grid3D (default block)", [] { setUp(true); }, [] { grid3D.frame(20); });
TORK_BENCH_CASE(
    "Grid3D (display list per star)", [] { setUp(false); }, [] { grid3D.frame(20); });
