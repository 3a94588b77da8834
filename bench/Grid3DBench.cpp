// Grid3D at its default block: the shell of translucent lattice stars, the glows at half size
// under the middles at full size (the stars outside the view left out), and for comparison each
// star whole at full size from the display list or from one vertex array. Run from the runtime
// folder (or with --data) so the effect finds its picture.
#include "bench/Bench.h"
#include "effects/Grid3D.h"

namespace {

EffectBench<Grid3D> grid3D;

void setUp(bool glowAtHalfSize, bool batched) {
    prepareScreens();
    Grid3D& grid = grid3D.describeFresh();
    grid.glowAtHalfSize = glowAtHalfSize;
    grid.batchStars = batched;
}

}  // namespace

TORK_BENCH_CASE(
    "Grid3D (default block)", [] { setUp(true, false); }, [] { grid3D.frame(20); });
// The effect's lattice moves on from case to case; the whole stars come last so the cases before
// them show what their saved pictures show.
TORK_BENCH_CASE(
    "Grid3D (one vertex array)", [] { setUp(false, true); }, [] { grid3D.frame(20); });
TORK_BENCH_CASE(
    "Grid3D (whole stars)", [] { setUp(false, false); }, [] { grid3D.frame(20); });
