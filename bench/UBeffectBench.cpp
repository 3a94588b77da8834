// UBeffect at its default block: stars, copper bars, the 687-character 3D scroller and the logo.
// Run from the runtime folder (or with --data) so the effect finds its pictures.
#include "bench/Bench.h"
#include "effects/UBeffect.h"

namespace {

EffectBench<UBeffect> ubeffect;

}  // namespace

TORK_BENCH_CASE(
    "UBeffect (default block)",
    [] {
        prepareShow();
        ubeffect.describeFresh();
        ubeffect.frame(4000);  // the font is made at the first frame; the text is on screen
    },
    [] { ubeffect.frame(20); });
