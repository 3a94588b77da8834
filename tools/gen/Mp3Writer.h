// MP3 encoding of stereo float samples through libmp3lame (constant bit rate, with the LAME
// info frame so that decoders know the exact length). Pure; any thread.
#pragma once

#include <string>
#include <vector>

// `interleaved` holds left, right, left, right, ... samples in -1..1. False on an encoder error.
bool encodeMp3(const std::vector<float>& interleaved, int sampleRate, int kbps,
               std::vector<unsigned char>& out);
bool writeMp3(const std::string& path, const std::vector<float>& interleaved, int sampleRate,
              int kbps);
