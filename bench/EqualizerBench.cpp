// Equalizer at its default block over a steady spectrum: the background picture and 32 bars.
#include "bench/Bench.h"
#include "bench/LiveInputsBench.h"
#include "effects/Equalizer.h"

namespace {

EffectBench<Equalizer>& equalizer = *new EffectBench<Equalizer>();

void setUpEqualizer() {
    prepareScreens();
    prepareLiveInputs(0);
    equalizer.describeFresh();
    equalizer.showMs = 0;
}

}  // namespace

TORK_BENCH_CASE("Equalizer: default block", setUpEqualizer, [] { equalizer.frame(20); });
