// DistLayer at its default block: one screen copy and sixteen bands.
#include "bench/Bench.h"
#include "effects/DistLayer.h"

namespace {

EffectBench<DistLayer> distLayer;

}  // namespace

TORK_BENCH_CASE(
    "DistLayer",
    [] {
        prepareShow();
        distLayer.describeFresh();
    },
    [] { distLayer.frame(10); });
