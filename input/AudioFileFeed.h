// AudioFileFeed: the stand-in for an audio capture stream. It decodes an audio file and hands
// it to the analyser's block input in blocks of 1024 samples as the show time passes, so that
// a fixed-step run sees the same blocks every time. Main thread.
#pragma once
#include <cstdint>
#include <string>

#include "input/AudioFileReader.h"

class AudioAnalyzer;

class AudioFileFeed {
  public:
    static constexpr int kBlock = 1024;

    // False with `error` set (one line) when the file cannot be decoded.
    bool open(const std::string& path, std::string& error);
    // Feeds every whole block of the file that lies before show time `showMs` (the file starts
    // at show time 0). When the feed lags more than 16 blocks behind (a run that starts late
    // in the show, a long stall), the older audio is skipped unanalysed. At the end of the file
    // the remainder goes in as a short block.
    void feedUntil(int64_t showMs, AudioAnalyzer& analyzer);
    bool finished() const { return ended; }
    int64_t samplesFed() const { return fed; }
    // Makes the stand-in behave as a capture device that is unplugged: nothing more is fed and
    // lost() turns true. For tests and soak runs of the device fault.
    void unplug();
    // True once the input went away while running: unplugged, or the file could no longer be
    // read. The owner then silences the analyser and says so once.
    bool lost() const { return lost_; }
    // The unplugged stand-in is back: feeding goes on at the show time of the next call (the
    // audio of the time it was away is skipped, as a device's would be).
    void replug();

  private:
    void feedBlocks(int64_t showMs, AudioAnalyzer& analyzer);

    AudioFileReader reader;
    int64_t fed = 0;  // samples read from the file so far
    bool ended = false;
    bool lost_ = false;
    float block[kBlock] = {};
};
