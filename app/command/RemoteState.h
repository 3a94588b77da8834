// The state the remote front ends read: a copy of what the performer sees (layers, the shown
// effects' slots, side, bank, set, takes, gain, input levels), made by the main thread once a
// frame and published whole, so a network thread never touches engine state.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SlotState {
    std::string name;
    int pool1 = 0;
    int ctr = -1;
    int choice = 0;
    int count = 0;
    double slider1 = 1.0;
    double slider2 = 1.0;
    double value = 1.0;  // slider1 + double1 / 100, as effects read it
    bool smooth = false;
    bool square = false;
    bool flip = false;
};

struct LayerState {
    int effect = -1;   // registry index, -1 for none
    std::string name;  // the effect's name, empty for none
    bool mute = false;
    std::array<SlotState, 20> slots;  // of the shown effect's block; defaults when none
};

struct RemoteState {
    uint64_t frame = 0;  // frames published so far
    std::array<LayerState, 8> layers;
    int currentLayer = 0;
    int side = 0;  // currentLayer / 4
    int bank = 0;
    int set = 0;
    int lastLoaded = -1;  // the preset (0..7) loaded last in this bank and set, -1 for none
    int lastSaved = -1;
    std::array<bool, 8> presetExists{};  // which presets of the side, bank and set are on disk
    bool recording = false;
    bool playing = false;
    bool canRecord = false;  // the performance mode's take recorder is there
    double gain = 0;
    // The tempo clock: its source ("" without one), tempo, whether this frame has a beat, and
    // the quantise mode (0 off, 1 beat, 2 bar).
    std::string tempoSource;
    double bpm = 0;
    bool beat = false;
    int quantise = 0;
    float bass = 0, snare = 0, total = 0;
    std::array<float, 32> bands{};
    // Per MIDI input: the last value (0..1) of each controller the input keeps and the level of
    // each note.
    std::array<std::array<float, 128>, 2> controllers{};
    std::array<std::array<float, 128>, 2> notes{};
    // The names of the registry in use, by index (shared between snapshots: it never changes).
    std::shared_ptr<const std::vector<std::string>> effectNames;

    int effectCount() const { return effectNames ? static_cast<int>(effectNames->size()) : 0; }
};
