// What the effect benchmarks share: the screen textures, the show's engine context and running
// the loader jobs (see Bench.h). Main thread.
#include "bench/Bench.h"
#include "engine/EngineContext.h"
#include "engine/ModSourceTable.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenTextures.h"

void prepareScreens() {
    if (theScreenTextures == nullptr) new ScreenTextures(800, 600);  // kept for the run
}

void prepareShow() {
    prepareScreens();
    static ModSourceTable sources;
    static EngineContext context;
    if (theEngine == nullptr) {
        sources.values[kSourceTime] = 1;
        context.sources = &sources;
        theEngine = &context;
    }
}

void runLoaderJobs() {
    setLoaderJobsReady();
    waitForLoaderJobs();
    finishLoaderJobs();
}
