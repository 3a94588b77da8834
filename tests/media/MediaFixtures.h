// Media fixtures the tests write themselves: an MP3 of a sine, a tracker module built byte by
// byte, and AVI files whose frames carry their own number. Test thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A fresh file path in the test's temporary folder.
std::string mediaTempPath(const std::string& name);
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool writeText(const std::string& path, const std::string& text);
std::vector<uint8_t> readBytes(const std::string& path);

// `seconds` of a stereo sine at `hz`, amplitude one half, encoded at `sampleRate`.
bool writeSineMp3(const std::string& path, double seconds, double hz, int sampleRate = 44100);

// A 4-channel MOD of two patterns at speed 1, tempo 125 (a row is 20 ms, the song 2.56 s),
// with one note playing throughout and the sync command E8x at: order 0 row 8 (x = 1),
// order 0 row 40 (x = 2), order 1 row 16 (x = 3).
std::vector<uint8_t> buildSyncModule();
constexpr int kSyncModuleFrames = 2 * 64 * 882;

// An MJPEG AVI of `frames` frames at `fps`: in frame k the top half of the picture has grey
// level frameLevel(k) and the bottom half is black.
bool writeNumberedAvi(const std::string& path, int width, int height, int frames, int fps);
int frameLevel(int k);
// The frame number a grey level stands for, or -1.
int frameFromLevel(int level);
