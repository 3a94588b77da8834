// Slideshow at its default block (set 0: the live video texture, here a capture that is not
// started), and showing image set 1 with its cross-fades. Loads data/slideset* from the runtime
// folder through its loader job.
#include "bench/Bench.h"
#include "effects/Slideshow.h"
#include "input/VideoCapture.h"

namespace {

EffectBench<Slideshow> slideshow;

void setUp(int set) {
    prepareShow();
    if (theVideoCapture == nullptr) new VideoCapture();  // black until started
    slideshow.describeFresh();
    slideshow.block->slots[11].choice = set;
}

void drawFrame() {
    // 100 ms a frame: a picture period every 100 frames, so the timed frames include fades.
    slideshow.frame(100);
}

}  // namespace

TORK_BENCH_CASE(
    "Slideshow", [] { setUp(0); }, drawFrame);
TORK_BENCH_CASE(
    "Slideshow (image set 1)", [] { setUp(1); }, drawFrame);
