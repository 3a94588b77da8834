// AudioAnalyzer: turns blocks of captured audio into the bass, snare, total and band values of
// the modulation sources. Created by the App; start/stop and the capture stream's opening on
// the main thread; processBlock on the capture callback's thread (or on the main thread when a
// stand-in feeds it). processBlock neither allocates nor locks.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "engine/InputState.h"
#include "input/BandFilterBank.h"
#include "input/CaptureFeed.h"

struct PaStreamCallbackTimeInfo;

// One audio capture device as the capture library lists it.
struct CaptureDevice {
    int number = 0;        // what --audio-in takes
    std::string name;      // as --list-devices prints it: "<name> (<host API>)"
    std::string bareName;  // the device's own name
};

// Receives the analyser's input blocks as they arrive (before the gain), on the thread that
// feeds them: the capture callback, or the main thread for a stand-in. Must neither allocate
// nor lock.
class AudioBlockListener {
  public:
    virtual ~AudioBlockListener() = default;
    virtual void audioBlock(const float* samples, int n) = 0;
};

class AudioAnalyzer : public AudioAnalyzerState {
  public:
    static constexpr int kMaxBlock = 1024;
    static constexpr int kHistory = 16;

    AudioAnalyzer();
    virtual ~AudioAnalyzer();
    AudioAnalyzer(const AudioAnalyzer&) = delete;
    AudioAnalyzer& operator=(const AudioAnalyzer&) = delete;

    // Clears the history and the outputs, sets up the filter bank, initialises the capture
    // library, gain 3.9, running. Opens no stream.
    void start();
    // Stops and closes the capture stream (no callback runs afterwards), then stops the
    // analysis and releases the capture library.
    void stop();
    // The capture callback body: n (at most 1024) mono float samples at 44100 Hz. Scales the
    // samples by `gain` in place. Returns 0 (continue).
    int processBlock(float* samples, int n);

    // Opens and starts a capture stream on `device` (a device number, the name --list-devices
    // prints, or a part of a device's name) after start(): one channel of 32-bit float at
    // 44100 Hz, or at the device's own rate resampled to 44100 Hz (the analyser sees blocks of
    // 512 samples at 44100 Hz either way), at the lowest latency the device offers. False with
    // `error` set (one line) when there is no such device or it cannot be opened.
    bool openCapture(const std::string& device, std::string& error);
    // After a capture device went away (no stream open): looks for `device` again and opens
    // it when it is back. Main thread; restarts the capture library to see new devices, so the
    // caller tries it now and then (every two seconds).
    bool reopenCapture(const std::string& device);
    // The open capture device as --list-devices names it, and the stream's input latency.
    std::string captureName;
    double captureLatencyMs = 0;
    int captureFeedRate() const { return captureFeed.deviceRate(); }
    bool capturing() const { return stream != nullptr; }
    // True when a capture stream was opened but has stopped delivering (its device vanished or
    // failed); closeCapture() then releases it. Main thread.
    bool captureLost() const;
    void closeCapture();
    // Sets the outputs the sources read (bass, snare, total, bands) to 0: the input went away.
    // Main thread, with no capture stream running.
    void silence();
    // The capture devices the library finds (initialises and releases it when not started).
    static std::vector<CaptureDevice> captureDevices();
    // The device `wanted` names among `devices`: its number, its listed name or its bare name
    // exactly, else the first whose listed name holds it (case does not matter); -1 for none.
    static int pickCaptureDevice(const std::vector<CaptureDevice>& devices,
                                 const std::string& wanted);

    // The filter bank's raw smoothed levels (times 256), 32 used.
    const float* levels() const { return filterBank.levels; }

    // Between the threads: running and hasHistory change only while no stream runs (start,
    // stop); gain is set by the main thread and read by the capture callback, peakDeviation the
    // other way round (relaxed atomics, like the outputs). The rest is the callback's own.
    bool running = false;
    Relaxed<double> gain = 0;            // every sample is multiplied by it; 3.9 after start
    Relaxed<double> peakDeviation = 0;   // largest block deviation since start
    double history[kHistory] = {};       // the sums of the last 16 blocks, a ring
    bool hasHistory = false;             // the ring exists between start and stop
    int historyPos = 0;                  // next entry to write, 0..15
    double average = 0;                  // mean of the ring after the last block
    double deviation = 0;                // |last block sum - average|
    float sampleBuffer[kMaxBlock] = {};  // samples collected for the filter bank
    int buffered = 0;
    int blocksSeen = 0;
    double sumTotal = 0;  // running sum of block sums / 10
    BandFilterBank filterBank;
    // Handed every block that is analysed (null: none). Set on the main thread; the listener
    // must outlive its attachment to a running stream.
    std::atomic<AudioBlockListener*> blockListener{nullptr};

  private:
    static int captureCallback(const void* input, void* output, unsigned long frames,
                               const PaStreamCallbackTimeInfo* timeInfo, unsigned long statusFlags,
                               void* user);

    void* stream = nullptr;               // the capture library's stream
    bool libraryStarted = false;          // the capture library was initialised by start
    CaptureFeed captureFeed;  // the stream's samples into analyser blocks (the callback's)
};
