// AudioAnalyzer: start-up values only so far; the analysis itself comes with the capture input.
#include "input/AudioAnalyzer.h"

AudioAnalyzer::AudioAnalyzer() = default;

AudioAnalyzer::~AudioAnalyzer() { stop(); }

void AudioAnalyzer::start() {
    gain = 3.9;
    running = true;
}

void AudioAnalyzer::stop() { running = false; }

int AudioAnalyzer::processBlock(float*, int) { return 0; }
