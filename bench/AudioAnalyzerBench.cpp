// The audio analyser's block input: one block of 1024 samples (block sums, bass and a run of
// the 32-band filter bank, 2 sections per band and sample). The block's real-time length at
// 44100 Hz is 23.2 ms; the capture thread needs only a small share of it.
#include <memory>
#include <random>
#include <vector>

#include "bench/Bench.h"
#include "input/AudioAnalyzer.h"

namespace {
struct AnalyzerBench {
    std::unique_ptr<AudioAnalyzer> analyzer;
    std::vector<float> source, block;

    void setUp() {
        analyzer = std::make_unique<AudioAnalyzer>();
        analyzer->start();
        std::mt19937 random(3);
        std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
        source.resize(AudioAnalyzer::kMaxBlock);
        for (float& s : source) s = noise(random);
        block.resize(source.size());
    }
    void frame() {
        block = source;  // processBlock scales its samples in place
        analyzer->processBlock(block.data(), AudioAnalyzer::kMaxBlock);
    }
};
AnalyzerBench bench;
}  // namespace

TORK_BENCH_CASE(
    "audio processBlock 1024 (of 23.2 ms)", [] { bench.setUp(); }, [] { bench.frame(); });
