// VideoLayer at its default block: the live video over the whole window, blended over the
// picture below. The video is started from the runtime folder and one frame is taken, so the
// case measures the effect's draw, not the decoding.
#include <chrono>
#include <thread>

#include "bench/Bench.h"
#include "effects/VideoLayer.h"
#include "input/VideoCapture.h"

namespace {

// Made once and kept until the process ends, as in the show.
VideoCapture* video = nullptr;
EffectBench<VideoLayer>& layer = *new EffectBench<VideoLayer>();

void setUpVideoLayer() {
    prepareScreens();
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
    layer.describeFresh();
    layer.showMs = 0;
}

}  // namespace

TORK_BENCH_CASE("VideoLayer: default block", setUpVideoLayer, [] { layer.frame(20); });
