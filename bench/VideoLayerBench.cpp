// VideoLayer at its default block: the live video over the whole window, blended over the
// picture below. The video is started from the runtime folder and one frame is taken, so the
// case measures the effect's draw, not the decoding.
#include <chrono>
#include <thread>

#include "bench/Bench.h"
#include "effects/VideoLayer.h"
#include "engine/ParamBlock.h"
#include "gfx/LoaderJob.h"
#include "gfx/ScreenTextures.h"
#include "input/VideoCapture.h"

namespace {

// Made once and kept until the process ends, as in the show.
VideoCapture* video = nullptr;
VideoLayer* layer = nullptr;
ParamBlock block;
double showMs = 0;

void setUpVideoLayer() {
    if (theScreenTextures == nullptr) new ScreenTextures(800, 600);
    if (video == nullptr) {
        video = new VideoCapture();
        // Without "data/video/video1.avi" the texture stays black; the draw costs the same.
        if (video->start()) {
            for (int i = 0; i < 200 && video->framesTaken == 0; ++i) {
                video->update();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        video->stop();  // the texture keeps the frame
    }
    if (layer == nullptr) {
        layer = new VideoLayer();
        loaderJobsReady = true;
        waitForLoaderJobs();
        finishLoaderJobs();  // every job has finished: this only joins the loader threads
    }
    block = ParamBlock();
    layer->describe(block);
    showMs = 0;
}

}  // namespace

TORK_BENCH_CASE("VideoLayer: default block", setUpVideoLayer, [] {
    showMs += 20;
    block.evaluate(showMs);
    layer->render(block);
});
