// Lotjuke at its default block, silent and with every band sounding (the tube bent far to the
// side by the filter levels).
#include "bench/Bench.h"
#include "effects/Lotjuke.h"
#include "engine/EngineContext.h"

namespace {

EffectBench<Lotjuke> lotjuke;
AudioAnalyzerState loudAudio;

void setUp(bool loud) {
    prepareShow();
    for (int j = 0; j < 32; ++j) loudAudio.bands[j] = 0.1f * j;
    theEngine->audio = loud ? &loudAudio : nullptr;
    lotjuke.describeFresh();
}

void drawFrame() {
    lotjuke.frame(20);
}

}  // namespace

TORK_BENCH_CASE(
    "Lotjuke", [] { setUp(false); }, drawFrame);
TORK_BENCH_CASE(
    "Lotjuke (bands sounding)", [] { setUp(true); }, drawFrame);
