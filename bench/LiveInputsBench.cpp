// The live video frame and the steady audio and MIDI state of the input-driven benchmarks (see
// LiveInputsBench.h). Main thread.
#include "bench/LiveInputsBench.h"

#include <chrono>
#include <thread>

#include "bench/Bench.h"
#include "engine/EngineContext.h"
#include "input/VideoCapture.h"

void prepareLiveVideo() {
    prepareScreens();
    if (theVideoCapture != nullptr) return;
    auto* video = new VideoCapture();  // kept until the process ends, as in the show
    if (video->start()) {
        for (int i = 0; i < 200 && video->framesTaken == 0; ++i) {
            video->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    video->stop();  // the texture keeps the frame
}

BenchInputs prepareLiveInputs(int notes) {
    prepareShow();
    static AudioAnalyzerState audio;
    static MidiInputState midi0(0);
    for (int i = 0; i < 32; ++i) audio.bands[i] = 8.0f / (1 + i * 0.25f);
    for (auto& v : midi0.held) v = 0;
    for (int k = 0; k < notes; ++k) midi0.held[(k * 127) / (notes > 0 ? notes : 1)] = 1.0f;
    theEngine->audio = &audio;
    theEngine->midi[0] = &midi0;
    return {&audio, &midi0};
}
