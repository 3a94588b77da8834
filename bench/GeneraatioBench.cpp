// Generaatio at its default block, grown beforehand to a full window of live segments with the
// camera following the tip.
#include <cstdlib>

#include "bench/Bench.h"
#include "effects/Generaatio.h"

namespace {

EffectBench<Generaatio> generaatio;

void setUp() {
    prepareShow();
    std::srand(1);  // the same structure in every run
    Generaatio& effect = generaatio.describeFresh();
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

TORK_BENCH_CASE("Generaatio", setUp, [] { generaatio.frame(10); });
