// tork-tour: builds a recorded performance (the demo-data format the performance mode plays with
// --play-demo) from a tour text and compiled layer sets, so a tour through the catalogue is made
// by the build rather than by hand.
//
//   tork-tour TOUR.txt PRESETS_DIR OUT.prd
//
// TOUR.txt holds one scene a line: the scene's start in seconds, then the layer set of the left
// side (layers 0-3) and of the right side (layers 4-7), each a .prl path relative to PRESETS_DIR
// or "none" for four empty layers. "#" starts a comment. Scenes must start in increasing order
// and within the recorder's five minutes; each becomes one snapshot in the slot of its start, so
// playback restores it once and lets it run until the next scene.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/DemoRecorder.h"
#include "engine/PresetRecords.h"
#include "gfx/DataFile.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tork-tour TOUR.txt PRESETS_DIR OUT.prd\n");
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
    return 0;
}
