// Fixtures of the own-show tests, made by the tests themselves: tone files of a known pitch and
// length (WAV written byte by byte, FLAC through FFmpeg's encoder) and the pitch of decoded
// sound. Test thread only.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// `seconds` of a sine at `hz`, amplitude one half, at `rate` Hz with `channels` equal channels,
// as 16-bit PCM in a WAV file, or losslessly in a FLAC file. False when the file cannot be made.
bool writeToneWav(const std::string& path, double seconds, double hz, int rate, int channels);
bool writeToneFlac(const std::string& path, double seconds, double hz, int rate, int channels);

// The pitch of interleaved stereo 16-bit samples at 44100 Hz over `frames` frames from `from`,
// from the left channel's zero crossings.
double toneHz(const std::vector<int16_t>& stereo, size_t from, size_t frames);

// The soundtrack of a media file (an MP4 the recorder wrote) decoded to mono at 44100 Hz: its
// length in seconds and its pitch over its middle second; false when it holds no sound.
bool soundtrackOf(const std::string& path, double& seconds, double& hz);

// Every file under `folder` (relative name, bytes): what a run must leave as it was.
std::map<std::string, std::string> folderContents(const std::string& folder);
