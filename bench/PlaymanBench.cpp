// Playman at its default block: 48 totems of video-textured rings through fog, additive on
// black.
#include "bench/Bench.h"
#include "bench/LiveInputsBench.h"
#include "effects/Playman.h"

namespace {

EffectBench<Playman>& playman = *new EffectBench<Playman>();

void setUpPlayman() {
    prepareLiveVideo();
    prepareShow();
    playman.describeFresh();
    playman.showMs = 0;
}

}  // namespace

TORK_BENCH_CASE("Playman: default block", setUpPlayman, [] { playman.frame(20); });
