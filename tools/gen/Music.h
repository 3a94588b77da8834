// The show's music: an original piece synthesised from code (drums, bass, chord pad, arpeggio
// and lead at 120 beats a minute, in sections) and encoded as MP3. Runs on one generator thread.
#pragma once

#include <string>
#include <vector>

constexpr int kSongSampleRate = 44100;
constexpr double kSongBpm = 120.0;
constexpr int kSongBars = 90;  // 4/4 bars of 2 s: three minutes

// Interleaved stereo samples in -1..1 of the first `bars` bars of the song (a shorter render is
// the same piece cut short, which keeps tests quick).
std::vector<float> synthesizeSong(int sampleRate, int bars = kSongBars);

// Writes "duvedodaro.mp3" into the data folder.
bool generateMusic(const std::string& dataDir);
