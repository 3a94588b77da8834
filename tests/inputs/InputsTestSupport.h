// Fixtures of the input tests, written as bytes by the tests themselves: Standard MIDI Files,
// WAV files of tones; and the runs of the `tork` program with their source traces. Test thread.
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

// A source trace (--trace-sources) read back: the column names and one row per frame.
struct Trace {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
    int column(const std::string& name) const;
    // The column `name`, one value per frame; empty when there is no such column.
    std::vector<double> values(const std::string& name) const;
};
Trace readTrace(const std::string& path);
// The row of the first frame at or after show time `ms`.
size_t rowAt(const Trace& trace, double ms);
// A scratch folder for one test's outputs under the temporary folder, emptied first.
std::string scratch(const std::string& name);
std::string fileText(const std::string& path);

#ifdef TORK_EXECUTABLE
#include <sys/wait.h>

#include <cstdlib>

// Runs tork on the offscreen drivers at a fixed step of 40 ms; standard error goes to
// `stderrPath`. The exit status, -1 when it did not run.
inline int runTork(const std::string& arguments, const std::string& stderrPath) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string command = std::string("'") + TORK_EXECUTABLE + "' --data '" +
                                TORK_RUNTIME_DIR + "' --windowed --fixed-step 40 " + arguments +
                                " > /dev/null 2> '" + stderrPath + "'";
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
#endif
