// Fixtures of the input tests, written as bytes by the tests themselves: Standard MIDI Files,
// WAV files of tones. Test thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A Standard MIDI File track's body: events as (delta ticks, bytes), ended with end-of-track.
struct MidiTrackBytes {
    std::vector<uint8_t> body;
    MidiTrackBytes& event(uint32_t delta, std::initializer_list<uint8_t> bytes);
    MidiTrackBytes& tempo(uint32_t delta, uint32_t usPerQuarter);
    // The "MTrk" chunk, with the end-of-track event appended unless `withEnd` is false.
    std::vector<uint8_t> chunk(bool withEnd = true) const;
};

void appendVarLength(std::vector<uint8_t>& out, uint32_t value);
// "MThd" with format, track count and division, then the chunks.
std::vector<uint8_t> midiFileBytes(int format, int division,
                                   const std::vector<std::vector<uint8_t>>& tracks,
                                   int declaredTracks = -1);

// Writes bytes to a file; false when it cannot be written.
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A 16-bit WAV file of `seconds` at `rate` Hz with the value sample(i, channel) in -1..1.
bool writeWav(const std::string& path, double seconds, int rate, int channels,
              const std::function<double(int, int)>& sample);
// The same, mono at 44100 Hz.
bool writeWav(const std::string& path, double seconds, const std::function<double(int)>& sample);
