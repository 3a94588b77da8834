// Slideshow at its default block (set 0: the live video texture, here a capture that is not
// started), and showing image set 1 with its cross-fades. Loads data/slideset* from the runtime
// folder through its loader job.
#include <memory>

#include "bench/Bench.h"
#include "effects/Slideshow.h"
#include "engine/EngineContext.h"
#include "engine/ModSourceTable.h"
#include "engine/ParamBlock.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenTextures.h"
#include "input/VideoCapture.h"

namespace {

// The screen textures and a source table in which "time" reads 1, as in the show.
void prepareShow() {
    if (theScreenTextures == nullptr) new ScreenTextures(800, 600);
    static ModSourceTable sources;
    static EngineContext context;
    if (theEngine == nullptr) {
        sources.values[kSourceTime] = 1;
        context.sources = &sources;
        theEngine = &context;
    }
}

std::unique_ptr<Slideshow> effect;
std::unique_ptr<ParamBlock> block;
double showTime = 0;

void setUp(int set) {
    prepareShow();
    if (theVideoCapture == nullptr) new VideoCapture();  // black until started
    if (effect == nullptr) {
        effect = std::make_unique<Slideshow>();
        loaderJobsReady = true;
        waitForLoaderJobs();
        finishLoaderJobs();
    }
    block = std::make_unique<ParamBlock>();
    effect->describe(*block);
    block->slots[11].choice = set;
}

void drawFrame() {
    // 100 ms a frame: a picture period every 100 frames, so the timed frames include fades.
    showTime += 100;
    block->evaluate(showTime);
    effect->render(*block);
}

}  // namespace

TORK_BENCH_CASE(
    "Slideshow", [] { setUp(0); }, drawFrame);
TORK_BENCH_CASE(
    "Slideshow (image set 1)", [] { setUp(1); }, drawFrame);
