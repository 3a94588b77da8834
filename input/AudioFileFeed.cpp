// AudioFileFeed: show-time pacing of the decoded file into the analyser.
#include "input/AudioFileFeed.h"

#include "input/AudioAnalyzer.h"

bool AudioFileFeed::open(const std::string& path, std::string& error) {
    fed = 0;
    ended = false;
    lost_ = false;
    return reader.open(path, error);
}

void AudioFileFeed::unplug() {
    ended = true;
    lost_ = true;
}

void AudioFileFeed::replug() {
    // Only an unplugged feed comes back; a file that failed to read stays lost.
    if (!lost_ || reader.failed()) return;
    ended = false;
    lost_ = false;
}

void AudioFileFeed::feedUntil(int64_t showMs, AudioAnalyzer& analyzer) {
    if (ended || !reader.isOpen() || showMs <= 0) return;
    feedBlocks(showMs, analyzer);
    if (reader.failed()) {
        ended = true;
        lost_ = true;
    }
}

void AudioFileFeed::feedBlocks(int64_t showMs, AudioAnalyzer& analyzer) {
    // Samples due by show time at 44100 Hz; the feed keeps a warm-up of 16 blocks, 16384 samples,
    // analysed before it.
    const int64_t due = showMs * AudioFileReader::kSampleRate / 1000;
    const int64_t warmUp = 16 * kBlock;
    // At 1000 ms, due is 44100: this loop reads 27 blocks unanalysed (fed 27648), the next
    // analyses 16 (fed 44032), and the last 68 samples wait for a later call.
    while (fed + kBlock <= due - warmUp) {
        // Far behind (a run that starts late in the show): skip to shortly before now.
        const int n = reader.read(block, kBlock);
        fed += n;
        if (n < kBlock) {
            ended = true;
            return;
        }
    }
    while (fed + kBlock <= due) {
        const int n = reader.read(block, kBlock);
        fed += n;
        // A short final block still goes to the analyser; a read of 0 means nothing is left.
        if (n > 0) analyzer.processBlock(block, n);
        if (n < kBlock) {
            ended = true;
            return;
        }
    }
}
