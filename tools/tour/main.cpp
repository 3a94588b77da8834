// tork-tour: builds a recorded performance (the demo-data format the performance mode plays with
// --play-demo) from a tour text and compiled layer sets, so a tour through the catalogue is made
// by the build rather than by hand.
//
//   tork-tour TOUR.txt PRESETS_DIR OUT.prd [OUT.mid SECONDS]
//
// TOUR.txt holds one scene a line: the scene's start in seconds, then the layer set of the left
// side (layers 0-3) and of the right side (layers 4-7), each a .prl path relative to PRESETS_DIR
// or "none" for four empty layers. "#" starts a comment. Scenes must start in increasing order
// and within the recorder's five minutes; each becomes one snapshot in the slot of its start, so
// playback restores it once and lets it run until the next scene.
//
// With OUT.mid, also writes a Standard MIDI File of SECONDS length: a note on every beat of the
// show's music (550 ms), held until the next, for the tour's MIDI-driven scenes (played with
// --midi-file).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/DemoRecorder.h"
#include "engine/PresetRecords.h"
#include "io/DataFile.h"

namespace {

constexpr int kSlotMs = DemoTransport::kUnitMs * DemoRecorder::kUnitsPerSlot;
// Four records with effect -1 (no effect) and mute 0.
const std::vector<unsigned char> kEmptySide = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0,
                                               0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0};

bool readSide(const std::string& presets, const std::string& name, std::vector<unsigned char>& out,
              std::string& error) {
    if (name == "none") {
        out = kEmptySide;
        return true;
    }
    std::ifstream in(presets + "/" + name, std::ios::binary);
    if (!in) {
        error = "cannot read " + presets + "/" + name;
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const long length = layerRecordsLength(out.data(), out.size(), 4);
    if (length < 0) {
        error = presets + "/" + name + " does not hold four layer records";
        return false;
    }
    out.resize(static_cast<std::size_t>(length));
    return true;
}

// A format-0 file: 480 ticks a beat at 550 ms a beat; one note a beat, held for the whole beat
// (the next one starts as it ends, so a note is always held), on a repeating figure over four
// octaves, with a chord on every fourth beat.
std::vector<unsigned char> tourMidi(double seconds) {
    std::vector<unsigned char> track;
    auto varLen = [&track](uint32_t v) {
        unsigned char bytes[5];
        int n = 0;
        do {
            bytes[n++] = static_cast<unsigned char>(v & 0x7F);
            v >>= 7;
        } while (v != 0);
        while (n > 1) track.push_back(static_cast<unsigned char>(bytes[--n] | 0x80));
        track.push_back(bytes[0]);
    };
    // Tempo: 550000 microseconds a quarter note.
    varLen(0);
    track.insert(track.end(), {0xFF, 0x51, 0x03, 0x08, 0x64, 0x70});
    const int figure[8] = {48, 60, 55, 67, 52, 64, 72, 84};
    const int beats = static_cast<int>(seconds * 1000.0 / 550.0);
    for (int b = 0; b < beats; ++b) {
        std::vector<int> notes = {figure[b % 8]};
        if (b % 4 == 0) notes.insert(notes.end(), {notes[0] + 4, notes[0] + 7, notes[0] + 12});
        for (std::size_t i = 0; i < notes.size(); ++i) {
            varLen(0);
            track.insert(track.end(), {0x90, static_cast<unsigned char>(notes[i]), 100});
        }
        for (std::size_t i = 0; i < notes.size(); ++i) {
            varLen(i == 0 ? 480 : 0);
            track.insert(track.end(), {0x80, static_cast<unsigned char>(notes[i]), 0});
        }
    }
    varLen(0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    std::vector<unsigned char> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                       'M', 'T', 'r', 'k'};
    const uint32_t n = static_cast<uint32_t>(track.size());
    file.insert(file.end(), {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                             static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)});
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: tork-tour TOUR.txt PRESETS_DIR OUT.prd [OUT.mid SECONDS]\n");
        return 2;
    }
    const std::string tourPath = argv[1], presets = argv[2], outPath = argv[3];
    std::ifstream tour(tourPath);
    if (!tour) {
        std::fprintf(stderr, "tork-tour: cannot read %s\n", tourPath.c_str());
        return 1;
    }
    std::map<int, std::vector<unsigned char>> snapshots;
    std::string line;
    int lineNumber = 0;
    int lastSlot = -1;
    while (std::getline(tour, line)) {
        ++lineNumber;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        double seconds = 0;
        std::string left, right, extra;
        if (!(fields >> seconds)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            std::fprintf(stderr, "%s:%d: expected a start time in seconds\n", tourPath.c_str(),
                         lineNumber);
            return 1;
        }
        if (!(fields >> left >> right) || (fields >> extra)) {
            std::fprintf(stderr, "%s:%d: expected: SECONDS LEFT.prl|none RIGHT.prl|none\n",
                         tourPath.c_str(), lineNumber);
            return 1;
        }
        const int slot = static_cast<int>(seconds * 1000.0 / kSlotMs);
        if (!(seconds >= 0) || slot >= DemoRecorder::kSlots || slot <= lastSlot) {
            std::fprintf(stderr, "%s:%d: scenes must start in increasing order within %d s\n",
                         tourPath.c_str(), lineNumber, DemoRecorder::kSlots * kSlotMs / 1000);
            return 1;
        }
        lastSlot = slot;
        std::vector<unsigned char> a, b;
        std::string error;
        if (!readSide(presets, left, a, error) || !readSide(presets, right, b, error)) {
            std::fprintf(stderr, "%s:%d: %s\n", tourPath.c_str(), lineNumber, error.c_str());
            return 1;
        }
        a.insert(a.end(), b.begin(), b.end());
        a.resize(DemoRecorder::kSnapshotSize, 0);
        snapshots[slot] = std::move(a);
    }
    const bool written = writeFileSafely(outPath, [&](DataFile& f) {
        for (const auto& [slot, bytes] : snapshots) {
            f.writeInt(DemoRecorder::kMagic);
            f.writeInt(slot);
            f.write(bytes.data(), bytes.size());
        }
        return true;
    });
    if (!written) {
        std::fprintf(stderr, "tork-tour: cannot write %s\n", outPath.c_str());
        return 1;
    }
    if (argc == 6) {
        const std::vector<unsigned char> midi = tourMidi(std::atof(argv[5]));
        const bool midiWritten = writeFileSafely(argv[4], [&](DataFile& f) {
            f.write(midi.data(), midi.size());
            return true;
        });
        if (!midiWritten) {
            std::fprintf(stderr, "tork-tour: cannot write %s\n", argv[4]);
            return 1;
        }
    }
    return 0;
}
