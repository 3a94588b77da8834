// Grid3D at its default block: the shell of translucent lattice stars, drawn star by star from
// the display list (the stars outside the view left out) and, for comparison, from one vertex
// array. Run from the runtime folder (or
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
    "Grid3D (default block)", [] { setUp(false); }, [] { grid3D.frame(20); });
TORK_BENCH_CASE(
    "Grid3D (one vertex array)", [] { setUp(true); }, [] { grid3D.frame(20); });
