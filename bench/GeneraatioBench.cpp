// Generaatio at its default block, grown beforehand to a full window of live segments with the
// camera following the tip: the vertex-array draws, and the strip-by-strip form beside it.
#include <cstdlib>

#include "bench/Bench.h"
#include "effects/Generaatio.h"

namespace {

EffectBench<Generaatio> generaatio;

void setUp(bool straightforward) {
    prepareShow();
    std::srand(1);  // the same structure in every run
    Generaatio& effect = generaatio.describeFresh();
    effect.growth = GeneraatioGrowth();
    effect.camera = GeneraatioCamera();
    effect.straightforward = straightforward;
    // Grow and follow the tip as the default block would over 6000 frames of 10 ms (a term of
    // 100 and an integral of 10 a frame), without drawing.
    for (int frame = 0; frame < 6000; ++frame) {
        effect.camera.update(frame * 10.0, effect.growth.tipEnd(), effect.growth.random);
        effect.growth.finishWalk(effect.growth.walk(100));
    }
    generaatio.showMs = 60000;
    generaatio.block->evaluate(generaatio.showMs - 10);
}

}  // namespace

TORK_BENCH_CASE("Generaatio", [] { setUp(false); }, [] { generaatio.frame(10); });
TORK_BENCH_CASE("Generaatio (strip by strip)", [] { setUp(true); }, [] { generaatio.frame(10); });
