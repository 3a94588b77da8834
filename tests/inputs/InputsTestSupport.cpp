// Fixture writers of the input tests.
#include "tests/inputs/InputsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Writes a MIDI variable-length quantity: 7-bit groups, most significant group first, with 0x80
// set on every group but the last. For example, 200 becomes the groups 0x48 and 0x01 and is
// written as 0x81 0x48. The do-while writes a single 0x00 for zero, and at most five groups are
// produced.
void appendVarLength(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && n < 5);
    for (int i = n - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(groups[i] | (i > 0 ? 0x80 : 0)));
}

// Appends the delta time, then the raw event bytes unchanged. It returns *this so calls can be
// chained.
MidiTrackBytes& MidiTrackBytes::event(uint32_t delta, std::initializer_list<uint8_t> bytes) {
    appendVarLength(body, delta);
    body.insert(body.end(), bytes.begin(), bytes.end());
    return *this;
}

// Builds a set-tempo meta event carrying microseconds per quarter note in three big-endian bytes.
// For example, 500000 (0x07A120) gives 07 A1 20. Bits above 24 are dropped by the casts.
MidiTrackBytes& MidiTrackBytes::tempo(uint32_t delta, uint32_t us) {
    return event(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16),
                         static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)});
}

namespace {
// Writes the low `bytes` bytes of value, most significant first.
void appendBe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
}  // namespace

// Works on a copy, so body is unchanged and the same track can be emitted with and without an end.
// When requested, the end-of-track event (delta 0, FF 2F 00) is counted in the 4-byte chunk
// length.
std::vector<uint8_t> MidiTrackBytes::chunk(bool withEnd) const {
    std::vector<uint8_t> all = body;
    if (withEnd) all.insert(all.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> out = {'M', 'T', 'r', 'k'};
    appendBe(out, static_cast<uint32_t>(all.size()), 4);
    out.insert(out.end(), all.begin(), all.end());
    return out;
}

// Writes a header chunk of fixed length 6. A non-negative declaredTracks replaces the real track
// count, so a header can disagree with the chunks that follow. Tracks are appended exactly as
// given.
std::vector<uint8_t> midiFileBytes(int format, int division,
                                   const std::vector<std::vector<uint8_t>>& tracks,
                                   int declaredTracks) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    appendBe(out, static_cast<uint32_t>(format), 2);
    appendBe(out, static_cast<uint32_t>(declaredTracks >= 0 ? declaredTracks : tracks.size()), 2);
    appendBe(out, static_cast<uint32_t>(division), 2);
    for (const auto& t : tracks) out.insert(out.end(), t.begin(), t.end());
    return out;
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // False if the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

// Writes a 16-bit PCM WAV file with interleaved channels. The frame count is truncated from
// seconds × rate, so 0.5 s at 44100 gives 22050 frames. The RIFF size is 36 + data bytes, the byte
// rate is rate × channels × 2, and the block align is channels × 2.
bool writeWav(const std::string& path, double seconds, int rate, int channels,
              const std::function<double(int, int)>& sample) {
    const int count = static_cast<int>(seconds * rate);
    const uint32_t dataBytes = static_cast<uint32_t>(count * channels * 2);
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    le(36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(16, 4);
    le(1, 2);  // PCM
    le(static_cast<uint32_t>(channels), 2);
    le(static_cast<uint32_t>(rate), 4);
    le(static_cast<uint32_t>(rate * channels * 2), 4);
    le(static_cast<uint32_t>(channels * 2), 2);
    le(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    le(dataBytes, 4);
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < channels; ++c) {
            double v = sample(i, c);
            // Clamps each sample to [-1, 1], scales it by 32767 and rounds, so 0.5 becomes 16384.
            // The int16 to uint32 cast sign-extends, and le keeps the low two bytes, giving two's
            // complement.
            v = v < -1 ? -1 : (v > 1 ? 1 : v);
            le(static_cast<uint32_t>(static_cast<int16_t>(std::lround(v * 32767))), 2);
        }
    }
    return writeBytes(path, out);
}

// A mono 44100 Hz writer whose sample function ignores the channel.
bool writeWav(const std::string& path, double seconds, const std::function<double(int)>& sample) {
    return writeWav(path, seconds, 44100, 1, [&](int i, int) { return sample(i); });
}

// Returns the index of the first header equal to name, or -1 when there is none.
int Trace::column(const std::string& name) const {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// One value per row from the named column, or an empty vector if the column does not exist.
std::vector<double> Trace::values(const std::string& name) const {
    std::vector<double> out;
    const int c = column(name);
    if (c < 0) return out;
    for (const auto& row : rows) out.push_back(row[static_cast<size_t>(c)]);
    return out;
}

// The first line is split on commas into the column names, and each later line into numbers. A
// line whose cell count differs from the header's is dropped. atof turns non-numeric cells into 0.
// A file that cannot be read yields an empty trace.
Trace readTrace(const std::string& path) {
    Trace trace;
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return trace;
    std::stringstream header(line);
    for (std::string name; std::getline(header, name, ',');) trace.names.push_back(name);
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::stringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            row.push_back(std::atof(cell.c_str()));
        if (row.size() == trace.names.size()) trace.rows.push_back(row);
    }
    return trace;
}

// Returns the first row whose show_ms is at least ms. If no row reaches it, the last row's index
// is returned.
size_t rowAt(const Trace& trace, double ms) {
    const std::vector<double> t = trace.values("show_ms");
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] >= ms) return i;
    }
    return t.size() - 1;
}

// Removes and recreates the directory, so each test starts with it empty.
std::string scratch(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / "tork-inputs-tests" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Reads the whole file as text. The result is empty if the file cannot be opened.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
