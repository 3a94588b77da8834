// The show's music: an original piece synthesised from code (drums, bass, chord pad, arpeggio
// and lead on a beat of 550 ms, in sections timed to the show's layer sets) and encoded as MP3.
// Runs on one generator thread.
#pragma once

#include <string>
#include <vector>

constexpr int kSongSampleRate = 44100;
// One beat is 550 ms (109.09 beats a minute) and beat 1 falls on t = 0, so the show's preset
// changes every 1650 ms land on every third beat.
constexpr double kSongBeatMs = 550.0;
constexpr double kSongBpm = 60000.0 / kSongBeatMs;
constexpr int kSongBeats = 319;  // 2 min 55 s

// Interleaved stereo samples in -1..1 of the first `seconds` of the song, the whole song when
// `seconds` is 0 or more than its length (a shorter render is the same piece cut short, which
// keeps tests quick).
std::vector<float> synthesizeSong(int sampleRate, double seconds = 0);

// Writes "duvedodaro.mp3" into the data folder.
bool generateMusic(const std::string& dataDir);
