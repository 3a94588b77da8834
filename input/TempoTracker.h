// Beat tracking of the analysed audio: the beat detector (aubio's tempo tracking and a level
// gate for silence) and the tracker that runs it on a thread of its own. The analyser hands its
// input blocks to the tracker on the thread that feeds it (capture callback or main thread);
// the tracker's thread analyses them; the main thread takes the beats found once per frame.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "input/AudioAnalyzer.h"

// aubio's tempo tracking over hops of 256 samples (44100 Hz, window 1024), and how long the
// input has been quiet (every hop below -60 dBFS), from which the caller judges silence.
// Used by one thread at a time; neither allocates nor locks after construction.
class BeatDetector {
  public:
    static constexpr int kRate = 44100;
    static constexpr int kHop = 256;
    static constexpr int kWindow = 1024;
    static constexpr int kMaxFound = 64;

    BeatDetector();
    ~BeatDetector();
    BeatDetector(const BeatDetector&) = delete;
    BeatDetector& operator=(const BeatDetector&) = delete;

    // False when the tracking library could not set itself up (the detector then finds nothing).
    bool valid() const { return library != nullptr; }
    // Analyses n samples that follow the ones before.
    void process(const float* samples, int n);
    // Beats found since the last call, as sample positions counted from the first sample
    // analysed (at most kMaxFound are kept; older ones are dropped). Returns their count.
    int takeBeats(int64_t* out, int max);
    // Skips n samples that were lost on the way: positions go on counting them.
    void skip(int64_t n) { position += n; }
    // The tracker's own tempo estimate in BPM (0 before it has one).
    double bpmEstimate() const;
    // Seconds since the last hop that was not quiet (all the input so far when none was).
    double quietSec() const { return static_cast<double>(position - lastLoud) / kRate; }
    int64_t samplesSeen() const { return position; }

  private:
    void analyseHop();

    struct Library;  // the tracking library's objects
    std::unique_ptr<Library> library;
    float hop[kHop] = {};
    int filled = 0;              // samples in hop
    int64_t position = 0;        // samples analysed (and skipped) so far
    uint32_t libraryFrames = 0;  // samples the library has seen (its own 32-bit count)
    int64_t found[kMaxFound] = {};
    int foundCount = 0;
    int64_t lastLoud = 0;  // position after the last hop that was not quiet
};

// What the tracker found since the main thread last asked.
struct TrackerNews {
    static constexpr int kMaxBeats = 64;
    double beatSec[kMaxBeats] = {};  // beats, in seconds of the input stream
    int beatCount = 0;
    double bpmEstimate = 0;  // the detector's own estimate
    double quietSec = 0;     // seconds the input has been quiet
    bool valid = true;       // the detector works
};

// The beat tracker: an audio block listener whose blocks go through a lock-free ring to the
// tracker's thread, where the detector analyses them. The ring holds six seconds; a block
// that finds it full is dropped and counted (its samples still count as stream time).
class TempoTracker : public AudioBlockListener {
  public:
    TempoTracker();
    ~TempoTracker() override;
    TempoTracker(const TempoTracker&) = delete;
    TempoTracker& operator=(const TempoTracker&) = delete;

    // The feeding thread: copies the block into the ring.
    void audioBlock(const float* samples, int n) override;

    // Main thread. Seconds of input handed in so far (dropped blocks included).
    double streamSec() const;
    // Waits (at most `timeoutMs` of real time) until the thread has analysed every sample
    // handed in; for runs that must repeat exactly. False when it did not catch up in time.
    bool waitUntilAnalysed(int timeoutMs) const;
    // The beats found since the last call, the estimate and the silence state.
    void take(TrackerNews& news);
    int64_t droppedSamples() const { return dropped.load(std::memory_order_relaxed); }

  private:
    static constexpr uint64_t kRingSize = 1u << 18;  // 5.9 s at 44100 Hz
    void run();

    std::unique_ptr<float[]> ring;
    std::atomic<uint64_t> written{0};   // samples put into the ring (feeding thread)
    std::atomic<uint64_t> consumed{0};  // samples taken out of it (tracker thread)
    std::atomic<int64_t> dropped{0};    // samples of blocks that found the ring full
    std::atomic<bool> stopping{false};

    std::mutex newsLock;  // between the tracker thread and the main thread
    TrackerNews pending;

    BeatDetector detector;  // the tracker thread's
    std::thread worker;
};
