// Tarneffect at its default block: the standard clear and nothing else. Run from the runtime
// folder (or with --data) so the effect finds its texture and eight meshes.
#include "bench/Bench.h"
#include "effects/Tarneffect.h"

namespace {

EffectBench<Tarneffect> tarneffect;

}  // namespace

TORK_BENCH_CASE(
    "Tarneffect (default block)",
    [] {
        prepareShow();
        tarneffect.describeFresh();
    },
    [] { tarneffect.frame(20); });
