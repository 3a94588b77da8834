// CaptureFeed: turns a capture stream's callbacks (blocks of any size at the device's own rate)
// into the analyser's input: blocks of 512 mono samples at 44100 Hz, the rate its band corners
// assume, so a device running at 48000 Hz gives the analyser the same numbers. Set up on the
// main thread while no stream runs; push() on the capture callback's thread, where it neither
// allocates nor locks (the resampler's buffers are made in setUp).
#pragma once
#include <string>
#include <vector>

class AudioAnalyzer;
struct SwrContext;

class CaptureFeed {
  public:
    static constexpr int kAnalyzerRate = 44100;
    static constexpr int kBlock = 512;   // samples per analyser block
    static constexpr int kChunk = 2048;  // device frames converted at a time

    CaptureFeed() = default;
    ~CaptureFeed();
    CaptureFeed(const CaptureFeed&) = delete;
    CaptureFeed& operator=(const CaptureFeed&) = delete;

    // Prepares for a stream at `deviceRate` Hz (8000..384000): a resampler when the rate is not
    // 44100. False with `error` set when the resampler cannot be made.
    bool setUp(int deviceRate, std::string& error);
    // Hands `frames` samples of the device to the analyser, resampled and cut into blocks; a
    // remainder waits for the next call.
    void push(const float* samples, unsigned long frames, AudioAnalyzer& analyzer);
    int deviceRate() const { return rate; }

  private:
    void collect(const float* samples, int n, AudioAnalyzer& analyzer);

    int rate = kAnalyzerRate;
    SwrContext* resampler = nullptr;
    std::vector<float> converted;  // one chunk's resampled samples
    float block[kBlock] = {};
    int filled = 0;
};
