// The beat tracker's cost per audio block: one block of 1024 samples (four hops of aubio's tempo
// tracking: phase vocoder, onset function, peak picking and, every few hops, the beat tracker's
// comb filters), as the tracker's thread runs it. The block's real-time length at 44100 Hz is
// 23.2 ms; the thread needs only a small share of it. A kick track at 120 BPM keeps the beat
// tracker busy.
#include <cmath>
#include <memory>
#include <vector>

#include "bench/Bench.h"
#include "input/TempoTracker.h"

namespace {
struct TrackerBench {
    std::unique_ptr<BeatDetector> detector;
    std::vector<float> track;
    size_t at = 0;

    void setUp() {
        detector = std::make_unique<BeatDetector>();
        track.resize(static_cast<size_t>(BeatDetector::kRate) * 8);
        for (size_t i = 0; i < track.size(); ++i) {
            const double ph = std::fmod(static_cast<double>(i) / BeatDetector::kRate, 0.5);
            const double f = 150 * std::exp(-ph * 20) + 50;
            track[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * f * ph) * std::exp(-ph * 15));
        }
    }
    void frame() {
        if (at + 1024 > track.size()) at = 0;
        detector->process(&track[at], 1024);
        at += 1024;
    }
};
TrackerBench bench;
}  // namespace

TORK_BENCH_CASE(
    "tempo tracker block 1024 (of 23.2 ms)", [] { bench.setUp(); }, [] { bench.frame(); });
