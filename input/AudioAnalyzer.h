// AudioAnalyzer: turns blocks of captured audio into the bass, snare, total and band values of
// the modulation sources. Created by the App; start/stop on the main thread, processBlock on
// the capture callback's thread.
#pragma once
#include "engine/InputState.h"

class AudioAnalyzer : public AudioAnalyzerState {
  public:
    AudioAnalyzer();
    virtual ~AudioAnalyzer();

    void start();
    void stop();
    // The capture callback body: n (at most 1024) mono float samples at 44100 Hz.
    int processBlock(float* samples, int n);

    bool running = false;
    double gain = 0;           // every sample is multiplied by it; 3.9 after start
    double peakDeviation = 0;  // largest block deviation since start
};
